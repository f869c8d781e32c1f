// t740-sim: controls a running simulated keyboard through its socket.
#include "sim/ControlSocket.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    CLI::App app{"Controls a running simulated T740 keyboard (a program started with "
                 "--simulate). Commands: status, plug, unplug, reset [factory], layer, "
                 "lighting, notify CODE, set SETTINGS, clear, dump, log [clear], save, help."};
    std::string socket;
    std::vector<std::string> words;
    app.add_option("--socket", socket,
                   "the simulator's control socket (default: T740LMX_SIM_SOCKET, or "
                   "t740lmx-sim.sock in XDG_RUNTIME_DIR)");
    app.add_option("command", words, "the command and its arguments")->required();
    CLI11_PARSE(app, argc, argv);

    std::string error;
    if (socket.empty()) socket = t740::sim::DefaultControlSocketPath(&error);
    if (socket.empty()) {
        std::fprintf(stderr, "t740-sim: %s\n", error.c_str());
        return 2;
    }
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
    std::string reply;
    if (!t740::sim::SendControlCommand(socket, line, reply, &error)) {
        std::fprintf(stderr, "t740-sim: no simulated keyboard answers (%s)\n", error.c_str());
        return 2;
    }
    const size_t end = reply.find('\n');
    const std::string head = reply.substr(0, end);
    const std::string body = end == std::string::npos ? "" : reply.substr(end + 1);
    if (head != "ok") {
        std::fprintf(stderr, "t740-sim: %s\n", head.c_str());
        return 1;
    }
    std::fputs(body.c_str(), stdout);
    return 0;
}
