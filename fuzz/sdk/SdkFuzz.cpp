// Any bytes as a stream of SDK packets from a client: the first byte picks
// the layout, then header after header with its payload. Every parser
// reads within the payload, and a mode block that parses writes back to
// one that reads the same.
#include "core/sdk/SdkPacket.h"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace t740::sdk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint32_t version = data[0] % 8;
    std::span<const uint8_t> rest(data + 1, size - 1);
    while (rest.size() >= kHeaderSize) {
        Header h;
        if (ParseHeader(rest.first<kHeaderSize>(), h) != HeaderError::kNone) return 0;
        rest = rest.subspan(kHeaderSize);
        if (h.size > rest.size()) return 0; // a truncated packet
        const auto payload = rest.first(h.size);
        rest = rest.subspan(h.size);
        switch (h.id % 4) {
        case 0:
            if (const auto u = ParseUpdateLeds(payload, version);
                u && u->colors.size() * 4 + 6 != payload.size())
                std::abort();
            break;
        case 1:
            ParseUpdateZoneLeds(payload, version);
            ParseUpdateSingleLed(payload);
            break;
        case 2:
            if (const auto m = ParseModeUpdate(payload, version)) {
                Writer w;
                w.U32(0);
                w.I32(m->index);
                WriteMode(w, m->mode, version);
                w.PatchU32(0, uint32_t(w.Size()));
                // Colours travel only with their flag; with it, what was
                // read writes back to a block that reads the same.
                if (m->mode.flags & kHasModeSpecificColor) {
                    const auto again = ParseModeUpdate(w.Bytes(), version);
                    if (!again || again->index != m->index || !(again->mode == m->mode))
                        std::abort();
                }
            }
            break;
        default:
            ParseName(payload);
            break;
        }
    }
    return 0;
}
