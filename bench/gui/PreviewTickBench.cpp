// One tick of the lighting preview in the main window: the frame computed,
// the frames that changed painted, the window flushed to the display. The
// main thread's CPU time for each, in-process on the simulated keyboard
// showing mode 1 (multicolour) and mode 13; back to back, and paced at the
// window's 50 ms, where the caches go cold between ticks as they do in the
// program. Run it on a display or under Xvfb:
//   xvfb-run -a -s "-screen 0 1400x900x24" build/bin/bench_gui_preview_tick
// preview.sh measures the same over a whole process, timer included.
#include "BenchFolders.h"
#include "WaitUntil.h"
#include "core/app/AppContext.h"
#include "gui/device/DeviceSession.h"
#include "gui/main/MainWindow.h"

#include <QApplication>
#include <QTest>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace t740;

void PreviewTick(benchmark::State& state) {
    constexpr const char* name = "bench_gui_preview_tick";
    bench::StartQt(name);

    const int mode = int(state.range(0));
    const bool paced = state.range(1) != 0;
    const fs::path dir = bench::PrivateFolders("preview-" + std::to_string(mode));
    // The keyboard shows the mode; the lighting view is on, as a user left it.
    const fs::path keyboard = dir / "keyboard.state";
    setenv("T740LMX_SIM_STATE", keyboard.c_str(), 1);
    const auto ctl = [&keyboard](const std::string& command) {
        const std::string line = std::string(T740CTL) + " --simulate=" + keyboard.string() +
                                 " lighting " + command + " >/dev/null";
        return std::system(line.c_str()) == 0;
    };
    if (!ctl("mode " + std::to_string(mode)) || !ctl("multicolor on")) {
        state.SkipWithError("t740ctl could not set the keyboard's lighting");
        return;
    }
    fs::create_directories(dir / "store");
    std::ofstream(dir / "store" / "wskb.ini") << "[KEYCOLOR]\nDengCheck=1\n";
    {
        bench::BenchProgram program(dir, name);
        MainWindow& window = program->Window();
        if (!program.Started() || !guitest::WaitUntil([&] {
                return program->Session().Context().connectionState == 1;
            })) {
            state.SkipWithError("the program did not start");
            return;
        }
        window.Open();
        if (!QTest::qWaitForWindowExposed(&window)) {
            state.SkipWithError("the window did not show");
            return;
        }
        // Settled: the keyboard's lighting read, the first frames drawn.
        QTest::qWait(500);
        for (auto _ : state) {
            emit window.previewTick();
            QCoreApplication::processEvents();
            if (paced) {
                state.PauseTiming();
                QThread::msleep(50);
                QCoreApplication::processEvents();
                state.ResumeTiming();
            }
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(PreviewTick)
    ->ArgNames({"mode", "paced"})
    ->Args({1, 0})
    ->Args({13, 0})
    ->Args({1, 1})
    ->Args({13, 1})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(400);

} // namespace
