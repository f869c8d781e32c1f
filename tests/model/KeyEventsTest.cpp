/*
 * Checks how input events become the program's key codes: Windows keyboard messages (virtual key
 * plus lParam), Windows mouse messages, and Linux evdev codes, along with the set of keys that
 * only report a release. Each test walks a table of cases through the function under test and
 * labels any failure with the case. The Linux tests first check the keyboard picture's 104 keys,
 * in order, against KeyButtonTable. They then check that media and system codes convert to keys
 * the key table holds, and that every media function can be reached from some Linux code.
 */
#include "core/model/KeyEvents.h"

#include "core/model/KeyButtons.h"
#include "core/model/KeyTable.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <set>

using namespace t740;

namespace {

// Builds a keyboard-message lParam with the scan code in bits 16 and up, so the extended flag
// 0x100 of a code lands in bit 24; for example, LParam(0x152) is 0x01520001.
uint32_t LParam(KeyCode scan) {
    return uint32_t(scan) << 16 | 1; // repeat count 1 in the low word
}

// The same vk can yield different keys by its scan code: 0x2D gives 0x152 with scan 0x152 and
// 0x052 with scan 0x052. With no scan code the vk alone decides, so Insert still gets 0x152. A
// scan code that belongs to another key gives way to the vk: vk 0x41 with scan 0x030 yields 0x01E.
TEST(KeyEvents, ScanCodeDecidesWhenItAgrees) {
    struct Case {
        const char* what;
        uint8_t vk;
        uint32_t lParam;
        KeyCode key;
    };
    // Each case names itself in `what`, so a failing row shows which rule broke.
    for (const Case& c : {
             Case{"Insert with its scan code", 0x2D, LParam(0x152), 0x152},
             Case{"Insert injected without scan code", 0x2D, LParam(0), 0x152},
             Case{"Num 7 with Num Lock off", 0x24, LParam(0x047), 0x047},
             Case{"Num 0 with Num Lock off", 0x2D, LParam(0x052), 0x052},
             Case{"Num 7 with Num Lock on", 0x67, LParam(0x047), 0x047},
             Case{"right Shift whatever the vk", 0x10, LParam(0x036), 0x036},
             Case{"generic Shift with left Shift's scan code", 0x10, LParam(0x02A), 0x02A},
             Case{"vk 0xFF takes the scan code", 0xFF, LParam(0x070), 0x070},
             Case{"scan code of another key", 0x41, LParam(0x030), 0x01E},
             Case{"extended flag in bit 24", 0x0D, LParam(0x11C), 0x11C},
             Case{"bits above 24 are ignored", 0x41, LParam(0x01E) | 0xC0000000u, 0x01E},
             Case{"Pause", 0x13, LParam(0x045), 0x045},
             Case{"Num Lock", 0x90, LParam(0x145), 0x145},
             Case{"unknown vk without scan code", 0xE8, LParam(0), 0},
         })
        EXPECT_EQ(KeyCodeOfKeyEvent(c.vk, c.lParam), c.key) << c.what;
}

// The down and up messages of each button map to the same code and differ only in the release
// flag. Double-clicks, moves and the keyboard message 0x0100 give code 0 and no release.
TEST(MouseMessages, ButtonsAndReleases) {
    struct Case {
        uint32_t message;
        KeyCode key;
        bool release;
    };
    for (const Case& c : {Case{WM_LBUTTONDOWN, 0x171, false}, Case{WM_LBUTTONUP, 0x171, true},
                          Case{WM_RBUTTONDOWN, 0x172, false}, Case{WM_RBUTTONUP, 0x172, true},
                          Case{WM_MBUTTONDOWN, 0x173, false}, Case{WM_MBUTTONUP, 0x173, true},
                          Case{WM_LBUTTONDBLCLK, 0, false}, Case{WM_RBUTTONDBLCLK, 0, false},
                          Case{WM_MBUTTONDBLCLK, 0, false}, Case{WM_MOUSEMOVE, 0, false},
                          Case{WM_NCMOUSEMOVE, 0, false}, Case{0x0100, 0, false}}) {
        // std::hex prints the message number in hex in the failure text.
        EXPECT_EQ(KeyCodeOfMouseMessage(c.message), c.key) << std::hex << c.message;
        EXPECT_EQ(IsMouseReleaseMessage(c.message), c.release) << std::hex << c.message;
    }
}

// The first list must count as release-only. The second holds neighbouring codes such as Pause
// (0x045) and 0x070, and also 0, none of which may count.
TEST(ReleaseOnlyKeys, SysReqKanaKeysAndPrintScreen) {
    for (KeyCode k : {0x054, 0x071, 0x072, 0x137}) EXPECT_TRUE(IsReleaseOnlyKey(k)) << k;
    for (KeyCode k : {0x045, 0x070, 0x136, 0x154, 0x000}) EXPECT_FALSE(IsReleaseOnlyKey(k)) << k;
}

// Linux key codes of the 104 keys of the keyboard picture, in its order.
constexpr uint16_t kLinuxCodeOfButton[kKeyButtonCount] = {
    KEY_A,        KEY_B,         KEY_C,          KEY_D,         KEY_E,          KEY_F,
    KEY_G,        KEY_H,         KEY_I,          KEY_J,         KEY_K,          KEY_L,
    KEY_M,        KEY_N,         KEY_O,          KEY_P,         KEY_Q,          KEY_R,
    KEY_S,        KEY_T,         KEY_U,          KEY_V,         KEY_W,          KEY_X,
    KEY_Y,        KEY_Z,         KEY_1,          KEY_2,         KEY_3,          KEY_4,
    KEY_5,        KEY_6,         KEY_7,          KEY_8,         KEY_9,          KEY_0,
    KEY_ENTER,    KEY_ESC,       KEY_BACKSPACE,  KEY_TAB,       KEY_SPACE,      KEY_MINUS,
    KEY_EQUAL,    KEY_LEFTBRACE, KEY_RIGHTBRACE, KEY_BACKSLASH, KEY_SEMICOLON,  KEY_APOSTROPHE,
    KEY_GRAVE,    KEY_COMMA,     KEY_DOT,        KEY_SLASH,     KEY_F1,         KEY_F2,
    KEY_F3,       KEY_F4,        KEY_F5,         KEY_F6,        KEY_F7,         KEY_F8,
    KEY_F9,       KEY_F10,       KEY_F11,        KEY_F12,       KEY_SYSRQ,      KEY_PAUSE,
    KEY_INSERT,   KEY_DELETE,    KEY_HOME,       KEY_END,       KEY_PAGEUP,     KEY_PAGEDOWN,
    KEY_UP,       KEY_DOWN,      KEY_LEFT,       KEY_RIGHT,     KEY_SCROLLLOCK, KEY_CAPSLOCK,
    KEY_COMPOSE,  KEY_LEFTCTRL,  KEY_RIGHTCTRL,  KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_LEFTALT,
    KEY_RIGHTALT, KEY_LEFTMETA,  KEY_RIGHTMETA,  KEY_KP1,       KEY_KP2,        KEY_KP3,
    KEY_KP4,      KEY_KP5,       KEY_KP6,        KEY_KP7,       KEY_KP8,        KEY_KP9,
    KEY_KP0,      KEY_NUMLOCK,   KEY_KPENTER,    KEY_KPDOT,     KEY_KPSLASH,    KEY_KPASTERISK,
    KEY_KPMINUS,  KEY_KPPLUS,
};

TEST(LinuxKeys, EveryKeyOfThePictureConverts) {
    // The set drops duplicates, so a size below kKeyButtonCount means the list repeats a Linux
    // code. ASSERT stops the test before the loop can report mismatches caused by that slip.
    std::set<uint16_t> codes(std::begin(kLinuxCodeOfButton), std::end(kLinuxCodeOfButton));
    ASSERT_EQ(codes.size(), size_t(kKeyButtonCount)); // the list above has no slip
    // Entry i of the list is compared with entry i of KeyButtonTable, so the list must follow the
    // table's order exactly.
    for (int i = 0; i < kKeyButtonCount; ++i)
        EXPECT_EQ(KeyCodeOfLinuxKey(kLinuxCodeOfButton[i]), KeyButtonTable[i].key)
            << "button " << i << " linux " << kLinuxCodeOfButton[i];
}

// Rows expecting 0 are codes with no conversion, among them KEY_102ND, KEY_F14, BTN_LEFT and
// 0xFFFF.
TEST(LinuxKeys, MediaAndSystemKeysAndUnknownCodes) {
    struct Case {
        uint32_t evdev;
        KeyCode key;
    };
    for (const Case& c : {Case{KEY_MUTE, 0x120},
                          Case{KEY_VOLUMEUP, 0x130},
                          Case{KEY_VOLUMEDOWN, 0x12E},
                          Case{KEY_PLAYPAUSE, 0x122},
                          Case{KEY_NEXTSONG, 0x119},
                          Case{KEY_PREVIOUSSONG, 0x110},
                          Case{KEY_STOPCD, 0x124},
                          Case{KEY_CALC, 0x121},
                          Case{KEY_MAIL, 0x16C},
                          Case{KEY_HOMEPAGE, 0x132},
                          Case{KEY_SEARCH, 0x165},
                          Case{KEY_BACK, 0x16A},
                          Case{KEY_FORWARD, 0x169},
                          Case{KEY_REFRESH, 0x167},
                          Case{KEY_STOP, 0x168},
                          Case{KEY_BOOKMARKS, 0x166},
                          Case{KEY_FILE, 0x16B},
                          Case{KEY_CONFIG, 0x16D},
                          Case{KEY_POWER, 0x15E},
                          Case{KEY_SLEEP, 0x15F},
                          Case{KEY_WAKEUP, 0x163},
                          Case{KEY_HANGEUL, 0x072},
                          Case{KEY_HANJA, 0x071},
                          Case{KEY_RO, 0x073},
                          Case{KEY_YEN, 0x07D},
                          Case{KEY_KPCOMMA, 0x07E},
                          Case{KEY_HENKAN, 0x079},
                          Case{KEY_MUHENKAN, 0x07B},
                          Case{KEY_KATAKANAHIRAGANA, 0x070},
                          Case{KEY_RESERVED, 0},
                          Case{KEY_102ND, 0},
                          Case{KEY_ZENKAKUHANKAKU, 0},
                          Case{KEY_KPEQUAL, 0},
                          Case{KEY_F13, 0x064},
                          Case{KEY_F14, 0},
                          Case{BTN_LEFT, 0},
                          Case{0xFFFF, 0}}) {
        EXPECT_EQ(KeyCodeOfLinuxKey(c.evdev), c.key) << c.evdev;
        // Every key found is a key the table knows, with its media function.
        if (c.key) {
            // A non-zero result must look up to a KeyInfoOfCode entry carrying that same code,
            // which proves the table knows the converted key.
            EXPECT_EQ(KeyInfoOfCode(c.key).code, c.key);
        }
    }
    // This runs in the reverse direction. For each media function it tries every evdev code below
    // KEY_CNT and stops at the first one that converts to the function's key.
    for (const MediaFunction& m : MediaFunctionTable) {
        bool found = false;
        for (uint32_t code = 0; code < KEY_CNT && !found; ++code)
            found = KeyCodeOfLinuxKey(code) == m.key;
        EXPECT_TRUE(found) << "no Linux key for media function " << m.textKey;
    }
}

} // namespace
