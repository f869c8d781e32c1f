// The keyboard's 44-byte information block: firmware version, current
// on-board profile, macro area capacity and the lighting modes it offers.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace t740 {

struct InfoBlock {
    static constexpr size_t kSize = 44;
    static constexpr size_t kModeSlots = 32;

    std::array<uint8_t, 8> opaque{}; // not interpreted; written back as read
    uint16_t firmwareVersion = 0;
    uint8_t currentProfile = 0;
    uint8_t macroCapacityUnits = 0;          // units of 128 bytes
    std::array<uint8_t, kModeSlots> modes{}; // 0 is an empty slot, not an end mark

    static InfoBlock Decode(std::span<const uint8_t, kSize> bytes);
    std::array<uint8_t, kSize> Encode() const;
    int MacroCapacityBytes() const { return macroCapacityUnits * 128; }
};

// Firmware older than this is offered the updater; 0 (unknown) never is.
inline constexpr uint16_t kMinimumFirmware = 0x0104;
inline constexpr bool FirmwareTooLow(uint16_t version) {
    return version > 0 && version < kMinimumFirmware;
}
// The updater started by the version check, from the help folder.
inline constexpr const char* kUpdaterFileName =
    "-022A-V0104-27T31C_1-RGB-QN42BD-20190622-7261_A1_US_UK_BR.exe";

} // namespace t740
