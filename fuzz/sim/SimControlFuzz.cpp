// Any text as lines sent to the simulated keyboard's control socket, run
// against one simulator: every line gets an answer that starts "ok" or
// "error: ". Lines that would name or write files are left out: the
// harness must not write where the input says.
#include "sim/Simulator.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace t740::sim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Simulator& sim = []() -> Simulator& {
        Simulator& s = Instance();
        std::string why;
        s.Apply("socket=off", &why);
        return s;
    }();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start <= input.size();) {
        const size_t end = std::min(input.find('\n', start), input.size());
        const std::string line(input.substr(start, end - start));
        start = end + 1;
        if (line.find("state") != std::string::npos || line.find("save") != std::string::npos ||
            line.find("socket") != std::string::npos || line.find("timing") != std::string::npos)
            continue;
        const std::string reply = RunControlCommand(sim, line);
        if (reply.rfind("ok", 0) != 0 && reply.rfind("error: ", 0) != 0) std::abort();
    }
    sim.Reset(true);
    return 0;
}
