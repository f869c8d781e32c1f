#include "core/model/KeyEvents.h"

#include "core/model/KeyTable.h"

#include <linux/input-event-codes.h>
#include <utility>

namespace t740 {

KeyCode KeyCodeOfKeyEvent(uint8_t vk, uint32_t lParam) {
    const KeyCode c = KeyCode((lParam >> 16) & 0x1FF);
    const KeyCode v = KeyCodeOfRow(VirtualKeyRow(vk));
    if (c == kKeyRightShift) return kKeyRightShift;
    if (vk == 0xFF) return c;
    if ((c & 0xFF) == 0) return v;
    const KeyInfo& row = KeyInfoOfCode(c);
    if (row.vk == vk || row.vkNumLockOff == vk) return c;
    if (VirtualKeyRow(vk) == (c & 0xFF)) return c;
    return v;
}

KeyCode KeyCodeOfMouseMessage(uint32_t message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return kKeyMouseLeft;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        return kKeyMouseRight;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        return kKeyMouseMiddle;
    default:
        return 0;
    }
}

bool IsMouseReleaseMessage(uint32_t message) {
    return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
}

namespace {

// Linux numbers the keys of the first 88 scan codes by their scan code,
// except Num Lock, which the other platform reports as 0x145 (and its 0x045
// is Pause). Everything past 88 is listed.
constexpr std::pair<uint16_t, KeyCode> kLinuxKeys[] = {
    {KEY_NUMLOCK, 0x145},   {KEY_RO, 0x073},
    {KEY_HENKAN, 0x079},    {KEY_KATAKANAHIRAGANA, 0x070},
    {KEY_MUHENKAN, 0x07B},  {KEY_KPENTER, 0x11C},
    {KEY_RIGHTCTRL, 0x11D}, {KEY_KPSLASH, 0x135},
    {KEY_SYSRQ, 0x137}, // the Print Screen key
    {KEY_PRINT, 0x137},     {KEY_RIGHTALT, 0x138},
    {KEY_HOME, 0x147},      {KEY_UP, 0x148},
    {KEY_PAGEUP, 0x149},    {KEY_LEFT, 0x14B},
    {KEY_RIGHT, 0x14D},     {KEY_END, 0x14F},
    {KEY_DOWN, 0x150},      {KEY_PAGEDOWN, 0x151},
    {KEY_INSERT, 0x152},    {KEY_DELETE, 0x153},
    {KEY_MUTE, 0x120},      {KEY_VOLUMEDOWN, 0x12E},
    {KEY_VOLUMEUP, 0x130},  {KEY_POWER, 0x15E},
    {KEY_PAUSE, 0x045},     {KEY_KPCOMMA, 0x07E},
    {KEY_HANGEUL, 0x072},   {KEY_HANJA, 0x071},
    {KEY_YEN, 0x07D},       {KEY_LEFTMETA, 0x15B},
    {KEY_RIGHTMETA, 0x15C}, {KEY_COMPOSE, 0x15D}, // the App (menu) key
    {KEY_STOP, 0x168},      {KEY_CALC, 0x121},
    {KEY_SLEEP, 0x15F},     {KEY_WAKEUP, 0x163},
    {KEY_FILE, 0x16B}, // HID consumer 0x194, the My PC key
    {KEY_COMPUTER, 0x16B},  {KEY_MAIL, 0x16C},
    {KEY_BOOKMARKS, 0x166}, {KEY_BACK, 0x16A},
    {KEY_FORWARD, 0x169},   {KEY_NEXTSONG, 0x119},
    {KEY_PLAYPAUSE, 0x122}, {KEY_PREVIOUSSONG, 0x110},
    {KEY_STOPCD, 0x124},    {KEY_CONFIG, 0x16D}, // HID consumer 0x183, the media player key
    {KEY_MEDIA, 0x16D},     {KEY_HOMEPAGE, 0x132},
    {KEY_REFRESH, 0x167},   {KEY_SEARCH, 0x165},
    {KEY_F13, 0x064},
};

} // namespace

KeyCode KeyCodeOfLinuxKey(uint32_t evdevCode) {
    for (const auto& [code, key] : kLinuxKeys)
        if (code == evdevCode) return key;
    if (evdevCode >= KEY_ESC && evdevCode <= KEY_F12) {
        const KeyCode key = KeyCode(evdevCode);
        return KeyInfoOfCode(key).code == key ? key : 0;
    }
    return 0;
}

} // namespace t740
