// The whole process of `t740lmx /Start`, from its start until it idles in the
// tray: the program is started, and as soon as its instance socket exists it
// is asked to exit. The request is handled only once the window was
// initialised and the tray made (those were queued first), so the time to
// the answer is the time to tray-ready; the exit itself takes the rest.
// Peak resident set of the process is reported too.
#include "RunProgram.h"
#include "gui/desktop/SingleInstance.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void StartToTray(benchmark::State& state, bool simulate) {
    const fs::path dir = fs::temp_directory_path() / ("t740-bench-gui-" + std::to_string(getpid()));
    std::vector<std::string> env = t740::testing::IsolatedEnvironment(dir);
    for (const char* name : {"DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM"})
        if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    std::vector<std::string> args = {T740LMX, "/Start"};
    if (simulate) args.push_back("--simulate");
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const fs::path run = dir / "run";
    const fs::path socket = t740::InstancePaths::In(run).socket;

    long peakKiB = 0;
    double readyMs = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
            state.SkipWithError("cannot start t740lmx");
            break;
        }
        while (!fs::exists(socket)) std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto sent = t740::SendToRunningInstance(run, {t740::kKillMessage, t740::kKillGuard});
        const auto ready = Clock::now();
        if (sent != t740::SendResult::Handled) kill(pid, SIGKILL);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (sent != t740::SendResult::Handled || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("t740lmx did not start and end as it should");
            break;
        }
        readyMs += std::chrono::duration<double, std::milli>(ready - start).count();
        ++runs;
        peakKiB = std::max(peakKiB, usage.ru_maxrss);
    }
    state.counters["tray_ready_ms"] = runs ? readyMs / runs : 0;
    state.counters["peak_rss_MiB"] = double(peakKiB) / 1024.0;
    fs::remove_all(dir);
}

// No keyboard: the real transport library, with none attached.
void NoKeyboard(benchmark::State& state) {
    StartToTray(state, false);
}
void SimulatedKeyboard(benchmark::State& state) {
    StartToTray(state, true);
}
BENCHMARK(NoKeyboard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(SimulatedKeyboard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
