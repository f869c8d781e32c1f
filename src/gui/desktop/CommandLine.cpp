/*
 * Turns the arguments after the program name into a CommandLine in one pass from left to right.
 * Each argument is first offered to QtOptionLength, which skips Qt's own options together with
 * their values, and is then matched against the program's switches. The first kill ends the pass,
 * and whatever matches nothing is collected in unknown. UsageText describes the same switches for
 * --help.
 */
#include "gui/desktop/CommandLine.h"

#include <cstdlib>
#include <string_view>
#include <strings.h>

namespace t740 {

namespace {

// True when arg equals either spelling, ignoring case, so "/start", "/START" and "--Start" all
// match; the other switches below are compared exactly.
bool Is(const std::string& arg, const char* a, const char* b) {
    return strcasecmp(arg.c_str(), a) == 0 || strcasecmp(arg.c_str(), b) == 0;
}

// The options QApplication takes out of the arguments itself (with one dash
// or two), and which of them take the next argument as their value.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform",     "platformpluginpath", "platformtheme", "plugin",     "qwindowgeometry",
    "qwindowicon",  "qwindowtitle",       "style",         "stylesheet", "session",
    "display",      "geometry",           "title",         "name",       "visual",
    "qmljsdebugger"};
// Flags take no value and must match the whole argument after the dashes, so "-reverse=1" is not
// one.
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb",
                                         "dograb",  "sync",        "testability"};

// How many arguments a Qt option at args[i] spans: 0 when it is none.
size_t QtOptionLength(const std::vector<std::string>& args, size_t i) {
    std::string_view arg = args[i];
    if (!arg.starts_with("-")) return 0;
    arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
    const size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    // A value option spans one argument when its value follows "=" or when it is the last
    // argument, else two: for {"-style", "fusion", "x"} at i = 0 the result is 2, and for
    // "-style=fusion" it is 1.
    for (std::string_view o : kQtOptionsWithValue)
        if (name == o) return equals != std::string_view::npos || i + 1 == args.size() ? 1 : 2;
    for (std::string_view o : kQtFlags)
        if (arg == o) return 1;
    return 0;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    static constexpr std::string_view kSimulate = "--simulate";
    static constexpr std::string_view kSdkServer = "--sdk-server";
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A Qt option of length 2 advances i by one here and by one more in the loop, so its value
        // is never read as a switch.
        if (const size_t qt = QtOptionLength(args, i)) {
            i += qt - 1;
            continue;
        }
        // Kill wins over everything: a quiet start seen earlier is undone, and no later argument
        // is read, not even an unknown one.
        if (Is(arg, "/Kill", "--kill")) {
            c.kill = true;
            c.quietStart = false;
            break;
        }
        if (Is(arg, "/Start", "--start")) {
            c.quietStart = true;
        } else if (arg == kSimulate) {
            c.simulate = true;
        } else if (arg.starts_with(kSimulate) && arg[kSimulate.size()] == '=') {
            c.simulate = true;
            const std::string file = arg.substr(kSimulate.size() + 1);
            if (!file.empty()) c.stateFile = file;
        } else if (arg == kSdkServer) {
            c.sdkServer = -1;
        } else if (arg.starts_with(kSdkServer) && arg[kSdkServer.size()] == '=') {
            char* end = nullptr;
            const std::string port = arg.substr(kSdkServer.size() + 1);
            // The port must be digits strtol accepts with nothing left over and lie in 0..65535:
            // "--sdk-server=8080" gives 8080, while "--sdk-server=", "--sdk-server=80x" and
            // "--sdk-server=70000" go to unknown.
            const long n = std::strtol(port.c_str(), &end, 10);
            if (!port.empty() && *end == '\0' && n >= 0 && n <= 65535)
                c.sdkServer = int(n);
            else
                c.unknown.push_back(arg); // named, as a port that cannot be
        } else if (arg == "--firmware-update") {
            c.firmwareUpdate = true;
        } else if (arg == "--help" || arg == "-h") {
            c.help = true;
        } else if (arg == "--version") {
            c.version = true;
        } else {
            c.unknown.push_back(arg);
        }
    }
    return c;
}

std::string UsageText(const std::string& programName) {
    return "Usage: " + programName +
           " [/Start] [/Kill] [--firmware-update] [--simulate[=STATEFILE]] [--sdk-server[=PORT]]\n"
           "Configures the T740 RGB mechanical keyboard from the system tray.\n"
           "\n"
           "  /Start, --start         start into the tray; do not open the window when\n"
           "                          the keyboard is found (the autostart entry uses it);\n"
           "                          without a tray, start with the window minimised\n"
           "  /Kill, --kill           end the running instance, then exit\n"
           "  --firmware-update       open the firmware update dialog (of the running\n"
           "                          instance, when one runs)\n"
           "  --simulate[=STATEFILE]  use the simulated keyboard; with STATEFILE its\n"
           "                          memory is kept in that file between runs\n"
           "  --sdk-server[=PORT]     for this run, let RGB programs drive the keyboard\n"
           "                          over the OpenRGB SDK protocol on 127.0.0.1 and ::1,\n"
           "                          port 6742 (or the settings') unless PORT is given\n"
           "  --help                  show this text and exit\n"
           "  --version               show the version and exit\n"
           "\n"
           "Qt's own options (-platform NAME, -style NAME, -reverse, ...) are taken too;\n"
           "any other argument is refused.\n"
           "Starting the program while it runs opens the running instance's window.\n"
           "T740LMX_PORTMUX names another transport library to bind.\n";
}

} // namespace t740
