// What the program's arguments ask for. The switches "/Kill" and "/Start"
// (also "--kill" and "--start") are compared without regard to case, in
// order: the first kill ends the reading, so a "/Start" after it has no
// effect. Qt's own options are left to Qt; anything else the program does
// not know is collected, for the program to refuse.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace t740 {

struct CommandLine {
    bool kill = false;                    // ask a running instance to exit, then exit
    bool quietStart = false;              // start into the tray; never open by itself
    bool firmwareUpdate = false;          // open the firmware update dialog
    bool simulate = false;                // bind the simulated keyboard
    std::optional<std::string> stateFile; // --simulate=FILE: its memory between runs
    // --sdk-server[=PORT]: the SDK server for this run on PORT; -1 for the
    // settings' port (0: the system chooses one).
    std::optional<int> sdkServer;
    bool help = false;
    bool version = false;
    std::vector<std::string> unknown; // arguments neither the program nor Qt knows
};

// args: the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText(const std::string& programName);

} // namespace t740
