// The main window shown again from the tray: one `t740lmx --simulate` on the
// X display it finds (Xvfb will do) opens its window; then, 20 times, the
// window is closed as a window manager closes it (it hides to the tray), left
// hidden long enough to let its pictures go, and opened again through the
// instance socket, as a second start does. The median and range of the time
// from that request to the window mapped and to its skin's pixels shown, and
// of the resident set while hidden. PROGRAM is another build's t740lmx. It
// needs a tray to hide in (without one the window minimises instead):
//
//   xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session --
//       /usr/bin/python3 bench/gui/with_tray.py build/bin/bench_gui_reopen [RUNS] [PROGRAM]
//   (one command)
#include "MainWindowWatch.h"
#include "RunProgram.h"
#include "gui/skin/SkinnedDialog.h"

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace t740::bench;
namespace fs = std::filesystem;

namespace {

double ResidentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const fs::path program = argc > 2 ? fs::path(argv[2]) : fs::path(T740LMX);
    const std::vector<Probe> probes = MainWindowProbes(program.parent_path().parent_path() /
                                                       "share/t740lmx" / t740::skin::kSkinFolder);
    // Hidden this long, the window has let its pictures go.
    const auto hidden = std::chrono::milliseconds(t740::SkinnedDialog::kReleaseDelayMs + 1000);
    MainWindowWatch watch;

    const fs::path dir =
        fs::temp_directory_path() / ("t740-bench-reopen-" + std::to_string(getpid()));
    fs::remove_all(dir);
    watch.Drain();
    const pid_t pid = StartSimulated(program, dir);
    if (!pid) {
        std::fprintf(stderr, "bench_gui_reopen: cannot start %s\n", program.c_str());
        return 1;
    }
    const fs::path run = dir / "run";
    const auto end = [&](int code) {
        if (t740::SendToRunningInstance(run, {t740::kKillMessage, t740::kKillGuard}) !=
            t740::SendResult::Handled)
            kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        fs::remove_all(dir);
        return code;
    };
    xcb_window_t window = watch.WaitMapped();
    if (!window || !watch.WaitPainted(window, probes, 10000)) {
        std::fprintf(stderr, "bench_gui_reopen: the window did not show\n");
        return end(1);
    }

    std::vector<double> mapMs, paintMs, hiddenMiB;
    for (int i = 0; i < runs; ++i) {
        watch.Close(window);
        if (!watch.WaitUnmapped(window)) return end(1);
        std::this_thread::sleep_for(hidden);
        hiddenMiB.push_back(ResidentMiB(pid));

        watch.Drain();
        const auto asked = Clock::now();
        if (t740::SendToRunningInstance(run, {t740::kOpenMessage, t740::kOpenGuard}) !=
            t740::SendResult::Handled) {
            std::fprintf(stderr, "bench_gui_reopen: run %d: the open request failed\n", i);
            return end(1);
        }
        window = watch.WaitMapped();
        const auto mapped = Clock::now();
        if (!window || !watch.WaitPainted(window, probes, 5000)) {
            std::fprintf(stderr, "bench_gui_reopen: run %d: the window did not show\n", i);
            return end(1);
        }
        const auto shown = Clock::now();
        mapMs.push_back(Ms(mapped - asked));
        paintMs.push_back(Ms(shown - asked));
        // Settled before the next close, as a person would look at it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const int code = end(0);
    Summary("reopen to window mapped", mapMs, "ms");
    Summary("reopen to window painted", paintMs, "ms");
    Summary("resident set hidden", hiddenMiB, "MiB");
    return code;
}
