// t740ctl's command line: parses the arguments, runs one command on a
// session, and turns its end into the exit status.
#pragma once

#include "cli/Session.h"

#include <string>
#include <vector>

namespace t740::cli {

// args[0] is the program's name. Returns the exit status.
int RunCli(const std::vector<std::string>& args, Environment& env);

} // namespace t740::cli
