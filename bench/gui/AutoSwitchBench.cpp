// From a change of the window in front to the keyboard on the rule's
// profile, on a headless sway (focus moved with swaymsg) and on a private X
// desktop (Xvfb, openbox; focus moved with xdotool), with the desktop
// program in-process on the simulated keyboard. Two figures per run: from
// the start of the focus tool's run (what a user's click
// costs, the 250 ms the window must stay included), and from the program
// hearing of the change, less the 250 ms (the switch itself; goal 150 ms).
// Also the CPU the program spends while the front window's title changes
// ten times a second (goal: 1 % of a core).
//
//   build/bin/bench_gui_autoswitch [RUNS]
#include "BenchFolders.h"
#include "SwayDesktop.h"
#include "WaitUntil.h"
#include "X11Desktop.h"
#include "core/rules/RulesFile.h"
#include "core/util/AtomicFile.h"
#include "gui/desktop/Application.h"
#include "gui/desktop/SystemTray.h"
#include "gui/device/DeviceSession.h"
#include "gui/rules/PerAppProfiles.h"
#include "gui/rules/WlrootsActiveWindow.h"
#include "gui/rules/X11ActiveWindow.h"
#include "sim/SimControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace t740;
namespace fs = std::filesystem;

bool Until(const std::function<bool()>& done, int limitMs = 10000) {
    return guitest::WaitUntil(done, limitMs);
}

void Print(const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("  %-44s median %7.1f ms, worst %7.1f ms (%zu runs)\n", what, v[v.size() / 2],
                v.back(), v.size());
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const fs::path dir = bench::PrivateFolders("auto");
    QApplication qt(argc, argv);

    // Owned here and ended before the run's end, which runs no destructors.
    auto x11 = std::make_unique<test::X11Desktop>();
    test::X11Desktop& desktop = *x11;
    if (const std::string why = desktop.Start(dir); !why.empty()) {
        std::fprintf(stderr, "bench_gui_autoswitch: %s\n", why.c_str());
        return 1;
    }
    const uint32_t game = desktop.OpenWindow("game", "T740Game", "Level 1");
    const uint32_t other = desktop.OpenWindow("other", "T740Other", "Notes");
    desktop.Activate(other);
    fs::create_directories(RulesFilePath().parent_path());
    WriteFileAtomically(RulesFilePath(), "default 1\nrule t740game 3\n");

    bench::BenchProgram started(dir, "bench_gui_autoswitch");
    if (!started.Started()) return 1;
    Application& program = *started;
    AppContext& context = program.Session().Context();
    Until([&] { return context.connectionState.load() != 0 && program.Tray().Shown(); });
    void* sim = dlopen(kSimulatorLibrary, RTLD_NOW | RTLD_NOLOAD);
    const auto readMemory =
        reinterpret_cast<decltype(&t740sim_read_memory)>(dlsym(sim, "t740sim_read_memory"));
    if (!readMemory) return 1;
    const auto keyboardProfile = [&] {
        uint8_t info[64] = {};
        readMemory(T740SIM_REGION_INFO, 0, info, sizeof info);
        return int(info[10]);
    };

    AutoSwitcher& switcher = program.AppProfiles().Switcher();
    QElapsedTimer clock;
    clock.start();
    qint64 heard = 0;
    // One desktop's figures: the other window in front (the fallback,
    // profile 1), then the game's (profile 3), RUNS times.
    const auto measure = [&](const char* desktopName, std::unique_ptr<ActiveWindowSource> source,
                             const std::function<void()>& toGame,
                             const std::function<void()>& toOther) {
        switcher.SetSource(std::move(source));
        QObject::connect(switcher.Source(), &ActiveWindowSource::activated,
                         [&] { heard = clock.nsecsElapsed(); });
        toOther();
        std::vector<double> fromChange, fromHeard;
        for (int i = 0; i < runs; ++i) {
            toOther();
            if (!Until([&] { return keyboardProfile() == 0; })) return false;
            Until([] { return false; }, 100);
            const qint64 start = clock.nsecsElapsed();
            toGame();
            if (!Until([&] { return keyboardProfile() == 2; })) return false;
            const qint64 end = clock.nsecsElapsed();
            fromChange.push_back(double(end - start) / 1e6);
            fromHeard.push_back(double(end - heard) / 1e6 - 250.0);
        }
        std::printf("focus change to keyboard switched (%s, simulated full-speed line):\n",
                    desktopName);
        Print("focus tool started -> switched", fromChange);
        Print("front window heard -> switched, less 250 ms", fromHeard);
        return true;
    };

    auto wayland = std::make_unique<test::SwayDesktop>();
    test::SwayDesktop& sway = *wayland;
    if (const std::string why = sway.Start(dir); !why.empty()) {
        std::printf("sway: not measured (%s)\n", why.c_str());
    } else if (sway.OpenClient("t740game") && sway.OpenClient("t740other")) {
        measure("sway, wlroots protocol", WlrootsActiveWindow::Connect(sway.Socket().c_str()),
                [&] { sway.Focus("t740game"); }, [&] { sway.Focus("t740other"); });
    }
    if (!measure("X11, openbox", X11ActiveWindow::Connect(desktop.Display().c_str()),
                 [&] { desktop.Activate(game); }, [&] { desktop.Activate(other); }))
        return 1;

    // A title changing ten times a second in front, for ten seconds, with the
    // event loop run as the program runs it (no polling here).
    Until([] { return false; }, 500);
    const double cpuBefore = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer tick;
    int changes = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        desktop.SetTitle(game, "Level " + std::to_string(++changes));
        if (changes == 100) loop.quit();
    });
    tick.start(100);
    loop.exec();
    const double cpu = CpuSeconds() - cpuBefore;
    std::printf("  title changing 10/s in front: %.2f %% of a core over %.1f s (%s seen)\n",
                100.0 * cpu / (double(wall.elapsed()) / 1000.0), double(wall.elapsed()) / 1000.0,
                switcher.Policy().Title().c_str());
    switcher.SetSource(nullptr);
    wayland.reset();
    x11.reset();
    program.Exit();
    fs::remove_all(dir);
    std::fflush(nullptr);
    std::_Exit(0);
}
