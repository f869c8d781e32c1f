// The application: derives its paths, keeps to one instance per user, runs
// the main window until the user exits, and ends the process.
#pragma once

#include "gui/desktop/CommandLine.h"

#include <string>
#include <vector>

namespace t740 {

class Application {
public:
    Application(int argc, char** argv);

    // The whole run; returns the process's exit code. A process that hands
    // over to a running instance, or cannot bind the keyboard's transport,
    // ends with 0 and says why on stderr.
    int Run();

private:
    int argc_;
    char** argv_;
    std::vector<std::string> args_;
};

} // namespace t740
