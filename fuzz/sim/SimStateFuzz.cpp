// Any bytes as the simulated keyboard's state file: a file that loads reads
// back the same from what it writes, and a file of the current version
// writes back to the same bytes (an older one is rewritten in the current
// form).
#include "sim/StateFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace t740::sim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Memory memory = FactoryMemory();
    const Memory before = memory;
    std::string why;
    if (!DecodeState(bytes, memory, &why)) {
        if (why.empty() || memory != before) std::abort();
        return 0;
    }
    const std::string written = EncodeState(memory);
    if (written.compare(0, kStateMagicSize, bytes.substr(0, kStateMagicSize)) == 0 &&
        written != bytes)
        std::abort();
    Memory again = before;
    if (!DecodeState(written, again, &why) || again != memory) std::abort();
    return 0;
}
