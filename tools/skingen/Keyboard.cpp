#include "Keyboard.h"

#include <cstdio>
#include <string>

namespace skingen {

namespace {

constexpr KeyKind K = KeyKind::Key;

// Columns: 0-15 the main block, 15.5-18.5 the navigation keys, 19-23 the
// number pad; -1.25 and -2.5 the two columns of G keys.
const std::vector<PhysicalKey> kKeys = {
    {1058, 0x01E, 61, 1.75, 3, 1, 1, "A", nullptr, K, 0},
    {1075, 0x030, 86, 6.25, 4, 1, 1, "B", nullptr, K, 0},
    {1073, 0x02E, 84, 4.25, 4, 1, 1, "C", nullptr, K, 0},
    {1060, 0x020, 63, 3.75, 3, 1, 1, "D", nullptr, K, 0},
    {1046, 0x012, 43, 3.5, 2, 1, 1, "E", nullptr, K, 0},
    {1061, 0x021, 64, 4.75, 3, 1, 1, "F", nullptr, K, 0},
    {1062, 0x022, 65, 5.75, 3, 1, 1, "G", nullptr, K, 0},
    {1063, 0x023, 66, 6.75, 3, 1, 1, "H", nullptr, K, 0},
    {1051, 0x017, 48, 8.5, 2, 1, 1, "I", nullptr, K, 0},
    {1064, 0x024, 67, 7.75, 3, 1, 1, "J", nullptr, K, 0},
    {1065, 0x025, 68, 8.75, 3, 1, 1, "K", nullptr, K, 0},
    {1066, 0x026, 69, 9.75, 3, 1, 1, "L", nullptr, K, 0},
    {1077, 0x032, 88, 8.25, 4, 1, 1, "M", nullptr, K, 0},
    {1076, 0x031, 87, 7.25, 4, 1, 1, "N", nullptr, K, 0},
    {1052, 0x018, 49, 9.5, 2, 1, 1, "O", nullptr, K, 0},
    {1053, 0x019, 50, 10.5, 2, 1, 1, "P", nullptr, K, 0},
    {1044, 0x010, 41, 1.5, 2, 1, 1, "Q", nullptr, K, 0},
    {1047, 0x013, 44, 4.5, 2, 1, 1, "R", nullptr, K, 0},
    {1059, 0x01F, 62, 2.75, 3, 1, 1, "S", nullptr, K, 0},
    {1048, 0x014, 45, 5.5, 2, 1, 1, "T", nullptr, K, 0},
    {1050, 0x016, 47, 7.5, 2, 1, 1, "U", nullptr, K, 0},
    {1074, 0x02F, 85, 5.25, 4, 1, 1, "V", nullptr, K, 0},
    {1045, 0x011, 42, 2.5, 2, 1, 1, "W", nullptr, K, 0},
    {1072, 0x02D, 83, 3.25, 4, 1, 1, "X", nullptr, K, 0},
    {1049, 0x015, 46, 6.5, 2, 1, 1, "Y", nullptr, K, 0},
    {1071, 0x02C, 82, 2.25, 4, 1, 1, "Z", nullptr, K, 0},
    {1030, 0x002, 21, 1, 1, 1, 1, "1", "!", K, 0},
    {1031, 0x003, 22, 2, 1, 1, 1, "2", "@", K, 0},
    {1032, 0x004, 23, 3, 1, 1, 1, "3", "#", K, 0},
    {1033, 0x005, 24, 4, 1, 1, 1, "4", "$", K, 0},
    {1034, 0x006, 25, 5, 1, 1, 1, "5", "%", K, 0},
    {1035, 0x007, 26, 6, 1, 1, 1, "6", "^", K, 0},
    {1036, 0x008, 27, 7, 1, 1, 1, "7", "&", K, 0},
    {1037, 0x009, 28, 8, 1, 1, 1, "8", "*", K, 0},
    {1038, 0x00A, 29, 9, 1, 1, 1, "9", "(", K, 0},
    {1039, 0x00B, 30, 10, 1, 1, 1, "0", ")", K, 0},
    {1070, 0x01C, 73, 12.75, 3, 2.25, 1, "ENTER", nullptr, K, 0},
    {1022, 0x001, 0, 0, 0, 1, 1, "ESC", nullptr, K, 0},
    {1043, 0x00E, 33, 13, 1, 2, 1, "BACKSPACE", nullptr, K, 0},
    {1056, 0x00F, 40, 0, 2, 1.5, 1, "TAB", nullptr, K, 0},
    {1090, 0x039, 103, 3.75, 5, 6.25, 1, "", nullptr, K, 0},
    {1040, 0x00C, 31, 11, 1, 1, 1, "-", "_", K, 0},
    {1041, 0x00D, 32, 12, 1, 1, 1, "=", "+", K, 0},
    {1054, 0x01A, 51, 11.5, 2, 1, 1, "[", "{", K, 0},
    {1055, 0x01B, 52, 12.5, 2, 1, 1, "]", "}", K, 0},
    {1042, 0x02B, 53, 13.5, 2, 1.5, 1, "\\", "|", K, 0},
    {1067, 0x027, 70, 10.75, 3, 1, 1, ";", ":", K, 0},
    {1068, 0x028, 71, 11.75, 3, 1, 1, "'", "\"", K, 0},
    {1029, 0x029, 20, 0, 1, 1, 1, "`", "~", K, 0},
    {1078, 0x033, 89, 9.25, 4, 1, 1, ",", "<", K, 0},
    {1079, 0x034, 90, 10.25, 4, 1, 1, ".", ">", K, 0},
    {1080, 0x035, 91, 11.25, 4, 1, 1, "/", "?", K, 0},
    {1010, 0x03B, 1, 2, 0, 1, 1, "F1", nullptr, K, 0},
    {1011, 0x03C, 2, 3, 0, 1, 1, "F2", nullptr, K, 0},
    {1012, 0x03D, 3, 4, 0, 1, 1, "F3", nullptr, K, 0},
    {1013, 0x03E, 4, 5, 0, 1, 1, "F4", nullptr, K, 0},
    {1014, 0x03F, 5, 6.5, 0, 1, 1, "F5", nullptr, K, 0},
    {1015, 0x040, 6, 7.5, 0, 1, 1, "F6", nullptr, K, 0},
    {1023, 0x041, 7, 8.5, 0, 1, 1, "F7", nullptr, K, 0},
    {1024, 0x042, 8, 9.5, 0, 1, 1, "F8", nullptr, K, 0},
    {1025, 0x043, 9, 11, 0, 1, 1, "F9", nullptr, K, 0},
    {1026, 0x044, 10, 12, 0, 1, 1, "F10", nullptr, K, 0},
    {1027, 0x057, 11, 13, 0, 1, 1, "F11", nullptr, K, 0},
    {1028, 0x058, 12, 14, 0, 1, 1, "F12", nullptr, K, 0},
    {1091, 0x137, 14, 15.5, 0, 1, 1, "PRT SC", nullptr, K, 0},
    {1093, 0x045, 16, 17.5, 0, 1, 1, "PAUSE", nullptr, K, 0},
    {1094, 0x152, 34, 15.5, 1, 1, 1, "INS", nullptr, K, 0},
    {1097, 0x153, 54, 15.5, 2, 1, 1, "DEL", nullptr, K, 0},
    {1095, 0x147, 35, 16.5, 1, 1, 1, "HOME", nullptr, K, 0},
    {1098, 0x14F, 55, 16.5, 2, 1, 1, "END", nullptr, K, 0},
    {1096, 0x149, 36, 17.5, 1, 1, 1, "PG UP", nullptr, K, 0},
    {1099, 0x151, 56, 17.5, 2, 1, 1, "PG DN", nullptr, K, 0},
    {1103, 0x148, 95, 16.5, 4, 1, 1, "\u2191", nullptr, K, 0},
    {1101, 0x150, 115, 16.5, 5, 1, 1, "\u2193", nullptr, K, 0},
    {1100, 0x14B, 114, 15.5, 5, 1, 1, "\u2190", nullptr, K, 0},
    {1102, 0x14D, 116, 17.5, 5, 1, 1, "\u2192", nullptr, K, 0},
    {1092, 0x046, 15, 16.5, 0, 1, 1, "SCR LK", nullptr, K, 0},
    {1069, 0x03A, 60, 0, 3, 1.75, 1, "CAPS", nullptr, K, 0},
    {1088, 0x15D, 106, 12.5, 5, 1.25, 1, "MENU", nullptr, K, 0},
    {1083, 0x01D, 100, 0, 5, 1.25, 1, "CTRL", nullptr, K, 0},
    {1089, 0x11D, 108, 13.75, 5, 1.25, 1, "CTRL", nullptr, K, 0},
    {1082, 0x02A, 80, 0, 4, 2.25, 1, "SHIFT", nullptr, K, 0},
    {1081, 0x036, 93, 12.25, 4, 2.75, 1, "SHIFT", nullptr, K, 0},
    {1085, 0x038, 102, 2.5, 5, 1.25, 1, "ALT", nullptr, K, 0},
    {1086, 0x138, 104, 10, 5, 1.25, 1, "ALT", nullptr, K, 0},
    {1084, 0x15B, 101, 1.25, 5, 1.25, 1, "WIN", nullptr, K, 0},
    {1087, 0x15C, -1, 0, 0, 0, 0, "WIN", nullptr, K, 0},
    {1115, 0x04F, 97, 19, 4, 1, 1, "1", "END", K, 0},
    {1116, 0x050, 98, 20, 4, 1, 1, "2", "\u2193", K, 0},
    {1117, 0x051, 99, 21, 4, 1, 1, "3", "PG DN", K, 0},
    {1112, 0x04B, 77, 19, 3, 1, 1, "4", "\u2190", K, 0},
    {1113, 0x04C, 78, 20, 3, 1, 1, "5", nullptr, K, 0},
    {1114, 0x04D, 79, 21, 3, 1, 1, "6", "\u2192", K, 0},
    {1108, 0x047, 57, 19, 2, 1, 1, "7", "HOME", K, 0},
    {1109, 0x048, 58, 20, 2, 1, 1, "8", "\u2191", K, 0},
    {1110, 0x049, 59, 21, 2, 1, 1, "9", "PG UP", K, 0},
    {1120, 0x052, 118, 19, 5, 2, 1, "0", "INS", K, 0},
    {1104, 0x145, 37, 19, 1, 1, 1, "NUM", nullptr, K, 0},
    {1118, 0x11C, 109, 22, 4, 1, 2, "ENTER", nullptr, K, 0},
    {1119, 0x053, 119, 21, 5, 1, 1, ".", "DEL", K, 0},
    {1105, 0x135, 38, 20, 1, 1, 1, "/", nullptr, K, 0},
    {1106, 0x037, 39, 21, 1, 1, 1, "*", nullptr, K, 0},
    {1107, 0x04A, 107, 22, 1, 1, 1, "-", nullptr, K, 0},
    {1111, 0x04E, 110, 22, 2, 1, 2, "+", nullptr, K, 0},
    // G keys: G1-G5 beside the main block, G6-G9 in the outer column.
    {1000, 0, 74, -1.25, 1, 1, 1, "G1", nullptr, KeyKind::GKey, 1},
    {1001, 0, 94, -1.25, 2, 1, 1, "G2", nullptr, KeyKind::GKey, 2},
    {1002, 0, 75, -1.25, 3, 1, 1, "G3", nullptr, KeyKind::GKey, 3},
    {1003, 0, 96, -1.25, 4, 1, 1, "G4", nullptr, KeyKind::GKey, 4},
    {1004, 0, 76, -1.25, 5, 1, 1, "G5", nullptr, KeyKind::GKey, 5},
    {1140, 0, -1, -2.5, 1.5, 1, 1, "G6", nullptr, KeyKind::GKey, 6},
    {1141, 0, -1, -2.5, 2.5, 1, 1, "G7", nullptr, KeyKind::GKey, 7},
    {1142, 0, -1, -2.5, 3.5, 1, 1, "G8", nullptr, KeyKind::GKey, 8},
    {1143, 0, -1, -2.5, 4.5, 1, 1, "G9", nullptr, KeyKind::GKey, 9},
    {1174, 0, 105, 11.25, 5, 1.25, 1, "FN", nullptr, KeyKind::Fn, 0},
};

// Rows 0-127 plain scan codes, 128-255 the E0-prefixed ones.
unsigned KeyRowOfCode(unsigned code) {
    if (code < 0x100) return code;
    if (code < 0x200) return 0x80 + (code & 0x7F);
    return code - 0x100;
}

} // namespace

const std::vector<PhysicalKey>& Keys() {
    return kKeys;
}

std::string SkinKeyOf(const PhysicalKey& key) {
    char buffer[16];
    switch (key.kind) {
    case KeyKind::GKey:
        std::snprintf(buffer, sizeof buffer, "FUNC_G%d", key.gIndex);
        break;
    case KeyKind::Fn:
        return "KEY_FN";
    default:
        std::snprintf(buffer, sizeof buffer, "KEY_%03X", KeyRowOfCode(key.code));
        break;
    }
    return buffer;
}

} // namespace skingen
