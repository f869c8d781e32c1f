// t740ctl: every function of the keyboard from the command line.
#include "cli/Cli.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    t740::cli::Environment env{std::cout, std::cerr, nullptr, isatty(0) && isatty(2)};
    const int status = t740::cli::RunCli(args, env);
    std::cout.flush();
    return status;
}
