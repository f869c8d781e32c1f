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
    // The words from the command on are the simulator's; an option before it
    // that is not one of ours is named, not taken for a missing command.
    for (int i = 1; i < argc && argv[i][0] == '-'; ++i) {
        const std::string arg = argv[i];
        const std::string name = arg.substr(0, arg.find('='));
        // A bare --socket takes the next word as its value, so that word is skipped rather than
        // read as an option or as the command.
        if (name == "--socket" && arg == name) {
            ++i;
            continue;
        }
        // These are left for CLI11 to parse. Any other leading option ends the program with exit
        // code 1, naming only the part before any '='.
        if (name == "--socket" || arg == "--help" || arg == "-h") continue;
        std::fprintf(stderr, "t740-sim: There is no option '%s'; 't740-sim --help' lists them.\n",
                     name.c_str());
        return 1;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "t740-sim: %s; 't740-sim --help' says more.\n", e.what());
        return 1;
    }

    std::string error;
    // DefaultControlSocketPath returns an empty path when it cannot find one, with the reason in
    // error.
    if (socket.empty()) socket = t740::sim::DefaultControlSocketPath(&error);
    if (socket.empty()) {
        std::fprintf(stderr, "t740-sim: %s\n", error.c_str());
        return 2;
    }
    std::string line;
    // The words are joined with single spaces, which is the one-line form the control socket
    // reads.
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
    std::string reply;
    if (!t740::sim::SendControlCommand(socket, line, reply, &error)) {
        std::fprintf(stderr, "t740-sim: no simulated keyboard answers (%s)\n", error.c_str());
        return 2;
    }
    // The first line of the reply is "ok" or the simulator's error. Only the rest is printed, and
    // only after "ok". Exit codes: 1 for a usage error or a command the simulator refused, 2 when
    // no socket is found or none answers.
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
