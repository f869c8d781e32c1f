// The compiled-in key tables and the pure lookups over them: what each key
// is called, which virtual keys it produces, where it sits in the editors'
// key list, and how its code translates to the keyboard's 3-byte code.
// Every search by value takes the first matching row, so keys that share a
// device code (Pause and Break, the two Right Shift rows) resolve to the
// lower row.
#pragma once

#include "core/model/KeyCode.h"

#include <array>
#include <cstdint>

namespace t740 {

// List index of a key that has no place in the editors' key list.
inline constexpr int16_t kNoListIndex = INT16_MIN;
// List index of an empty row.
inline constexpr int16_t kEmptyListIndex = -1;

struct KeyInfo {
    KeyCode code = 0; // 0 for an empty row
    uint8_t vk = 0;
    uint8_t vkNumLockOff = 0; // equal to vk except on the numeric pad
    int16_t listIndex = kEmptyListIndex;
    // HID keyboard usage, 0x81-0x83 desktop keys, 0xC0 + n consumer entry n,
    // 0xF1-0xF5 mouse functions, 0 or 0xFF for none.
    uint8_t deviceCode = 0;
    const char* name = nullptr;    // built-in English name
    const char* textKey = nullptr; // key of the display name in the language file
};

// 256 rows indexed by KeyRow; rows without a key are empty.
extern const std::array<KeyInfo, kKeyTableRows> KeyTable;
inline constexpr int kNonEmptyKeyRows = 156;

// The row of a key code; G-slot codes and codes past the table get an empty row.
const KeyInfo& KeyInfoOfCode(KeyCode code);

// The row of the key that produces virtual key `vk`, 0 when none does. A
// key's own virtual key wins over one a pad key makes with Num Lock off, so
// 0x2D is Insert, not Num 0; the generic Shift, Ctrl and Alt give the left keys.
KeyRow VirtualKeyRow(uint8_t vk);

// Consumer usages of device codes 0xC0-0xDF.
extern const std::array<uint16_t, 32> ConsumerUsageTable;

struct MediaFunction {
    uint16_t usage; // consumer usage the keyboard receives
    KeyCode key;    // gives the name
    const char* textKey;
};
inline constexpr int kMediaFunctionCount = 18;
extern const std::array<MediaFunction, kMediaFunctionCount> MediaFunctionTable;

struct MouseFunction {
    KeyCode key;
    const char* textKey;
};
extern const std::array<MouseFunction, 5> MouseFunctionTable;

// Functions the keyboard's firmware carries out itself; the index is sent
// unchanged (05 05 index). Their names are "FUNC_KEY_DESC1" to "FUNC_KEY_DESC11".
inline constexpr int kDeviceFunctionCount = 11;
extern const std::array<const char*, kDeviceFunctionCount> DeviceFunctionTable;

// The keys of the HID modifier byte, bit 0 to bit 7.
inline constexpr std::array<KeyCode, 8> kModifierKeys = {0x01D, 0x02A, 0x038, 0x15B,
                                                         0x11D, 0x036, 0x138, 0x15C};
// The modifier bit of a key, 0 when it is not one of the eight.
uint8_t ModifierBitOfKey(KeyCode key);
// The key of the lowest set bit; 0 for an empty mask.
KeyCode KeyCodeOfModifierMask(uint8_t mask);

HidUsage UsageOfKeyCode(KeyCode key);
KeyCode KeyCodeOfUsage(HidUsage usage);

// The key code a device key code stands for, 0 when it has none (macros,
// device functions, unknown combinations).
KeyCode DecodeDeviceKeyCode(DeviceKeyCode code);
// What a key or mouse function is on the keyboard when a key is mapped to
// it: modifiers as 02 01 bit, buttons 01 01 mask, wheel 01 05 01/FF, other
// keys 02 02 with their keyboard usage (0 when not a keyboard-page key).
DeviceKeyCode DeviceKeyCodeOfKey(KeyCode key);
// G-key slot n (1-18) as the keyboard names it: 06 A2 n.
constexpr DeviceKeyCode DeviceKeyCodeOfGSlot(int slot) {
    return {kDeviceGSlot, 0xA2, uint8_t(slot)};
}

int16_t ListIndexOfKeyCode(KeyCode key);
// The key of the first row with that list index, 0 when none has it.
KeyCode KeyCodeOfListIndex(int16_t index);

// Keys for which the system reports only a release; the macro recorder adds
// the press itself.
bool IsReleaseOnlyKey(KeyCode key);

} // namespace t740
