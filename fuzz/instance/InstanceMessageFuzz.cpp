// Any bytes as a request on the instance socket: only exactly one message
// decodes, and it encodes back to the same bytes.
#include "gui/desktop/SingleInstance.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace t740;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto message = DecodeInstanceMessage(std::span(data, size));
    if (!message) return 0;
    const auto bytes = EncodeInstanceMessage(*message);
    if (size != bytes.size() || !std::equal(bytes.begin(), bytes.end(), data)) std::abort();
    return 0;
}
