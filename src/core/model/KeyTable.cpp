/*
 * Builds the 256-row key table at compile time from a list of key rows, then derives reverse
 * indexes by virtual key and by device code. The lookups translate between key codes, HID usages,
 * the keyboard's 3-byte device codes, modifier bits and list indexes. Forward lookups read a row's
 * fields directly. Reverse lookups go through the precomputed indexes or scan rows in order, so
 * where rows share a value the lower row wins. Consumer device codes 0xC0 + n stand for
 * ConsumerUsageTable[n] in both directions.
 */
#include "core/model/KeyTable.h"

#include <algorithm>

namespace t740 {
namespace {

// One source row, listed by key code and placed in the table by KeyRowOfCode. The static_assert
// after the list ties its length to kNonEmptyKeyRows, so adding or removing a row means changing
// that constant too.
struct KeyRowData {
    KeyCode code;
    uint8_t vk;
    uint8_t vkNumLockOff; // 0: same as vk
    int16_t listIndex;
    uint8_t deviceCode;
    const char* name;
    const char* textKey;
};

// clang-format off
constexpr KeyRowData kKeyRows[] = {
    {0x001, 0x1B, 0, 37, 0x29, "Esc", "IDS_KEYBOARD_ESC"},
    {0x002, 0x31, 0, 26, 0x1E, "1", "IDS_KEYBOARD_1"},
    {0x003, 0x32, 0, 27, 0x1F, "2", "IDS_KEYBOARD_2"},
    {0x004, 0x33, 0, 28, 0x20, "3", "IDS_KEYBOARD_3"},
    {0x005, 0x34, 0, 29, 0x21, "4", "IDS_KEYBOARD_4"},
    {0x006, 0x35, 0, 30, 0x22, "5", "IDS_KEYBOARD_5"},
    {0x007, 0x36, 0, 31, 0x23, "6", "IDS_KEYBOARD_6"},
    {0x008, 0x37, 0, 32, 0x24, "7", "IDS_KEYBOARD_7"},
    {0x009, 0x38, 0, 33, 0x25, "8", "IDS_KEYBOARD_8"},
    {0x00A, 0x39, 0, 34, 0x26, "9", "IDS_KEYBOARD_9"},
    {0x00B, 0x30, 0, 35, 0x27, "0", "IDS_KEYBOARD_0"},
    {0x00C, 0xBD, 0, 41, 0x2D, "-", "IDS_KEYBOARD_MINUS"},
    {0x00D, 0xBB, 0, 42, 0x2E, "=", "IDS_KEYBOARD_EQU"},
    {0x00E, 0x08, 0, 38, 0x2A, "Backspace", "IDS_KEYBOARD_BS"},
    {0x00F, 0x09, 0, 39, 0x2B, "Tab", "IDS_KEYBOARD_TAB"},
    {0x010, 0x51, 0, 16, 0x14, "Q", "IDS_KEYBOARD_Q"},
    {0x011, 0x57, 0, 22, 0x1A, "W", "IDS_KEYBOARD_W"},
    {0x012, 0x45, 0, 4, 0x08, "E", "IDS_KEYBOARD_E"},
    {0x013, 0x52, 0, 17, 0x15, "R", "IDS_KEYBOARD_R"},
    {0x014, 0x54, 0, 19, 0x17, "T", "IDS_KEYBOARD_T"},
    {0x015, 0x59, 0, 24, 0x1C, "Y", "IDS_KEYBOARD_Y"},
    {0x016, 0x55, 0, 20, 0x18, "U", "IDS_KEYBOARD_U"},
    {0x017, 0x49, 0, 8, 0x0C, "I", "IDS_KEYBOARD_I"},
    {0x018, 0x4F, 0, 14, 0x12, "O", "IDS_KEYBOARD_O"},
    {0x019, 0x50, 0, 15, 0x13, "P", "IDS_KEYBOARD_P"},
    {0x01A, 0xDB, 0, 43, 0x2F, "[", "IDS_KEYBOARD_SB1"},
    {0x01B, 0xDD, 0, 44, 0x30, "]", "IDS_KEYBOARD_SB2"},
    {0x01C, 0x0D, 0, 36, 0x28, "Enter", "IDS_KEYBOARD_ENTER"},
    {0x01D, 0xA2, 0, 98, 0xE0, "Ctrl", "IDS_KEYBOARD_LCTRL"},
    {0x01E, 0x41, 0, 0, 0x04, "A", "IDS_KEYBOARD_A"},
    {0x01F, 0x53, 0, 18, 0x16, "S", "IDS_KEYBOARD_S"},
    {0x020, 0x44, 0, 3, 0x07, "D", "IDS_KEYBOARD_D"},
    {0x021, 0x46, 0, 5, 0x09, "F", "IDS_KEYBOARD_F"},
    {0x022, 0x47, 0, 6, 0x0A, "G", "IDS_KEYBOARD_G"},
    {0x023, 0x48, 0, 7, 0x0B, "H", "IDS_KEYBOARD_H"},
    {0x024, 0x4A, 0, 9, 0x0D, "J", "IDS_KEYBOARD_J"},
    {0x025, 0x4B, 0, 10, 0x0E, "K", "IDS_KEYBOARD_K"},
    {0x026, 0x4C, 0, 11, 0x0F, "L", "IDS_KEYBOARD_L"},
    {0x027, 0xBA, 0, 46, 0x33, ";", "IDS_KEYBOARD_SEM"},
    {0x028, 0xDE, 0, 47, 0x34, "'", "IDS_KEYBOARD_QUOT"},
    {0x029, 0xC0, 0, 48, 0x35, "`", "IDS_KEYBOARD_AID1"},
    {0x02A, 0xA0, 0, 99, 0xE1, "Shift", "IDS_KEYBOARD_LSHIFT"},
    {0x02B, 0xDC, 0, 45, 0x31, "\\", "IDS_KEYBOARD_AV"},
    {0x02C, 0x5A, 0, 25, 0x1D, "Z", "IDS_KEYBOARD_Z"},
    {0x02D, 0x58, 0, 23, 0x1B, "X", "IDS_KEYBOARD_X"},
    {0x02E, 0x43, 0, 2, 0x06, "C", "IDS_KEYBOARD_C"},
    {0x02F, 0x56, 0, 21, 0x19, "V", "IDS_KEYBOARD_V"},
    {0x030, 0x42, 0, 1, 0x05, "B", "IDS_KEYBOARD_B"},
    {0x031, 0x4E, 0, 13, 0x11, "N", "IDS_KEYBOARD_N"},
    {0x032, 0x4D, 0, 12, 0x10, "M", "IDS_KEYBOARD_M"},
    {0x033, 0xBC, 0, 49, 0x36, ",", "IDS_KEYBOARD_COMMA"},
    {0x034, 0xBE, 0, 50, 0x37, ".", "IDS_KEYBOARD_PER"},
    {0x035, 0xBF, 0, 51, 0x38, "/", "IDS_KEYBOARD_VIR"},
    {0x036, 0xA1, 0, 103, 0xE5, "Right Shift", "IDS_KEYBOARD_RSHIFT"},
    {0x037, 0x6A, 0, 81, 0x55, "Num *", "IDS_KEYBOARD_S_AST"},
    {0x038, 0xA4, 0, 100, 0xE2, "Alt", "IDS_KEYBOARD_LALT"},
    {0x039, 0x20, 0, 40, 0x2C, "Space", "IDS_KEYBOARD_SPACE"},
    {0x03A, 0x14, 0, 78, 0x39, "Caps Lock", "IDS_KEYBOARD_CAPS"},
    {0x03B, 0x70, 0, 52, 0x3A, "F1", "IDS_KEYBOARD_F1"},
    {0x03C, 0x71, 0, 53, 0x3B, "F2", "IDS_KEYBOARD_F2"},
    {0x03D, 0x72, 0, 54, 0x3C, "F3", "IDS_KEYBOARD_F3"},
    {0x03E, 0x73, 0, 55, 0x3D, "F4", "IDS_KEYBOARD_F4"},
    {0x03F, 0x74, 0, 56, 0x3E, "F5", "IDS_KEYBOARD_F5"},
    {0x040, 0x75, 0, 57, 0x3F, "F6", "IDS_KEYBOARD_F6"},
    {0x041, 0x76, 0, 58, 0x40, "F7", "IDS_KEYBOARD_F7"},
    {0x042, 0x77, 0, 59, 0x41, "F8", "IDS_KEYBOARD_F8"},
    {0x043, 0x78, 0, 60, 0x42, "F9", "IDS_KEYBOARD_F9"},
    {0x044, 0x79, 0, 61, 0x43, "F10", "IDS_KEYBOARD_F10"},
    {0x045, 0x13, 0, 65, 0x48, "Pause", "IDS_KEYBOARD_PAUSE"},
    {0x046, 0x91, 0, 77, 0x47, "Scroll Lock", "IDS_KEYBOARD_SCROLL"},
    {0x047, 0x67, 0x24, 91, 0x5F, "Num 7", "IDS_KEYBOARD_S_7"},
    {0x048, 0x68, 0x26, 92, 0x60, "Num 8", "IDS_KEYBOARD_S_8"},
    {0x049, 0x69, 0x21, 93, 0x61, "Num 9", "IDS_KEYBOARD_S_9"},
    {0x04A, 0x6D, 0, 82, 0x56, "Num -", "IDS_KEYBOARD_S_MINUS"},
    {0x04B, 0x64, 0x25, 88, 0x5C, "Num 4", "IDS_KEYBOARD_S_4"},
    {0x04C, 0x65, 0x0C, 89, 0x5D, "Num 5", "IDS_KEYBOARD_S_5"},
    {0x04D, 0x66, 0x27, 90, 0x5E, "Num 6", "IDS_KEYBOARD_S_6"},
    {0x04E, 0x6B, 0, 83, 0x57, "Num +", "IDS_KEYBOARD_S_PLUS"},
    {0x04F, 0x61, 0x23, 85, 0x59, "Num 1", "IDS_KEYBOARD_S_1"},
    {0x050, 0x62, 0x28, 86, 0x5A, "Num 2", "IDS_KEYBOARD_S_2"},
    {0x051, 0x63, 0x22, 87, 0x5B, "Num 3", "IDS_KEYBOARD_S_3"},
    {0x052, 0x60, 0x2D, 94, 0x62, "Num 0", "IDS_KEYBOARD_S_0"},
    {0x053, 0x6E, 0x2E, 95, 0x63, "Num .", "IDS_KEYBOARD_S_DEL"},
    {0x054, 0x2C, 0, kNoListIndex, 0x00, "Sys Req", "IDS_KEYBOARD_SYSREQ"},
    {0x057, 0x7A, 0, 62, 0x44, "F11", "IDS_KEYBOARD_F11"},
    {0x058, 0x7B, 0, 63, 0x45, "F12", "IDS_KEYBOARD_F12"},
    {0x064, 0x7C, 0, kNoListIndex, 0x00, "F13", nullptr},
    {0x070, 0xFF, 0, kNoListIndex, 0x88, "ROMA (133)", "IDS_KEYBOARD_ROMA"},
    {0x071, 0xE9, 0, kNoListIndex, 0x91, "KL", "IDS_KEYBOARD_KL"},
    {0x072, 0xFF, 0, kNoListIndex, 0x90, "KR", "IDS_KEYBOARD_KR"},
    {0x073, 0xC1, 0, kNoListIndex, 0x87, "K56", "IDS_KEYBOARD_K56"},
    {0x079, 0xFF, 0, kNoListIndex, 0x8A, "CHG (132)", "IDS_KEYBOARD_CHG"},
    {0x07B, 0xEB, 0, kNoListIndex, 0x8B, "N-CHG (131)", "IDS_KEYBOARD_N_CHG"},
    {0x07D, 0xFF, 0, kNoListIndex, 0x89, "K14", "IDS_KEYBOARD_K14"},
    {0x07E, 0xC2, 0, kNoListIndex, 0x85, "K107", "IDS_KEYBOARD_K107"},
    {0x110, 0xB1, 0, kNoListIndex, 0xD0, "Prev Track", "MEDIA_PREV_TRACK_4"},
    {0x119, 0xB0, 0, kNoListIndex, 0xD1, "Next Track", "MEDIA_Next_TRACK_5"},
    {0x11C, 0x0D, 0, 84, 0x58, "Num Enter", "IDS_KEYBOARD_S_ENTER"},
    {0x11D, 0xA3, 0, 102, 0xE4, "Right Ctrl", "IDS_KEYBOARD_RCTRL"},
    {0x120, 0xAD, 0, kNoListIndex, 0xCD, "Mute", "MEDIA_MUTE_8"},
    {0x121, 0xB7, 0, kNoListIndex, 0xC4, "Calc", "MEDIA_CALC_17"},
    {0x122, 0xB3, 0, kNoListIndex, 0xCE, "Play/Pause", "MEDIA_PALY_PAUSE_2"},
    {0x124, 0xB2, 0, kNoListIndex, 0xCF, "Stop Play", "MEDIA_STOP_PALY_3"},
    {0x12E, 0xAE, 0, kNoListIndex, 0xC1, "V-", "MEDIA_V_LOW_6"},
    {0x130, 0xAF, 0, kNoListIndex, 0xC0, "V+", "MEDIA_V_ADD_7"},
    {0x132, 0xAC, 0, kNoListIndex, 0xC7, "WWW Home", "MEDIA_WWW_HOME_9"},
    {0x135, 0x6F, 0, 80, 0x54, "Num /", "IDS_KEYBOARD_S_VIR"},
    {0x136, 0xA1, 0, 103, 0xE5, "Right Shift", "IDS_KEYBOARD_RSHIFT"},
    {0x137, 0x2C, 0, 64, 0x46, "Print Screen", "IDS_KEYBOARD_PRINT"},
    {0x138, 0xA5, 0, 104, 0xE6, "Right Alt", "IDS_KEYBOARD_RALT"},
    {0x145, 0x90, 0, 79, 0x53, "Num Lock", "IDS_KEYBOARD_NUM"},
    {0x146, 0x03, 0, 66, 0x48, "Break", "IDS_KEYBOARD_BREAK"},
    {0x147, 0x24, 0, 69, 0x4A, "Home", "IDS_KEYBOARD_HOME"},
    {0x148, 0x26, 0, 73, 0x52, "↑", "IDS_KEYBOARD_UP"},
    {0x149, 0x21, 0, 71, 0x4B, "Page Up", "IDS_KEYBOARD_PAGE_UP"},
    {0x14B, 0x25, 0, 75, 0x50, "←", "IDS_KEYBOARD_LEFT"},
    {0x14D, 0x27, 0, 76, 0x4F, "→", "IDS_KEYBOARD_RIGHT"},
    {0x14F, 0x23, 0, 70, 0x4D, "End", "IDS_KEYBOARD_END"},
    {0x150, 0x28, 0, 74, 0x51, "↓", "IDS_KEYBOARD_DOWN"},
    {0x151, 0x22, 0, 72, 0x4E, "Page Down", "IDS_KEYBOARD_PAGE_DOWN"},
    {0x152, 0x2D, 0, 67, 0x49, "Insert", "IDS_KEYBOARD_INSERT"},
    {0x153, 0x2E, 0, 68, 0x4C, "Delete", "IDS_KEYBOARD_DELETE"},
    {0x15B, 0x5B, 0, 101, 0xE3, "Win", "IDS_KEYBOARD_LWIN"},
    {0x15C, 0x5C, 0, 105, 0xE7, "Right Win", "IDS_KEYBOARD_RWIN"},
    {0x15D, 0x5D, 0, 97, 0x65, "App", "IDS_KEYBOARD_APP"},
    {0x15E, 0xFF, 0, kNoListIndex, 0x81, "Power", "IDS_KEYBOARD_POWER"},
    {0x15F, 0x5F, 0, kNoListIndex, 0x82, "Sleep", "IDS_KEYBOARD_SLEEP"},
    {0x161, 0xD1, 0, 110, 0xF4, "Roll Up", "IDS_KEYBOARD_ROLL_UP"},
    {0x162, 0xD2, 0, 111, 0xF5, "Roll Down", "IDS_KEYBOARD_ROLL_DOWN"},
    {0x163, 0xFF, 0, kNoListIndex, 0x83, "Wake", "IDS_KEYBOARD_WAKE"},
    {0x165, 0xAA, 0, kNoListIndex, 0xC6, "WWW Search", "MEDIA_WWW_SEARCH_15"},
    {0x166, 0xAB, 0, kNoListIndex, 0xCC, "WWW Favorite", "MEDIA_WWW_FAVORITE_14"},
    {0x167, 0xA8, 0, kNoListIndex, 0xCB, "WWW Refresh", "MEDIA_WWW_REFRESH_10"},
    {0x168, 0xA9, 0, kNoListIndex, 0xCA, "WWW Stop", "MEDIA_WWW_STOP_11"},
    {0x169, 0xA7, 0, kNoListIndex, 0xC9, "WWW Forward", "MEDIA_WWW_FORWARD_13"},
    {0x16A, 0xA6, 0, kNoListIndex, 0xC8, "WWW Back", "MEDIA_WWW_BACK_12"},
    {0x16B, 0xB6, 0, kNoListIndex, 0xC5, "My PC", "MEDIA_MY_PC_16"},
    {0x16C, 0xB4, 0, kNoListIndex, 0xC3, "Mail", "MEDIA_MAIL_18"},
    {0x16D, 0xB5, 0, kNoListIndex, 0xC2, "Media Player", "MEDIA_PALYER_1"},
    {0x16E, 0x88, 0, kNoListIndex, 0x00, "Pan Left", "IDS_KEYBOARD_MOU_PANLEFT"},
    {0x16F, 0x89, 0, kNoListIndex, 0x00, "Pan Right", "IDS_KEYBOARD_MOU_PANRIGHT"},
    {0x170, 0x8A, 0, kNoListIndex, 0x00, "Double Click", "IDS_KEYBOARD_MOU_DBCLICK"},
    {0x171, 0x01, 0, 107, 0xF1, "Left Button", "IDS_KEYBOARD_MOU_LEFT"},
    {0x172, 0x02, 0, 108, 0xF2, "Right Button", "IDS_KEYBOARD_MOU_RIGHT"},
    {0x173, 0x04, 0, 109, 0xF3, "Middle Button", "IDS_KEYBOARD_MOU_MIDDLE"},
    {0x174, 0x8B, 0, kNoListIndex, 0xD2, "Zoom-", "IDS_KEYBOARD_FUNC_ZOOMOUT"},
    {0x175, 0x8C, 0, kNoListIndex, 0xD3, "Zoom+", "IDS_KEYBOARD_FUNC_ZOOMIN"},
    {0x176, 0x97, 0, kNoListIndex, 0x00, "Copy", "IDS_KEYBOARD_FUNC_COPY"},
    {0x177, 0x98, 0, kNoListIndex, 0x00, "Cut", "IDS_KEYBOARD_FUNC_CUT"},
    {0x178, 0x99, 0, kNoListIndex, 0x00, "Paste", "IDS_KEYBOARD_FUNC_PASTE"},
    {0x179, 0x9A, 0, kNoListIndex, 0x00, "Minimize", "IDS_KEYBOARD_FUNC_MINI"},
    {0x17A, 0x9B, 0, kNoListIndex, 0x00, "Maximize", "IDS_KEYBOARD_FUNC_MAXI"},
    {0x17B, 0x9C, 0, kNoListIndex, 0xD4, "Word", "IDS_KEYBOARD_FUNC_WORD"},
    {0x17C, 0x9D, 0, kNoListIndex, 0xD5, "Excel", "IDS_KEYBOARD_FUNC_EXCEL"},
    {0x17D, 0x9E, 0, kNoListIndex, 0x00, "PowerPoint", "IDS_KEYBOARD_FUNC_POWERPOINT"},
    {0x17E, 0x9F, 0, kNoListIndex, 0x00, "Calendar", "IDS_KEYBOARD_FUNC_CALENDAR"},
};
// clang-format on
static_assert(std::size(kKeyRows) == kNonEmptyKeyRows);

// Each source row lands at KeyRowOfCode(code). Rows no source row reaches stay value-initialised,
// with code 0, listIndex kEmptyListIndex and null names, which the other lookups treat as empty. A
// zero Num Lock off column is filled from vk, so Esc gets 0x1B in both columns while Num 7 keeps
// 0x67 and 0x24.
constexpr std::array<KeyInfo, kKeyTableRows> MakeKeyTable() {
    std::array<KeyInfo, kKeyTableRows> table{};
    for (const KeyRowData& r : kKeyRows) {
        const uint8_t off = r.vkNumLockOff ? r.vkNumLockOff : r.vk;
        table[KeyRowOfCode(r.code)] = {r.code,       r.vk,   off,      r.listIndex,
                                       r.deviceCode, r.name, r.textKey};
    }
    return table;
}

// Kept constexpr so the index builders below can read it in constant expressions.
constexpr std::array<KeyInfo, kKeyTableRows> kKeyTable = MakeKeyTable();

} // namespace

// Exported copy of the compile-time table; KeyInfoOfCode and KeyCodeOfListIndex read this one.
const std::array<KeyInfo, kKeyTableRows> KeyTable = kKeyTable;

namespace {

// A key's own virtual key first, then the Num Lock off column, each first
// row first.
constexpr std::array<KeyRow, 256> MakeVirtualKeyIndex() {
    std::array<KeyRow, 256> index{};
    std::array<bool, 256> found{};
    // Pass 0 lets each virtual key go to the first row producing it as vk. Pass 1 only fills
    // virtual keys still unclaimed, from the Num Lock off column. For 0x24, Home takes it in pass
    // 0, so Num 7's off value 0x24 is ignored. 0x0C has no row with that vk and so goes to Num 5
    // in pass 1. Rows without a pad mapping repeat their vk in pass 1 and change nothing.
    for (int pass = 0; pass < 2; ++pass) {
        for (int row = 0; row < kKeyTableRows; ++row) {
            const KeyInfo& k = kKeyTable[row];
            // Empty rows are skipped so they never claim virtual key 0. A virtual key no row
            // claims keeps the value-initialised row 0.
            if (k.code == 0) continue;
            const uint8_t vk = pass == 0 ? k.vk : k.vkNumLockOff;
            if (!found[vk]) {
                found[vk] = true;
                index[vk] = KeyRow(row);
            }
        }
    }
    // No row's vk is the generic Shift, Ctrl or Alt, because the rows carry the side-specific
    // 0xA0-0xA5 values. These three are set after both passes, to the left keys' rows.
    index[0x10] = KeyRowOfCode(0x02A);
    index[0x11] = KeyRowOfCode(0x01D);
    index[0x12] = KeyRowOfCode(0x038);
    return index;
}

constexpr std::array<KeyRow, 256> kVirtualKeyIndex = MakeVirtualKeyIndex();

// Shared empty row for codes whose row falls outside the table, with the same defaults as the
// table's own empty rows.
constexpr KeyInfo kEmptyRow{};

// Both 0x00 and 0xFF mean the key has no device usage. UsageOfKeyCode tests both, while the
// device-code index only skips 0x00, since no row carries 0xFF.
constexpr uint8_t kDeviceCodeNone = 0x00;
constexpr uint8_t kDeviceCodeNoneFF = 0xFF;

// For each device code the key of the first row that has it; 0 for code 0
// and for codes no row has.
constexpr std::array<KeyCode, 256> MakeDeviceCodeIndex() {
    std::array<KeyCode, 256> index{};
    // Walking from the last row to the first lets lower rows overwrite higher ones, so the first
    // row with a device code is the one stored. Pause and Break both carry 0x48, and the two Right
    // Shift rows both carry 0xE5.
    for (int row = kKeyTableRows - 1; row >= 0; --row) {
        const KeyInfo& k = kKeyTable[row];
        if (k.code != 0 && k.deviceCode != kDeviceCodeNone) index[k.deviceCode] = k.code;
    }
    return index;
}

constexpr std::array<KeyCode, 256> kDeviceCodeIndex = MakeDeviceCodeIndex();
static_assert(kDeviceCodeIndex[0x48] == 0x045); // Pause before Break
static_assert(kDeviceCodeIndex[0xE5] == 0x036); // the first Right Shift row

// A uint8_t indexes all 256 entries, so there is no range check; device codes no row has give 0.
KeyCode KeyCodeOfDeviceCode(uint8_t code) {
    return kDeviceCodeIndex[code];
}

} // namespace

// Entry n is the consumer usage of device code 0xC0 + n. The 18 listed entries cover 0xC0-0xD1 and
// the other 14 are zero-initialised. V+ has device code 0xC0 and so usage 0x00E9.
const std::array<uint16_t, 32> ConsumerUsageTable = {
    0x00E9, 0x00EA, 0x0183, 0x018A, 0x0192, 0x0194, 0x0221, 0x0223, 0x0224,
    0x0225, 0x0226, 0x0227, 0x022A, 0x00E2, 0x00CD, 0x00B7, 0x00B6, 0x00B5,
};

// Each entry's usage equals ConsumerUsageTable at its key's device code. For example, Play/Pause
// (0x122) has device code 0xCE, and entry 0xCE - 0xC0 = 14 is 0x00CD. The text key is the one the
// key's row carries.
const std::array<MediaFunction, kMediaFunctionCount> MediaFunctionTable = {{
    {0x0183, 0x16D, "MEDIA_PALYER_1"},
    {0x00CD, 0x122, "MEDIA_PALY_PAUSE_2"},
    {0x00B7, 0x124, "MEDIA_STOP_PALY_3"},
    {0x00B6, 0x110, "MEDIA_PREV_TRACK_4"},
    {0x00B5, 0x119, "MEDIA_Next_TRACK_5"},
    {0x00EA, 0x12E, "MEDIA_V_LOW_6"},
    {0x00E9, 0x130, "MEDIA_V_ADD_7"},
    {0x00E2, 0x120, "MEDIA_MUTE_8"},
    {0x0223, 0x132, "MEDIA_WWW_HOME_9"},
    {0x0227, 0x167, "MEDIA_WWW_REFRESH_10"},
    {0x0226, 0x168, "MEDIA_WWW_STOP_11"},
    {0x0224, 0x16A, "MEDIA_WWW_BACK_12"},
    {0x0225, 0x169, "MEDIA_WWW_FORWARD_13"},
    {0x022A, 0x166, "MEDIA_WWW_FAVORITE_14"},
    {0x0221, 0x165, "MEDIA_WWW_SEARCH_15"},
    {0x0194, 0x16B, "MEDIA_MY_PC_16"},
    {0x0192, 0x121, "MEDIA_CALC_17"},
    {0x018A, 0x16C, "MEDIA_MAIL_18"},
}};

// The five mouse keys: the three buttons, then wheel up and down. Their device codes 0xF1-0xF5
// fall in UsageOfKeyCode's mouse-function range.
const std::array<MouseFunction, 5> MouseFunctionTable = {{
    {0x171, "IDS_KEYBOARD_MOU_LEFT"},
    {0x172, "IDS_KEYBOARD_MOU_RIGHT"},
    {0x173, "IDS_KEYBOARD_MOU_MIDDLE"},
    {0x161, "IDS_KEYBOARD_ROLL_UP"},
    {0x162, "IDS_KEYBOARD_ROLL_DOWN"},
}};

const std::array<const char*, kDeviceFunctionCount> DeviceFunctionTable = {
    "FUNC_KEY_DESC1", "FUNC_KEY_DESC2",  "FUNC_KEY_DESC3",  "FUNC_KEY_DESC4",
    "FUNC_KEY_DESC5", "FUNC_KEY_DESC6",  "FUNC_KEY_DESC7",  "FUNC_KEY_DESC8",
    "FUNC_KEY_DESC9", "FUNC_KEY_DESC10", "FUNC_KEY_DESC11",
};

// KeyRowOfCode can give a row at or past kKeyTableRows. Such codes get kEmptyRow rather than an
// index into KeyTable.
const KeyInfo& KeyInfoOfCode(KeyCode code) {
    const KeyRow row = KeyRowOfCode(code);
    return row < kKeyTableRows ? KeyTable[row] : kEmptyRow;
}

// Every uint8_t is a valid index into the 256-entry virtual-key index.
KeyRow VirtualKeyRow(uint8_t vk) {
    return kVirtualKeyIndex[vk];
}

// The bit is the key's position in kModifierKeys: Left Ctrl 0x01D gives 0x01 and Right Shift 0x036
// gives 0x20. The second Right Shift row, 0x136, is not in the list and gives 0.
uint8_t ModifierBitOfKey(KeyCode key) {
    for (size_t bit = 0; bit < kModifierKeys.size(); ++bit)
        if (kModifierKeys[bit] == key) return uint8_t(1u << bit);
    return 0;
}

// Only the lowest set bit counts. Mask 0x22 (Shift and Right Shift) gives Shift 0x02A, and the
// Right Shift bit is dropped.
KeyCode KeyCodeOfModifierMask(uint8_t mask) {
    for (size_t bit = 0; bit < kModifierKeys.size(); ++bit)
        if (mask & (1u << bit)) return kModifierKeys[bit];
    return 0;
}

// The page comes from device-code ranges tested in this order: desktop, mouse function, consumer,
// then keyboard for anything else. Esc's 0x29 falls through to keyboard usage 0x29. A code with no
// row reads device code 0 from the empty row and gives kPageNone.
HidUsage UsageOfKeyCode(KeyCode key) {
    const uint8_t d = KeyInfoOfCode(key).deviceCode;
    if (d == kDeviceCodeNone || d == kDeviceCodeNoneFF) return {kPageNone, 0};
    if (d >= 0x81 && d <= 0x83) return {kPageDesktop, d};
    if (d >= 0xF1 && d <= 0xF8) return {kPageMouseFunction, d};
    // The range check keeps d - 0xC0 within ConsumerUsageTable's 32 entries. Mute's 0xCD reads
    // entry 13, usage 0x00E2.
    if (d >= 0xC0 && d <= 0xDF) return {kPageConsumer, ConsumerUsageTable[d - 0xC0]};
    return {kPageKeyboard, d};
}

// Maps usages back through the device-code index, so a shared device code gives the first row's
// key. The mouse-function page and other unknown pages give 0.
KeyCode KeyCodeOfUsage(HidUsage usage) {
    switch (usage.page) {
    case kPageKeyboard:
        // Keyboard usages above 0xFF cannot be device codes and give 0.
        return usage.usage <= 0xFF ? KeyCodeOfDeviceCode(uint8_t(usage.usage)) : 0;
    case kPageDesktop:
        return usage.usage >= 0x81 && usage.usage <= 0x83
                   ? KeyCodeOfDeviceCode(uint8_t(usage.usage))
                   : 0;
    case kPageConsumer:
        for (size_t n = 0; n < ConsumerUsageTable.size(); ++n)
            if (ConsumerUsageTable[n] == usage.usage) return KeyCodeOfDeviceCode(uint8_t(0xC0 + n));
        return 0;
    default:
        return 0;
    }
}

// word joins d1 as the low byte and d2 as the high byte; only the consumer and desktop branches
// use it. For example, {consumer, 0xE2, 0x00} gives word 0x00E2, which is Mute.
KeyCode DecodeDeviceKeyCode(DeviceKeyCode c) {
    const uint16_t word = uint16_t(c.d1 | (c.d2 << 8));
    switch (c.type) {
    case kDeviceMouse:
        // For mouse codes, d1 0x01 takes d2 as a single button bit and d1 0x05 takes d2 as the
        // wheel direction. Any other pair decodes to 0.
        if (c.d1 == 0x01) {
            if (c.d2 == 0x01) return kKeyMouseLeft;
            if (c.d2 == 0x02) return kKeyMouseRight;
            if (c.d2 == 0x04) return kKeyMouseMiddle;
        } else if (c.d1 == 0x05) {
            if (c.d2 == 0x01) return kKeyWheelUp;
            if (c.d2 == 0xFF) return kKeyWheelDown;
        }
        return 0;
    case kDeviceKeyboard:
        // With d1 0x02, d2 is a keyboard usage, so {keyboard, 0x02, 0x29} is Esc. Any other d1
        // reads d2 as a modifier mask and keeps its lowest bit, so {keyboard, 0x01, 0x20} is Right
        // Shift 0x036.
        if (c.d1 == 0x02) return KeyCodeOfUsage({kPageKeyboard, c.d2});
        return KeyCodeOfModifierMask(c.d2);
    case kDeviceConsumer:
        return KeyCodeOfUsage({kPageConsumer, word});
    case kDeviceDesktop:
        return KeyCodeOfUsage({kPageDesktop, word});
    case kDeviceGSlot:
        // Only d1 0xA2 with a slot from 1 to kGSlotCount decodes, the form DeviceKeyCodeOfGSlot
        // writes.
        if (c.d1 == 0xA2 && c.d2 >= 1 && c.d2 <= kGSlotCount) return GSlotCode(c.d2);
        return 0;
    default:
        return 0;
    }
}

// Modifiers are tested first, so the eight modifier keys encode as a bit rather than as their
// keyboard usage. 0x036 gives {keyboard, 0x01, 0x20}. 0x136 is not in kModifierKeys, so it reaches
// the usage path and becomes {keyboard, 0x02, 0xE5}, which decodes back to 0x036.
DeviceKeyCode DeviceKeyCodeOfKey(KeyCode key) {
    if (const uint8_t bit = ModifierBitOfKey(key)) return {kDeviceKeyboard, 0x01, bit};
    switch (key) {
    case kKeyMouseLeft:
        return {kDeviceMouse, 0x01, 0x01};
    case kKeyMouseRight:
        return {kDeviceMouse, 0x01, 0x02};
    case kKeyMouseMiddle:
        return {kDeviceMouse, 0x01, 0x04};
    case kKeyWheelUp:
        return {kDeviceMouse, 0x05, 0x01};
    case kKeyWheelDown:
        return {kDeviceMouse, 0x05, 0xFF};
    default:
        break;
    }
    const HidUsage u = UsageOfKeyCode(key);
    return {kDeviceKeyboard, 0x02, u.page == kPageKeyboard ? uint8_t(u.usage) : uint8_t(0)};
}

// A code with no row gives kEmptyListIndex from the empty row; a key outside the editors' list
// gives kNoListIndex.
int16_t ListIndexOfKeyCode(KeyCode key) {
    return KeyInfoOfCode(key).listIndex;
}

// Linear scan in row order. Both Right Shift rows carry 103, so the first of them is returned.
KeyCode KeyCodeOfListIndex(int16_t index) {
    for (int row = 0; row < kKeyTableRows; ++row)
        if (KeyTable[row].listIndex == index) return KeyCodeOfRow(KeyRow(row));
    return 0;
}

// The four codes are the rows of Sys Req, KL, KR and Print Screen.
bool IsReleaseOnlyKey(KeyCode key) {
    return key == 0x054 || key == 0x071 || key == 0x072 || key == 0x137;
}

} // namespace t740
