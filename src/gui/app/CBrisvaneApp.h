// The application: derives its paths, keeps to one instance per user, runs
// the main window until the user exits, and ends the process.
#pragma once

#include "gui/app/CommandLine.h"

#include <string>
#include <vector>

namespace t740 {

class CBrisvaneApp {
public:
    CBrisvaneApp(int argc, char** argv);

    // The whole run; returns the process's exit code. A process that hands
    // over to a running instance, or cannot bind the keyboard's transport,
    // ends with 0 and says why on stderr.
    int InitInstance();

private:
    int argc_;
    char** argv_;
    std::vector<std::string> args_;
};

} // namespace t740
