// The whole process of `t740lmx --simulate` from its start until its main
// window is mapped on the X display it finds (Xvfb will do), 20 runs: the
// median and range of that time and of the process's peak resident set.
// Each run starts from a fresh store, so the keyboard's first reads happen
// as they do on a first start; the run ends through the instance socket.
//
//   xvfb-run -a build/bin/bench_gui_window [RUNS]
//   T740LMX_SIM=timing=1000 xvfb-run -a build/bin/bench_gui_window [RUNS]
#include "RunProgram.h"
#include "gui/desktop/SingleInstance.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void Summary(const char* what, std::vector<double> values, const char* unit) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    std::printf("%-22s median %7.1f %s   range %7.1f - %7.1f %s   (%zu runs)\n", what, median, unit,
                values.front(), values.back(), unit, n);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "bench_gui_window: no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    const fs::path dir = fs::temp_directory_path() / ("t740-bench-map-" + std::to_string(getpid()));
    std::vector<double> mapMs, rssMiB;
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(dir);
        std::vector<std::string> env = t740::testing::IsolatedEnvironment(dir);
        // T740LMX_SIM=timing=1000 gives the keyboard a real line's pace.
        for (const char* name : {"DISPLAY", "XAUTHORITY", "T740LMX_SIM"})
            if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
        std::vector<std::string> args = {T740LMX, "--simulate"};
        std::vector<char*> argp, envp;
        for (auto& a : args) argp.push_back(a.data());
        for (auto& e : env) envp.push_back(e.data());
        argp.push_back(nullptr);
        envp.push_back(nullptr);

        while (xcb_generic_event_t* e = xcb_poll_for_event(x)) free(e); // earlier runs'
        const auto start = Clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, argp[0], nullptr, nullptr, argp.data(), envp.data()) != 0) {
            std::fprintf(stderr, "bench_gui_window: cannot start %s\n", T740LMX);
            return 1;
        }
        // The first window mapped that is not a popup: the main window.
        bool mapped = false;
        while (!mapped) {
            xcb_generic_event_t* e = xcb_wait_for_event(x);
            if (!e) break;
            if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY)
                mapped = !reinterpret_cast<xcb_map_notify_event_t*>(e)->override_redirect;
            free(e);
        }
        const auto shown = Clock::now();
        const fs::path run = dir / "run";
        const auto sent = t740::SendToRunningInstance(run, {t740::kKillMessage, t740::kKillGuard});
        if (sent != t740::SendResult::Handled) kill(pid, SIGKILL);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!mapped || sent != t740::SendResult::Handled) {
            std::fprintf(stderr, "bench_gui_window: run %d did not map its window and end\n", i);
            return 1;
        }
        mapMs.push_back(std::chrono::duration<double, std::milli>(shown - start).count());
        rssMiB.push_back(double(usage.ru_maxrss) / 1024.0);
    }
    fs::remove_all(dir);
    xcb_disconnect(x);
    Summary("start to window mapped", mapMs, "ms");
    Summary("peak resident set", rssMiB, "MiB");
    return 0;
}
