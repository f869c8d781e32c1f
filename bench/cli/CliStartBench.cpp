// The whole process of `t740ctl --simulate info`: start, bind the simulated
// keyboard, one exchange, print, end. Wall time per run, and the largest
// peak resident set of any run.
#include "RunProgram.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void WholeProcessInfo(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("t740-bench-cli-" + std::to_string(getpid()));
    const std::vector<std::string> env = t740::testing::IsolatedEnvironment(dir);
    long peakKiB = 0;
    for (auto _ : state) {
        const auto run = t740::testing::RunProgram({T740CTL, "--simulate", "info"}, env, {});
        if (run.status != 0) {
            state.SkipWithError("t740ctl --simulate info failed");
            break;
        }
        peakKiB = std::max(peakKiB, run.peakKiB);
    }
    state.counters["peak_rss_MiB"] = double(peakKiB) / 1024.0;
    fs::remove_all(dir);
}
BENCHMARK(WholeProcessInfo)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
