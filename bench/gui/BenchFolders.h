// Folders of its own for a benchmark's run of the desktop program (settings,
// store, sockets; the caller removes them), English texts, and the simulated
// keyboard on a full-speed line.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace t740::bench {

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

} // namespace t740::bench
