// The whole process of `t740lmx --simulate` from its start until its main
// window is mapped on the X display it finds (Xvfb will do), and until the
// window shows the skin's pixels (painted), 20 runs: the median and range of
// those times and of the process's peak resident set. Each run starts from a
// fresh store, so the keyboard's first reads happen as they do on a first
// start; the run ends through the instance socket. PROGRAM is another build's
// t740lmx to measure, with its own skin.
//
//   xvfb-run -a -s "-screen 0 1400x900x24" build/bin/bench_gui_window [RUNS] [PROGRAM]
//   T740LMX_SIM=timing=1000 xvfb-run -a build/bin/bench_gui_window [RUNS]
#include "MainWindowWatch.h"
#include "RunProgram.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace t740::bench;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const fs::path program = argc > 2 ? fs::path(argv[2]) : fs::path(T740LMX);
    const std::vector<Probe> probes = MainWindowProbes(program.parent_path().parent_path() /
                                                       "share/t740lmx" / t740::skin::kSkinFolder);
    MainWindowWatch watch;

    const fs::path dir = fs::temp_directory_path() / ("t740-bench-map-" + std::to_string(getpid()));
    std::vector<double> mapMs, paintMs, rssMiB;
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(dir);
        watch.Drain(); // earlier runs'
        const auto start = Clock::now();
        const pid_t pid = StartSimulated(program, dir);
        if (!pid) {
            std::fprintf(stderr, "bench_gui_window: cannot start %s\n", program.c_str());
            return 1;
        }
        const xcb_window_t window = watch.WaitMapped();
        const auto mapped = Clock::now();
        const bool painted = window && watch.WaitPainted(window, probes, 5000);
        const auto shown = Clock::now();
        const fs::path run = dir / "run";
        const auto sent = t740::SendToRunningInstance(run, {t740::kKillMessage, t740::kKillGuard});
        if (sent != t740::SendResult::Handled) kill(pid, SIGKILL);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!window || !painted || sent != t740::SendResult::Handled) {
            std::fprintf(stderr, "bench_gui_window: run %d did not show its window and end\n", i);
            return 1;
        }
        mapMs.push_back(Ms(mapped - start));
        paintMs.push_back(Ms(shown - start));
        rssMiB.push_back(double(usage.ru_maxrss) / 1024.0);
    }
    fs::remove_all(dir);
    Summary("start to window mapped", mapMs, "ms");
    Summary("start to window painted", paintMs, "ms");
    Summary("peak resident set", rssMiB, "MiB");
    return 0;
}
