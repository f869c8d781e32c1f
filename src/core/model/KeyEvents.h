// The key codes of captured input: keyboard messages as the other platform
// reports them (virtual key plus scan code), its mouse messages, and Linux
// input key codes as a Qt key event carries them.
#pragma once

#include "core/model/KeyCode.h"

#include <cstdint>

namespace t740 {

// Mouse message numbers of the other platform, kept for recorded data and
// for callers that translate their own mouse events into them.
enum MouseMessage : uint32_t {
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_NCMOUSEMOVE = 0x00A0,
};

// The key of a keyboard message: `lParam` bits 16-24 hold the scan code and
// the extended flag. The scan code decides whenever it agrees with the
// virtual key; the virtual key decides for injected keys without a scan code.
KeyCode KeyCodeOfKeyEvent(uint8_t vk, uint32_t lParam);

KeyCode KeyCodeOfMouseMessage(uint32_t message);
bool IsMouseReleaseMessage(uint32_t message);

// The key of a Linux input key code (evdev; a Qt key event's native scan
// code minus 8 on X11 and Wayland), 0 for keys the key table does not hold.
// Num Lock does not enter: the pad keys report the same codes in both
// states and the table's pad rows stand for the key in both.
KeyCode KeyCodeOfLinuxKey(uint32_t evdevCode);

} // namespace t740
