// How a command of t740ctl ends when it cannot do what it was asked: the
// exit status and the line that says why.
#pragma once

#include <stdexcept>
#include <string>

namespace t740::cli {

enum ExitStatus : int {
    kExitOk = 0,
    kExitUsage = 1,      // wrong usage; a short usage line follows the reason
    kExitNoKeyboard = 2, // no keyboard at the start
    kExitDevice = 3,     // the keyboard refused or did not answer
    kExitFile = 4,       // an invalid, unreadable or unwritable file
};

// Thrown by a command; the runner prints the message (when there is one) and
// ends with the status.
struct Failure : std::runtime_error {
    Failure(int status, const std::string& message, bool usage = false)
        : std::runtime_error(message), status(status), usage(usage) {}
    int status;
    bool usage; // the command line was wrong: the usage line follows
};

[[noreturn]] inline void Fail(int status, const std::string& message) {
    throw Failure(status, message);
}
[[noreturn]] inline void UsageError(const std::string& message) {
    throw Failure(kExitUsage, message, true);
}

} // namespace t740::cli
