// The one code every part of the program uses for a key: the scan code of
// the key (set 1, E0-prefixed keys at 0x100 + scan code), the mouse buttons
// and wheel in the E0 range, and the G-key slots from 0x200.
#pragma once

#include <cstdint>

namespace t740 {

using KeyCode = uint16_t;
// Index into the key table and, per profile, into an assignment table.
using KeyRow = uint16_t;

inline constexpr KeyCode kNoKey = 0x000;
inline constexpr KeyCode kKeyPause = 0x045;
inline constexpr KeyCode kKeyRightShift = 0x036;
inline constexpr KeyCode kKeyNumLock = 0x145;
inline constexpr KeyCode kKeyWheelUp = 0x161;
inline constexpr KeyCode kKeyWheelDown = 0x162;
inline constexpr KeyCode kKeyMouseLeft = 0x171;
inline constexpr KeyCode kKeyMouseRight = 0x172;
inline constexpr KeyCode kKeyMouseMiddle = 0x173;
// G-key slot n (1-18) has code 0x1FF + n: slots 1-9 are layer A, 10-18 layer B.
inline constexpr KeyCode kFirstGSlotCode = 0x200;
inline constexpr int kGSlotCount = 18;

inline constexpr int kKeyTableRows = 256;
inline constexpr int kAssignmentRows = 512;
inline constexpr KeyRow kFirstSlotRow = 256;
inline constexpr KeyRow kFirstLayerBSlotRow = 265;
inline constexpr int kSlotsPerLayer = 9;

// Rows 0-127 are plain scan codes, 128-255 the E0-prefixed ones, 256 and up
// the G slots.
constexpr KeyRow KeyRowOfCode(KeyCode code) {
    if (code < 0x100) return code;
    if (code < 0x200) return KeyRow(0x80 + (code & 0x7F));
    return KeyRow(code - 0x100);
}

// For rows 0-255.
constexpr KeyCode KeyCodeOfRow(KeyRow row) {
    return row < 0x80 ? KeyCode(row) : KeyCode(row + 0x80);
}

constexpr KeyCode GSlotCode(int slot) {
    return KeyCode(0x1FF + slot);
}

// The keyboard's own code for what a key does: a type and two data bytes.
struct DeviceKeyCode {
    uint8_t type = 0;
    uint8_t d1 = 0;
    uint8_t d2 = 0;
    friend constexpr bool operator==(const DeviceKeyCode&, const DeviceKeyCode&) = default;
};

enum DeviceKeyType : uint8_t {
    kDeviceNone = 0,
    kDeviceMouse = 1,
    kDeviceKeyboard = 2,
    kDeviceConsumer = 3,
    kDeviceDesktop = 4,
    kDeviceMacro = 5,
    kDeviceGSlot = 6,
};

// A HID usage page and usage. Page 2 stands for a mouse function here (the
// simulation page is never used).
struct HidUsage {
    uint16_t page = 0;
    uint16_t usage = 0;
    friend constexpr bool operator==(const HidUsage&, const HidUsage&) = default;
};

enum HidPage : uint16_t {
    kPageNone = 0,
    kPageDesktop = 1,
    kPageMouseFunction = 2,
    kPageKeyboard = 7,
    kPageConsumer = 12,
};

} // namespace t740
