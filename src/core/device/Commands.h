// The keyboard's command set: one operation per command, each built on the
// request exchange. Results are the DeviceResult codes; a transfer of
// several packets stops at the first exchange that does not give kResultOk.
#pragma once

#include "core/device/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace t740 {

class DeviceLink;

inline constexpr size_t kInfoBlockSize = 44;
inline constexpr size_t kKeyMapSize = 420;
inline constexpr int kProfileCount = 3;
inline constexpr uint16_t kKeyMapStride = 512; // address of profile p's map: p * 512
inline constexpr uint16_t kKeyColorPageStride = 512;

// The programs send these through a Transaction, never on their own.
[[nodiscard]] DeviceResult SendBegin(DeviceLink& link);
[[nodiscard]] DeviceResult SendEnd(DeviceLink& link);
// Commands that carry nothing (11-14); the system sends only 13.
[[nodiscard]] DeviceResult SendBareCommand(DeviceLink& link, uint8_t command);

[[nodiscard]] DeviceResult ReadInfoBlock(DeviceLink& link, std::span<uint8_t, kInfoBlockSize> out);
[[nodiscard]] DeviceResult WriteInfoBlock(DeviceLink& link,
                                          std::span<const uint8_t, kInfoBlockSize> info);

// Copies the whole 56 bytes of reply data whatever length was asked.
[[nodiscard]] DeviceResult ReadParams(DeviceLink& link, std::span<uint8_t, 56> out, uint8_t length,
                                      uint16_t address);
// At most 56 bytes.
[[nodiscard]] DeviceResult WriteParams(DeviceLink& link, std::span<const uint8_t> data,
                                       uint16_t address);

[[nodiscard]] DeviceResult ReadKeyMap(DeviceLink& link, std::span<uint8_t, kKeyMapSize> out,
                                      int profile);
[[nodiscard]] DeviceResult WriteKeyMap(DeviceLink& link, std::span<const uint8_t, kKeyMapSize> map,
                                       int profile);
[[nodiscard]] DeviceResult ReadDefaultKeyMap(DeviceLink& link, std::span<uint8_t, kKeyMapSize> out);

// The byte count is the span's size; 0 sends nothing.
[[nodiscard]] DeviceResult ReadMacroArea(DeviceLink& link, std::span<uint8_t> out);
[[nodiscard]] DeviceResult WriteMacroArea(DeviceLink& link, std::span<const uint8_t> area);

[[nodiscard]] DeviceResult ReadKeyColors(DeviceLink& link, std::span<uint8_t, 56> out,
                                         uint8_t length, int position, int page);
// Writes at set * 512 + position * 3; at most 56 bytes.
[[nodiscard]] DeviceResult WriteKeyColors(DeviceLink& link, std::span<const uint8_t> data,
                                          int position, int set);

// The packet that sends the keyboard to its boot loader: no checksum, no
// reply. kResultOk once the write was taken.
[[nodiscard]] DeviceResult SendBootPacket(DeviceLink& link);

} // namespace t740
