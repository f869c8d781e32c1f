// The simulated keyboard's firmware: its memory and how it answers each
// command of the vendor protocol. Pure; the caller serialises access.
#pragma once

#include "core/device/Commands.h"
#include "core/device/Packet.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace t740::sim {

inline constexpr size_t kBlockSize = 42;   // one profile's lighting block
inline constexpr size_t kParamBytes = 256; // parameter memory; blocks at 0, 42, 84
inline constexpr size_t kColorPages = 4;   // key colour pages at page * 512
// A colour page is 512 bytes, of which the 140 positions use the first 420:
// the last chunk of a whole-set upload reaches past them and is taken.
inline constexpr size_t kColorPageBytes = 512;
inline constexpr size_t kColorPageUsed = 420;
inline constexpr size_t kKeyPositions = 140;
inline constexpr uint16_t kDefaultFirmware = 0x0105;
inline constexpr uint8_t kDefaultMacroUnits = 64; // 64 * 128 bytes = 8 KiB
inline constexpr size_t kMacroUnit = 128;

using KeyMap = std::array<uint8_t, kKeyMapSize>;

struct Memory {
    std::array<uint8_t, kInfoBlockSize> info{};
    std::array<uint8_t, kParamBytes> params{};
    std::array<KeyMap, kProfileCount> keyMaps{};
    std::vector<uint8_t> macros; // info byte 11 * 128 bytes
    std::array<std::array<uint8_t, kColorPageBytes>, kColorPages> colors{};
    bool operator==(const Memory&) const = default;
};

// The memory of a new keyboard: firmware 0x0105, profile 0, 8 KiB of macro
// area holding an empty macro list, modes 1-18 and 20, the restore-default
// lighting block in each profile, the default key map in each profile and
// every key red in every colour page.
Memory FactoryMemory();

// What each key position does by default: read-only memory of the firmware.
const KeyMap& DefaultKeyMap();

uint16_t FirmwareVersion(const Memory& m);
void SetFirmwareVersion(Memory& m, uint16_t version);
// Sets info byte 11 and resizes the macro area, keeping what fits.
void SetMacroCapacity(Memory& m, uint8_t units);
// The lighting block of the current profile.
uint8_t* CurrentBlock(Memory& m);
const uint8_t* CurrentBlock(const Memory& m);
// The next supported mode after the current profile's, as the keyboard's Fn
// key steps through them.
uint8_t NextMode(const Memory& m);

struct Answer {
    Packet reply{};
    bool replied = true;  // false for the boot packet
    bool changed = false; // memory was written
    bool commit = false;  // a write session ended, or the info block was written
    bool boot = false;    // the keyboard leaves application mode
};

// The packet that sends the keyboard to its boot loader: 0xEE as command
// and length, no checksum.
bool IsBootPacket(const Packet& request);
// A reply that repeats the request's header with this status and no data.
Packet StatusReply(const Packet& request, uint8_t status);

// Answers one request. A request with a wrong report id, checksum, command,
// length or address is answered with status 0xFF and changes nothing.
Answer HandleRequest(Memory& memory, const Packet& request);

} // namespace t740::sim
