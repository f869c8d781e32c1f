// The commands of the control socket and the t740-sim tool.
#include "sim/Simulator.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace t740::sim {

namespace {

// The reply to help, sent after the ok line; each entry names a command that RunControlCommand
// accepts with that exact argument count.
const char* const kHelp =
    "status                 what the keyboard is doing\n"
    "plug | unplug          attach or detach the keyboard\n"
    "reset [factory]        power-cycle it (leaves the boot loader, clears faults);\n"
    "                       factory: its memory as new as well\n"
    "layer                  press the G-key layer key (notification 767)\n"
    "lighting               change the lighting with the Fn key (notification 1025)\n"
    "notify CODE            send any notification code\n"
    "set SETTINGS           faults, timing, firmware, macro-capacity, state, as in T740LMX_SIM\n"
    "clear                  clear every fault\n"
    "dump                   the keyboard's memory\n"
    "log [clear]            what the keyboard received and answered\n"
    "save                   write the memory to the state file now\n";

// Every reply starts with one status line: ok followed by any output, or a single error line.
std::string Ok(const std::string& text = {}) {
    return "ok\n" + text;
}
std::string Error(const std::string& why) {
    return "error: " + why + "\n";
}

} // namespace

// Splits the line on whitespace and picks a command by its first word and the exact number of
// further words, so extra or missing arguments fall through to the final error.
std::string RunControlCommand(Simulator& sim, const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return Error("no command; try help");
    const std::string& command = words[0];
    const size_t args = words.size() - 1;
    std::string why;
    // why is captured by reference, so a call that fails and fills it is reported with its reason.
    auto result = [&](bool ok) { return ok ? Ok() : Error(why); };

    if (command == "help" && args == 0) return Ok(kHelp);
    if (command == "status" && args == 0) return Ok(sim.Status());
    if (command == "plug" && args == 0) return result(sim.Plug(&why));
    if (command == "unplug" && args == 0) {
        sim.Unplug();
        return Ok();
    }
    // The only argument accepted is the word factory, which makes Reset get true.
    if (command == "reset" && (args == 0 || (args == 1 && words[1] == "factory"))) {
        sim.Reset(args == 1);
        return Ok();
    }
    if (command == "layer" && args == 0) return result(sim.PressLayerKey(&why));
    if (command == "lighting" && args == 0) return result(sim.ChangeLighting(&why));
    if (command == "notify" && args == 1) {
        errno = 0;
        char* end = nullptr;
        // Base 0 takes decimal, 0x hexadecimal or leading-0 octal. strtoul accepts a minus and
        // wraps it, so the sign is refused separately; trailing text, overflow and values above
        // 65535 fail too, e.g. "70000" or "12ab".
        const unsigned long code = std::strtoul(words[1].c_str(), &end, 0);
        if (errno || *end || code > 0xFFFF || words[1][0] == '-')
            return Error("\"" + words[1] + "\" is not a notification code (0-65535)");
        return result(sim.Notify(uint16_t(code), &why));
    }
    if (command == "set" && args >= 1) {
        // The settings come from the raw line, not the split words, so separators reach Apply as
        // typed: "set drop=2, busy=1" passes " drop=2, busy=1".
        const std::string settings = line.substr(line.find("set") + 3);
        return result(sim.Apply(settings, &why));
    }
    if (command == "clear" && args == 0) {
        sim.ClearFaults();
        return Ok();
    }
    if (command == "dump" && args == 0) return Ok(sim.Dump());
    if (command == "log" && args == 0) return Ok(sim.Log().Text());
    if (command == "log" && args == 1 && words[1] == "clear") {
        sim.Log().Clear();
        return Ok();
    }
    if (command == "save" && args == 0) return result(sim.Save(&why));
    // Reached by unknown commands and by known ones with wrong arguments, e.g. "dump all".
    return Error("\"" + line + "\" is not a command; try help");
}

} // namespace t740::sim
