// A benchmark's run of the desktop program: folders of its own (settings,
// store, sockets; the caller removes them), English texts, the simulated
// keyboard on a full-speed line, and the application started quietly in
// the tray with its messages and questions going nowhere.
#pragma once

#include "gui/desktop/Application.h"
#include "gui/dialogs/UserPrompts.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace t740::bench {

// The process's one QApplication, made on the first call and left to the end
// of the process: its teardown after main's would touch windows already gone.
inline void StartQt(const char* benchName) {
    static int argc = 1;
    static std::string name = benchName;
    static char* argv[] = {name.data(), nullptr};
    static auto* app = new QApplication(argc, argv);
    (void)app;
}

inline std::filesystem::path PrivateFolders(const std::string& tag) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("t740-bench-" + tag + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    setenv("LC_ALL", "C", 1);
    setenv("T740LMX_SIM", "socket=off,timing=1000", 1);
    return dir;
}

// Started when Started() is true; otherwise the reason went to stderr.
class BenchProgram {
public:
    BenchProgram(const std::filesystem::path& dir, const char* benchName)
        : paths_(ProgramPaths::In(T740_DATA_DIR)), program_(paths_, Options(dir, paths_)) {
        program_.Prompts().SetMessageSink([](const QString&, FrontEnd::MessageStyle) {});
        program_.Prompts().SetQuestionSink([](const QString&) { return false; });
        std::string error;
        started_ = program_.Start(&error);
        if (!started_) std::fprintf(stderr, "%s: %s\n", benchName, error.c_str());
    }
    bool Started() const { return started_; }
    Application& operator*() { return program_; }
    Application* operator->() { return &program_; }

private:
    static SessionOptions Options(const std::filesystem::path& dir, const ProgramPaths& paths) {
        SessionOptions options;
        options.storeFolder = dir / "store";
        options.programFolder = paths.folder;
        options.transportLibrary = kSimulatorLibrary;
        options.quietStart = true;
        return options;
    }
    ProgramPaths paths_;
    Application program_;
    bool started_ = false;
};

} // namespace t740::bench
