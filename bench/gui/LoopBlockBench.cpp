// The longest time the desktop program's window thread took to handle a call
// posted to it while the keyboard was busy: during an Apply, a profile switch
// and a lighting re-read, on the simulated keyboard with a full-speed line
// (timing=1000) and with a keyboard that stops answering. The main window,
// its device session and tray run in this process on the offscreen platform,
// in an event loop run as the program runs it (exec); another thread posts a
// call every millisecond, as input from the display would arrive. (A zero
// timer probed from a processEvents() spin reports ~100 ms stalls under the
// glib dispatcher that exec() does not have.) Goal: one frame (16 ms).
//
//   build/bin/bench_gui_loop_block [RUNS]
#include "BenchFolders.h"
#include "core/app/AppContext.h"
#include "core/device/DeviceLink.h"
#include "core/model/ImageModel.h"
#include "core/model/KeyTable.h"
#include "gui/desktop/Application.h"
#include "gui/desktop/SystemTray.h"
#include "gui/device/DeviceSession.h"
#include "gui/lighting/LightingPanel.h"
#include "gui/main/MainWindow.h"
#include "sim/SimControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace t740;
namespace fs = std::filesystem;

// Runs the event loop until done() or the limit; returns the longest time
// the window's thread took to handle a call posted to it, as input from the
// display would be: another thread posts one every millisecond.
double LongestGapWhile(const std::function<bool()>& done, int limitMs = 20000) {
    QObject receiver;
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> longest{0};
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop) {
            const qint64 sent = clock.nsecsElapsed();
            QMetaObject::invokeMethod(
                &receiver,
                [&, sent] {
                    const qint64 late = clock.nsecsElapsed() - sent;
                    if (late > longest) longest = late;
                },
                Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The loop the program runs: exec, not a processEvents spin.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || clock.elapsed() >= limitMs) loop.quit();
    });
    check.start(1);
    loop.exec();
    stop = true;
    poster.join();
    QCoreApplication::processEvents(); // the calls still on their way
    return double(longest.load()) / 1e6;
}

struct Figures {
    std::vector<double> apply, profile, lighting;
};

void Print(const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("  %-18s longest block: median %6.2f ms, worst %6.2f ms (%zu runs)\n", what,
                v[v.size() / 2], v.back(), v.size());
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const fs::path dir = bench::PrivateFolders("loop");
    QApplication qt(argc, argv);

    bench::BenchProgram started(dir, "bench_gui_loop_block");
    if (!started.Started()) return 1;
    Application& program = *started;
    MainWindow& window = program.Window();
    DeviceSession& session = program.Session();
    SystemTray& tray = program.Tray();
    AppContext& context = session.Context();
    LongestGapWhile([&] { return context.connectionState.load() != 0 && tray.Shown(); });
    void* sim = dlopen(kSimulatorLibrary, RTLD_NOW | RTLD_NOLOAD);
    const auto apply = reinterpret_cast<decltype(&t740sim_apply)>(dlsym(sim, "t740sim_apply"));
    if (!apply) return 1;

    // A silent keyboard makes each exchange wait out three tries: fewer runs.
    const std::pair<const char*, int> lines[] = {
        {"timing=1000", runs}, {"timing=1000,drop=1000000", std::max(2, runs / 3)}};
    for (const auto& [line, count] : lines) {
        apply(line);
        Figures f;
        for (int i = 0; i < count; ++i) {
            {
                std::lock_guard lock(ModelLock());
                WorkingModel().Record(0, KeyRowOfCode(0x01E)).kind =
                    i % 2 ? kAssignDefault : kAssignDisabled;
            }
            context.SetSettingsModified(true);
            bool done = false;
            auto c = QObject::connect(&window, &MainWindow::applied, [&] { done = true; });
            window.Apply();
            f.apply.push_back(LongestGapWhile([&] { return done; }));
            QObject::disconnect(c);

            done = false;
            c = QObject::connect(&window, &MainWindow::profileSelected, [&] { done = true; });
            window.SelectProfile(context.currentProfile.load() == 1 ? 2 : 1);
            f.profile.push_back(LongestGapWhile([&] { return done; }));
            QObject::disconnect(c);

            done = false;
            window.findChild<LightingPanel*>()->Reread([&] { done = true; });
            f.lighting.push_back(LongestGapWhile([&] { return done; }));
            if (context.currentProfile.load() < 0) context.currentProfile = 0;
        }
        std::printf("keyboard %s:\n", line);
        Print("Apply", f.apply);
        Print("profile switch", f.profile);
        Print("lighting re-read", f.lighting);
    }
    apply("drop=0");
    program.Exit();
    fs::remove_all(dir);
    std::fflush(nullptr);
    std::_Exit(0);
}
