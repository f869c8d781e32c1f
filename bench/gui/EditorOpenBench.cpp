// From a click on a key of the main window to the assignment editor painted,
// in-process on the simulated keyboard: the first opening (the editor and
// its pictures are made then) and later ones, and the process's peak
// resident set once the editor has been open. Run it on a real display or
// under Xvfb:
//   xvfb-run -a build/bin/bench_gui_editor_open
#include "BenchFolders.h"
#include "core/app/AppContext.h"
#include "core/device/DeviceLink.h"
#include "core/model/KeyButtons.h"
#include "gui/desktop/Application.h"
#include "gui/desktop/SystemTray.h"
#include "gui/device/DeviceSession.h"
#include "gui/main/EditorCommands.h"
#include "gui/main/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace t740;

// Polls done() between 10 ms event-processing slices and 1 ms sleeps, returning false after 10 s
// so a stalled start skips the benchmark instead of hanging it.
bool WaitUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void ClickToEditor(benchmark::State& state) {
    bench::StartQt("bench_gui_editor_open");

    // The folders are named after this process's id, so two runs at once share no settings, store
    // or sockets.
    const fs::path dir =
        fs::temp_directory_path() / ("t740-bench-editor-" + std::to_string(getpid()));
    fs::create_directories(dir / "run");
    // The runtime folder is made owner-only, as the XDG base directory rules ask of it.
    fs::permissions(dir / "run", fs::perms::owner_all);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    setenv("T740LMX_SIM", "socket=off", 1);

    const ProgramPaths paths = ProgramPaths::In(T740_DATA_DIR);
    SessionOptions options;
    options.storeFolder = dir / "store";
    options.programFolder = paths.folder;
    options.transportLibrary = kSimulatorLibrary;
    {
        Application app(paths, options);
        MainWindow& window = app.Window();
        DeviceSession& session = app.Session();
        SystemTray& tray = app.Tray();
        app.Prompts().SetMessageSink([](const QString&, FrontEnd::MessageStyle) {});
        app.SetRunEnd([] {});
        std::string error;
        // Both the tray being shown and connectionState reaching 1 must hold before any click, so
        // the first timed opening does not also include the start.
        if (!app.Start(&error) ||
            !WaitUntil([&] { return tray.Shown() && session.Context().connectionState == 1; })) {
            state.SkipWithError(("the window did not start: " + error).c_str());
            return;
        }
        window.Open();
        if (!QTest::qWaitForWindowExposed(&window)) {
            state.SkipWithError("the window did not show");
            return;
        }
        auto* key = window.findChild<ImageButton*>("KEY_01E"); // A

        Clock::time_point clicked, shown;
        EditorCommands& editors = *window.findChild<EditorCommands*>();
        // The cancel is queued rather than called in the handler, so it runs after editorShown has
        // returned; closing the editor is what lets the click below return.
        QObject::connect(&editors, &EditorCommands::editorShown, &editors, [&] {
            shown = Clock::now();
            QTimer::singleShot(0, &editors, [&] { editors.CancelIfOpen(); });
        });
        double first = 0, later = 0;
        int runs = 0;
        for (auto _ : state) {
            clicked = Clock::now();
            QTest::mouseClick(key, Qt::LeftButton); // returns once the editor closed
            // shown was set by the handler before mouseClick returned, so this is click to editor
            // shown and leaves out the closing.
            const double ms = std::chrono::duration<double, std::milli>(shown - clicked).count();
            state.SetIterationTime(ms / 1000.0);
            // The first run is kept apart because the editor and its pictures are made then; with
            // 30 iterations later_ms is the mean of the other 29.
            if (runs++ == 0)
                first = ms;
            else
                later += ms;
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["first_ms"] = first;
        state.counters["later_ms"] = runs > 1 ? later / (runs - 1) : 0;
        // ru_maxrss is in KiB on Linux, so dividing by 1024 gives MiB.
        state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
    }
    fs::remove_all(dir);
}
// Manual time reports only the click-to-shown gaps, not each iteration's full wall time.
BENCHMARK(ClickToEditor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
