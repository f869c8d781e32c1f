// The cost of one 50 ms preview tick, per mode, with the real time-seeded
// generator. The window adds only the frames that changed.
#include "core/lighting/Preview.h"

#include <benchmark/benchmark.h>

using namespace t740;

static void PreviewTick(benchmark::State& state) {
    const PreviewSettings settings{LightingMode(state.range(0)), 255, state.range(1) != 0,
                                   MakeColor(40, 120, 255)};
    LightingPreview preview;
    for (auto _ : state) benchmark::DoNotOptimize(&preview.Tick(settings));
}
BENCHMARK(PreviewTick)
    ->ArgNames({"mode", "multicolour"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({3, 1})
    ->Args({10, 1})
    ->Args({11, 1})
    ->Args({13, 1})
    ->Args({14, 1})
    ->Args({15, 1})
    ->Args({18, 1});
