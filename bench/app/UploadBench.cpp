// A full upload (an 8 KiB macro area and one key map) through the simulated
// keyboard with its full-speed USB timing model: each report takes 1 ms
// each way, so an exchange cannot take less than 2 ms. The counter `ratio`
// compares the upload with packets x 2 ms + 10 ms (the pause before the
// closing command). With verify:1 the upload is read back and compared
// (t740ctl restore, apply --verify): a read of the same size follows.
#include "core/app/AppContext.h"
#include "core/app/Sync.h"
#include "core/device/DeviceLink.h"
#include "core/model/MacroArea.h"
#include "core/model/ProfileFile.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>

using namespace t740;

namespace {

void BM_FullUpload(benchmark::State& state) {
    setenv("T740LMX_SIM", "socket=off,timing=1000", 1);
    DeviceLink link;
    if (!link.Bind(kSimulatorLibrary).ok) {
        state.SkipWithError("cannot bind the simulated keyboard");
        return;
    }
    AppContext context;
    context.link = &link;
    context.macroCapacity = 8192;
    context.currentProfile = 0;
    context.verifyUploads = state.range(0) != 0;
    size_t areaSize = 0;
    {
        std::lock_guard lock(ModelLock());
        ImageModel& m = WorkingModel();
        m.image = BlankImage();
        m.macros.clear();
        // Macros until the area with names fills the 8 KiB.
        for (uint16_t id = 1;; ++id) {
            MacroRecord r;
            r.id = id;
            SetMacroName(r, u"macro");
            r.actionCount = 40;
            for (size_t a = 0; a < 40; ++a) r.actions[a] = MacroAction{50, 0x01E, uint16_t(a & 1)};
            m.macros.push_back(r);
            if (MacroAreaSizes(m.macros).withNames > 8192) {
                m.macros.pop_back();
                break;
            }
        }
        areaSize = MacroAreaSizes(m.macros).withNames;
    }
    const double packets = 1 + double((areaSize + 55) / 56) + 8 + 1;
    const double floorSeconds = packets * 0.002 + 0.010;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!UploadImage(context, false).ok) state.SkipWithError("upload failed");
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        total += took.count();
        state.SetIterationTime(took.count());
    }
    state.counters["packets"] = packets;
    state.counters["area_bytes"] = double(areaSize);
    state.counters["ratio"] = total / double(state.iterations()) / floorSeconds;
}

} // namespace

BENCHMARK(BM_FullUpload)
    ->ArgName("verify")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
