// Any bytes as the simulated keyboard's state file: a file that loads must
// write back to the same bytes.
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
    if (EncodeState(memory) != bytes) std::abort();
    return 0;
}
