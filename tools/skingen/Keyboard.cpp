/*
 * Builds the keyboard's list of physical keys once by walking the core's key button, G button and
 * Fn tables and joining each button with its row in kPlaces, which gives its cell in key units and
 * its legends. Keys() holds the joined list in a function-local static that BuildKeys fills on the
 * first call, so the order of the core tables becomes the order of the list. Join throws when a
 * button other than the right Windows key has no place, so a button added to the core tables
 * without a place stops the first call of Keys(). SkinKeyOf then names each key the way the skin
 * files do.
 */
#include "Keyboard.h"

#include <cstdio>
#include <stdexcept>

namespace skingen {

namespace {

// One row of the place table, matched to a key button by its control id. Column and row give the
// key's top-left cell, and width and height its span, all in key units, so the number pad's tall
// Enter has height 2.
struct Place {
    int button;
    double column, row, width, height;
    const char* legend;
    // Null when the key has one legend; AddKeyboard then leaves the control's second legend empty,
    // and DrawLegends takes that as the sign for the one-legend layout.
    const char* shifted;
};

// Columns: 0-15 the main block, 15.5-18.5 the navigation keys, 19-23 the
// number pad; -1.25 and -2.5 the two columns of G keys. The right Windows
// key (1087) has no place.
const Place kPlaces[] = {
    {1058, 1.75, 3, 1, 1, "A", nullptr},
    {1075, 6.25, 4, 1, 1, "B", nullptr},
    {1073, 4.25, 4, 1, 1, "C", nullptr},
    {1060, 3.75, 3, 1, 1, "D", nullptr},
    {1046, 3.5, 2, 1, 1, "E", nullptr},
    {1061, 4.75, 3, 1, 1, "F", nullptr},
    {1062, 5.75, 3, 1, 1, "G", nullptr},
    {1063, 6.75, 3, 1, 1, "H", nullptr},
    {1051, 8.5, 2, 1, 1, "I", nullptr},
    {1064, 7.75, 3, 1, 1, "J", nullptr},
    {1065, 8.75, 3, 1, 1, "K", nullptr},
    {1066, 9.75, 3, 1, 1, "L", nullptr},
    {1077, 8.25, 4, 1, 1, "M", nullptr},
    {1076, 7.25, 4, 1, 1, "N", nullptr},
    {1052, 9.5, 2, 1, 1, "O", nullptr},
    {1053, 10.5, 2, 1, 1, "P", nullptr},
    {1044, 1.5, 2, 1, 1, "Q", nullptr},
    {1047, 4.5, 2, 1, 1, "R", nullptr},
    {1059, 2.75, 3, 1, 1, "S", nullptr},
    {1048, 5.5, 2, 1, 1, "T", nullptr},
    {1050, 7.5, 2, 1, 1, "U", nullptr},
    {1074, 5.25, 4, 1, 1, "V", nullptr},
    {1045, 2.5, 2, 1, 1, "W", nullptr},
    {1072, 3.25, 4, 1, 1, "X", nullptr},
    {1049, 6.5, 2, 1, 1, "Y", nullptr},
    {1071, 2.25, 4, 1, 1, "Z", nullptr},
    {1030, 1, 1, 1, 1, "1", "!"},
    {1031, 2, 1, 1, 1, "2", "@"},
    {1032, 3, 1, 1, 1, "3", "#"},
    {1033, 4, 1, 1, 1, "4", "$"},
    {1034, 5, 1, 1, 1, "5", "%"},
    {1035, 6, 1, 1, 1, "6", "^"},
    {1036, 7, 1, 1, 1, "7", "&"},
    {1037, 8, 1, 1, 1, "8", "*"},
    {1038, 9, 1, 1, 1, "9", "("},
    {1039, 10, 1, 1, 1, "0", ")"},
    {1070, 12.75, 3, 2.25, 1, "ENTER", nullptr},
    {1022, 0, 0, 1, 1, "ESC", nullptr},
    {1043, 13, 1, 2, 1, "BACKSPACE", nullptr},
    {1056, 0, 2, 1.5, 1, "TAB", nullptr},
    {1090, 3.75, 5, 6.25, 1, "", nullptr},
    {1040, 11, 1, 1, 1, "-", "_"},
    {1041, 12, 1, 1, 1, "=", "+"},
    {1054, 11.5, 2, 1, 1, "[", "{"},
    {1055, 12.5, 2, 1, 1, "]", "}"},
    {1042, 13.5, 2, 1.5, 1, "\\", "|"},
    {1067, 10.75, 3, 1, 1, ";", ":"},
    {1068, 11.75, 3, 1, 1, "'", "\""},
    {1029, 0, 1, 1, 1, "`", "~"},
    {1078, 9.25, 4, 1, 1, ",", "<"},
    {1079, 10.25, 4, 1, 1, ".", ">"},
    {1080, 11.25, 4, 1, 1, "/", "?"},
    {1010, 2, 0, 1, 1, "F1", nullptr},
    {1011, 3, 0, 1, 1, "F2", nullptr},
    {1012, 4, 0, 1, 1, "F3", nullptr},
    {1013, 5, 0, 1, 1, "F4", nullptr},
    {1014, 6.5, 0, 1, 1, "F5", nullptr},
    {1015, 7.5, 0, 1, 1, "F6", nullptr},
    {1023, 8.5, 0, 1, 1, "F7", nullptr},
    {1024, 9.5, 0, 1, 1, "F8", nullptr},
    {1025, 11, 0, 1, 1, "F9", nullptr},
    {1026, 12, 0, 1, 1, "F10", nullptr},
    {1027, 13, 0, 1, 1, "F11", nullptr},
    {1028, 14, 0, 1, 1, "F12", nullptr},
    {1091, 15.5, 0, 1, 1, "PRT SC", nullptr},
    {1093, 17.5, 0, 1, 1, "PAUSE", nullptr},
    {1094, 15.5, 1, 1, 1, "INS", nullptr},
    {1097, 15.5, 2, 1, 1, "DEL", nullptr},
    {1095, 16.5, 1, 1, 1, "HOME", nullptr},
    {1098, 16.5, 2, 1, 1, "END", nullptr},
    {1096, 17.5, 1, 1, 1, "PG UP", nullptr},
    {1099, 17.5, 2, 1, 1, "PG DN", nullptr},
    {1103, 16.5, 4, 1, 1, "\u2191", nullptr},
    {1101, 16.5, 5, 1, 1, "\u2193", nullptr},
    {1100, 15.5, 5, 1, 1, "\u2190", nullptr},
    {1102, 17.5, 5, 1, 1, "\u2192", nullptr},
    {1092, 16.5, 0, 1, 1, "SCR LK", nullptr},
    {1069, 0, 3, 1.75, 1, "CAPS", nullptr},
    {1088, 12.5, 5, 1.25, 1, "MENU", nullptr},
    {1083, 0, 5, 1.25, 1, "CTRL", nullptr},
    {1089, 13.75, 5, 1.25, 1, "CTRL", nullptr},
    {1082, 0, 4, 2.25, 1, "SHIFT", nullptr},
    {1081, 12.25, 4, 2.75, 1, "SHIFT", nullptr},
    {1085, 2.5, 5, 1.25, 1, "ALT", nullptr},
    {1086, 10, 5, 1.25, 1, "ALT", nullptr},
    {1084, 1.25, 5, 1.25, 1, "WIN", nullptr},
    {1115, 19, 4, 1, 1, "1", "END"},
    {1116, 20, 4, 1, 1, "2", "\u2193"},
    {1117, 21, 4, 1, 1, "3", "PG DN"},
    {1112, 19, 3, 1, 1, "4", "\u2190"},
    {1113, 20, 3, 1, 1, "5", nullptr},
    {1114, 21, 3, 1, 1, "6", "\u2192"},
    {1108, 19, 2, 1, 1, "7", "HOME"},
    {1109, 20, 2, 1, 1, "8", "\u2191"},
    {1110, 21, 2, 1, 1, "9", "PG UP"},
    {1120, 19, 5, 2, 1, "0", "INS"},
    {1104, 19, 1, 1, 1, "NUM LK", nullptr},
    {1118, 22, 4, 1, 2, "ENTER", nullptr},
    {1119, 21, 5, 1, 1, ".", "DEL"},
    {1105, 20, 1, 1, 1, "/", nullptr},
    {1106, 21, 1, 1, 1, "*", nullptr},
    {1107, 22, 1, 1, 1, "-", nullptr},
    {1111, 22, 2, 1, 2, "+", nullptr},
    {1000, -1.25, 1, 1, 1, "G1", nullptr},
    {1001, -1.25, 2, 1, 1, "G2", nullptr},
    {1002, -1.25, 3, 1, 1, "G3", nullptr},
    {1003, -1.25, 4, 1, 1, "G4", nullptr},
    {1004, -1.25, 5, 1, 1, "G5", nullptr},
    {1140, -2.5, 1.5, 1, 1, "G6", nullptr},
    {1141, -2.5, 2.5, 1, 1, "G7", nullptr},
    {1142, -2.5, 3.5, 1, 1, "G8", nullptr},
    {1143, -2.5, 4.5, 1, 1, "G9", nullptr},
    {1174, 11.25, 5, 1.25, 1, "FN", nullptr},
};

// Linear search over the whole table, returning the first row with that button, or nullptr when
// there is none. It runs once per key while the list is built. A duplicated button id would always
// resolve to its first row.
const Place* PlaceOf(int button) {
    for (const Place& p : kPlaces)
        if (p.button == button) return &p;
    return nullptr;
}

// The one button Join lets through without a place; its key stays unplaced, and AddKeyboard hides
// it.
constexpr int kRightWinButton = 1087;

// Starts from an unplaced key with zero geometry, an empty legend and no second legend, then
// copies the place in when one exists. The braced list follows PhysicalKey's member order, so
// adding or moving a field in the header needs the same change here.
PhysicalKey Join(int button, t740::KeyCode code, int position, KeyKind kind, int gIndex) {
    PhysicalKey k{button, code, position, kind, gIndex, false, 0, 0, 0, 0, "", nullptr};
    const Place* p = PlaceOf(button);
    // Any other button without a place is a table error. It is reported with its id rather than
    // drawn as a key at column 0, row 0.
    if (!p && button != kRightWinButton)
        throw std::logic_error("no place for key button " + std::to_string(button));
    if (p) {
        k.placed = true;
        k.column = p->column, k.row = p->row, k.width = p->width, k.height = p->height;
        k.legend = p->legend;
        k.shifted = p->shifted;
    }
    return k;
}

// Order matters here: the header promises key buttons in table order, then the G buttons, then Fn,
// and AddKeyboard emits controls in exactly this order. G buttons and Fn have no key code, so 0 is
// passed for them.
std::vector<PhysicalKey> BuildKeys() {
    std::vector<PhysicalKey> keys;
    for (const t740::KeyButton& b : t740::KeyButtonTable)
        keys.push_back(Join(b.button, b.key, b.position, KeyKind::Key, 0));
    // gIndex is 1-based: the first G button gets 1, and SkinKeyOf turns that into FUNC_G1.
    for (int i = 0; i < t740::kGButtonCount; ++i)
        keys.push_back(Join(t740::GButtonTable[i].button, 0, t740::GButtonTable[i].position,
                            KeyKind::GKey, i + 1));
    keys.push_back(Join(t740::kFnButton, 0, t740::kFnPosition, KeyKind::Fn, 0));
    return keys;
}

} // namespace

// Built on the first call and kept for the rest of the run. The language makes this initialisation
// happen once even across threads, and if Join throws, the static stays unbuilt and the next call
// tries again.
const std::vector<PhysicalKey>& Keys() {
    static const std::vector<PhysicalKey> keys = BuildKeys();
    return keys;
}

// G keys are named by their 1-based index and Fn by a fixed name. Every other key is named by its
// code's key row, written as at least three upper-case hex digits: a row of 0x2A gives KEY_02A and
// a row of 0x1F3 gives KEY_1F3.
std::string SkinKeyOf(const PhysicalKey& key) {
    char buffer[16];
    switch (key.kind) {
    case KeyKind::GKey:
        // snprintf never writes past the 16-byte buffer; a gIndex of 9 gives FUNC_G9.
        std::snprintf(buffer, sizeof buffer, "FUNC_G%d", key.gIndex);
        break;
    case KeyKind::Fn:
        return "KEY_FN";
    default:
        std::snprintf(buffer, sizeof buffer, "KEY_%03X", unsigned(t740::KeyRowOfCode(key.code)));
        break;
    }
    return buffer;
}

} // namespace skingen
