// The key buttons of the main window's keyboard picture: which key each
// button stands for and the key's position on the keyboard (the index into
// the keyboard's key map and per-key colours), and the G-key buttons with
// the slot rows they edit. The simulated keyboard builds its default matrix
// from the same tables.
#pragma once

#include "core/model/KeyCode.h"

#include <array>
#include <cstdint>

namespace t740 {

// Positions run twenty to a row; the key map and the colour tables have 140.
using KeyPosition = int16_t;
inline constexpr int kKeyPositionCount = 140;
// The button takes part in no position-indexed operation.
inline constexpr KeyPosition kNoPosition = -1;

struct KeyButton {
    uint16_t button; // control id in the main window
    KeyCode key;
    KeyPosition position;
};

inline constexpr int kKeyButtonCount = 104;

// In the order the main window lists them.
// clang-format off
inline constexpr std::array<KeyButton, kKeyButtonCount> KeyButtonTable = {{
    {1058, 0x01E, 61}, // A
    {1075, 0x030, 86}, // B
    {1073, 0x02E, 84}, // C
    {1060, 0x020, 63}, // D
    {1046, 0x012, 43}, // E
    {1061, 0x021, 64}, // F
    {1062, 0x022, 65}, // G
    {1063, 0x023, 66}, // H
    {1051, 0x017, 48}, // I
    {1064, 0x024, 67}, // J
    {1065, 0x025, 68}, // K
    {1066, 0x026, 69}, // L
    {1077, 0x032, 88}, // M
    {1076, 0x031, 87}, // N
    {1052, 0x018, 49}, // O
    {1053, 0x019, 50}, // P
    {1044, 0x010, 41}, // Q
    {1047, 0x013, 44}, // R
    {1059, 0x01F, 62}, // S
    {1048, 0x014, 45}, // T
    {1050, 0x016, 47}, // U
    {1074, 0x02F, 85}, // V
    {1045, 0x011, 42}, // W
    {1072, 0x02D, 83}, // X
    {1049, 0x015, 46}, // Y
    {1071, 0x02C, 82}, // Z
    {1030, 0x002, 21}, // 1
    {1031, 0x003, 22}, // 2
    {1032, 0x004, 23}, // 3
    {1033, 0x005, 24}, // 4
    {1034, 0x006, 25}, // 5
    {1035, 0x007, 26}, // 6
    {1036, 0x008, 27}, // 7
    {1037, 0x009, 28}, // 8
    {1038, 0x00A, 29}, // 9
    {1039, 0x00B, 30}, // 0
    {1070, 0x01C, 73}, // Enter
    {1022, 0x001, 0}, // Esc
    {1043, 0x00E, 33}, // Backspace
    {1056, 0x00F, 40}, // Tab
    {1090, 0x039, 103}, // Space
    {1040, 0x00C, 31}, // -
    {1041, 0x00D, 32}, // =
    {1054, 0x01A, 51}, // [
    {1055, 0x01B, 52}, // ]
    {1042, 0x02B, 53}, // backslash
    {1067, 0x027, 70}, // ;
    {1068, 0x028, 71}, // '
    {1029, 0x029, 20}, // grave accent
    {1078, 0x033, 89}, // ,
    {1079, 0x034, 90}, // .
    {1080, 0x035, 91}, // /
    {1010, 0x03B, 1}, // F1
    {1011, 0x03C, 2}, // F2
    {1012, 0x03D, 3}, // F3
    {1013, 0x03E, 4}, // F4
    {1014, 0x03F, 5}, // F5
    {1015, 0x040, 6}, // F6
    {1023, 0x041, 7}, // F7
    {1024, 0x042, 8}, // F8
    {1025, 0x043, 9}, // F9
    {1026, 0x044, 10}, // F10
    {1027, 0x057, 11}, // F11
    {1028, 0x058, 12}, // F12
    {1091, 0x137, 14}, // Print Screen
    {1093, 0x045, 16}, // Pause
    {1094, 0x152, 34}, // Insert
    {1097, 0x153, 54}, // Delete
    {1095, 0x147, 35}, // Home
    {1098, 0x14F, 55}, // End
    {1096, 0x149, 36}, // Page Up
    {1099, 0x151, 56}, // Page Down
    {1103, 0x148, 95}, // ↑
    {1101, 0x150, 115}, // ↓
    {1100, 0x14B, 114}, // ←
    {1102, 0x14D, 116}, // →
    {1092, 0x046, 15}, // Scroll Lock
    {1069, 0x03A, 60}, // Caps Lock
    {1088, 0x15D, 106}, // App
    {1083, 0x01D, 100}, // Ctrl
    {1089, 0x11D, 108}, // Right Ctrl
    {1082, 0x02A, 80}, // Shift
    {1081, 0x036, 93}, // Right Shift
    {1085, 0x038, 102}, // Alt
    {1086, 0x138, 104}, // Right Alt
    {1084, 0x15B, 101}, // Win
    {1087, 0x15C, kNoPosition}, // Right Win
    {1115, 0x04F, 97}, // Num 1
    {1116, 0x050, 98}, // Num 2
    {1117, 0x051, 99}, // Num 3
    {1112, 0x04B, 77}, // Num 4
    {1113, 0x04C, 78}, // Num 5
    {1114, 0x04D, 79}, // Num 6
    {1108, 0x047, 57}, // Num 7
    {1109, 0x048, 58}, // Num 8
    {1110, 0x049, 59}, // Num 9
    {1120, 0x052, 118}, // Num 0
    {1104, 0x145, 37}, // Num Lock
    {1118, 0x11C, 109}, // Num Enter
    {1119, 0x053, 119}, // Num .
    {1105, 0x135, 38}, // Num /
    {1106, 0x037, 39}, // Num *
    {1107, 0x04A, 107}, // Num -
    {1111, 0x04E, 110}, // Num +
}};
// clang-format on

enum class GLayer { A, B };

struct GButton {
    uint16_t button;
    KeyPosition position; // of its light
};

// G1-G9; G key i edits slot row 256 + i on layer A and 265 + i on layer B.
inline constexpr int kGButtonCount = 9;
inline constexpr std::array<GButton, kGButtonCount> GButtonTable = {{
    {1000, 74},
    {1001, 94},
    {1002, 75},
    {1003, 96},
    {1004, 76},
    {1140, kNoPosition},
    {1141, kNoPosition},
    {1142, kNoPosition},
    {1143, kNoPosition},
}};

// G9's button also stands for the macro-edit command: its record, macro page only.
inline constexpr uint16_t kMacroEditButton = GButtonTable[8].button;

// The Fn key has a position and a light but no key code.
inline constexpr uint16_t kFnButton = 1174;
inline constexpr KeyPosition kFnPosition = 105;

constexpr KeyRow GSlotRow(int gIndex, GLayer layer) {
    return KeyRow((layer == GLayer::A ? kFirstSlotRow : kFirstLayerBSlotRow) + gIndex);
}

// Slot n (1-18) of G key i on a layer.
constexpr int GSlotNumber(int gIndex, GLayer layer) {
    return (layer == GLayer::A ? 1 : 1 + kSlotsPerLayer) + gIndex;
}

} // namespace t740
