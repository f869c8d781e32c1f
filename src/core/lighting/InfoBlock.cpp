/*
 * Converts between the 44 raw bytes of the information block and its fields; Encode writes each
 * byte back where Decode read it.
 */
#include "core/lighting/InfoBlock.h"

#include <algorithm>

namespace t740 {

InfoBlock InfoBlock::Decode(std::span<const uint8_t, kSize> b) {
    InfoBlock info;
    std::copy_n(b.begin(), 8, info.opaque.begin());
    // Little-endian: bytes 0x04, 0x01 at offsets 8 and 9 give version 0x0104.
    info.firmwareVersion = uint16_t(b[8] | (b[9] << 8));
    info.currentProfile = b[10];
    info.macroCapacityUnits = b[11];
    // Offsets 12 to 43 hold the 32 mode slots, which fill the block exactly.
    std::copy_n(b.begin() + 12, kModeSlots, info.modes.begin());
    return info;
}

std::array<uint8_t, InfoBlock::kSize> InfoBlock::Encode() const {
    std::array<uint8_t, kSize> b{};
    std::copy(opaque.begin(), opaque.end(), b.begin());
    b[8] = uint8_t(firmwareVersion & 0xFF);
    b[9] = uint8_t(firmwareVersion >> 8);
    b[10] = currentProfile;
    b[11] = macroCapacityUnits;
    std::copy(modes.begin(), modes.end(), b.begin() + 12);
    return b;
}

} // namespace t740
