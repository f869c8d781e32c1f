// Runs t740ctl as a separate process, as people and scripts do, in an
// environment of its own: home, XDG folders, the C locale, and the simulated
// keyboard without its control socket.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace t740::testing {

struct ProgramRun {
    int status = -1; // the exit status, 128 + signal, or -1 when it did not start
    std::string out, err;
    long peakKiB = 0; // peak resident set
};

// sim: more of T740LMX_SIM ("absent", "unplug-after=12", ...).
inline std::vector<std::string> IsolatedEnvironment(const std::filesystem::path& dir,
                                                    const std::string& sim = "") {
    std::vector<std::string> env = {
        "HOME=" + dir.string(),
        "XDG_DATA_HOME=" + (dir / "data").string(),
        "XDG_CONFIG_HOME=" + (dir / "config").string(),
        "XDG_RUNTIME_DIR=" + (dir / "run").string(),
        "LC_ALL=C",
        "T740LMX_SIM=socket=off" + (sim.empty() ? "" : "," + sim),
    };
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    std::filesystem::create_directories(dir / "run");
    std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
    return env;
}

// Standard output and error go to files in outputDir, or nowhere without one;
// stdoutFile names another place for the output ("/dev/full").
inline ProgramRun RunProgram(std::vector<std::string> args, std::vector<std::string> env,
                             const std::optional<std::filesystem::path>& outputDir,
                             const std::string& stdoutFile = "") {
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const std::string out = !stdoutFile.empty() ? stdoutFile
                            : outputDir         ? (*outputDir / "stdout").string()
                                                : "/dev/null";
    const std::string err = outputDir ? (*outputDir / "stderr").string() : "/dev/null";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ProgramRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakKiB = usage.ru_maxrss;
    if (outputDir) {
        auto read = [](const std::string& file) {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        if (stdoutFile.empty()) run.out = read(out);
        run.err = read(err);
    }
    return run;
}

} // namespace t740::testing
