// A key map write and its read-back (16 exchanges) through libportmux-sim.so,
// with the USB timing model off and at 1000 us per report. Reports the time
// per exchange and, with the model on, its ratio to the floor of two reports
// per exchange.
#include "core/device/Commands.h"
#include "core/device/DeviceLink.h"
#include "core/device/Result.h"
#include "sim/SimControl.h"

#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

using namespace t740;

namespace {

constexpr int kExchanges = 16; // 8 chunks written, 8 read

DeviceLink& Link() {
    static DeviceLink* link = [] {
        setenv("T740LMX_SIM", "socket=off", 1);
        auto* l = new DeviceLink();
        if (!l->Bind(kSimulatorLibrary).ok) std::abort();
        return l;
    }();
    return *link;
}

bool SetTiming(int us) {
    void* handle = dlopen(kSimulatorLibrary, RTLD_NOW | RTLD_NOLOAD);
    auto apply = handle ? reinterpret_cast<decltype(&t740sim_apply)>(dlsym(handle, "t740sim_apply"))
                        : nullptr;
    return apply && apply(("timing=" + std::to_string(us)).c_str()) == 1;
}

void BM_KeyMapWriteReadBack(benchmark::State& state) {
    DeviceLink& link = Link();
    const int timing = int(state.range(0));
    if (!SetTiming(timing)) {
        state.SkipWithError("the simulator's control API is missing");
        return;
    }
    std::array<uint8_t, kKeyMapSize> map{}, back{};
    for (size_t i = 0; i < map.size(); ++i) map[i] = uint8_t(i);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (WriteKeyMap(link, map, 1) != kResultOk || ReadKeyMap(link, back, 1) != kResultOk ||
            back != map) {
            state.SkipWithError("the exchange failed");
            break;
        }
    }
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    const double perExchange = us / double(state.iterations() * kExchanges);
    state.counters["us_per_exchange"] = perExchange;
    if (timing > 0) state.counters["floor_ratio"] = perExchange / (2.0 * timing);
}

} // namespace

BENCHMARK(BM_KeyMapWriteReadBack)->Arg(0)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
