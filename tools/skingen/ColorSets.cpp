#include "ColorSets.h"

#include "Keyboard.h"

#include <QColor>
#include <algorithm>
#include <set>

namespace skingen {

namespace {

struct KeyColour {
    QColor colour;
    bool followsBase;
};

std::string Rgb(const QColor& c) {
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," +
           std::to_string(c.blue());
}

// Where a key sits, 0 at the left or top edge of the keyboard, 1 at the other.
double Across(const PhysicalKey& k) {
    return (k.column + 2.5 + k.width / 2) / 25.5;
}
double Down(const PhysicalKey& k) {
    return k.row / 5.0;
}

struct Set {
    const char* name;
    QColor base, brush;
    KeyColour (*colourOf)(const PhysicalKey&, const QColor& base);
};

const Set kSets[] = {
    {"Spectrum", QColor(255, 255, 255), QColor(255, 0, 0),
     [](const PhysicalKey& k, const QColor&) {
         return KeyColour{QColor::fromHsvF(std::min(0.99, Across(k) * 0.85), 1.0, 1.0), false};
     }},
    {"Ember", QColor(255, 100, 0), QColor(255, 200, 0),
     [](const PhysicalKey& k, const QColor&) {
         return KeyColour{QColor::fromHsvF(0.13 * (1.0 - Down(k)), 1.0, 1.0), false};
     }},
    {"Glacier", QColor(0, 120, 255), QColor(0, 230, 255),
     [](const PhysicalKey&, const QColor& base) {
         return KeyColour{base, true};
     }},
    {"Arena", QColor(60, 60, 72), QColor(255, 0, 0),
     [](const PhysicalKey& k, const QColor& base) {
         // Movement keys in red, the number row's first keys in amber, the
         // rest following the dim base colour.
         static const std::set<int> move = {0x011, 0x01E, 0x01F, 0x020, 0x148,
                                            0x14B, 0x14D, 0x150, 0x001};
         static const std::set<int> numbers = {0x002, 0x003, 0x004, 0x005, 0x006};
         if (move.count(k.code)) return KeyColour{QColor(255, 0, 0), false};
         if (numbers.count(k.code) || k.kind == KeyKind::GKey)
             return KeyColour{QColor(255, 140, 0), false};
         return KeyColour{base, true};
     }},
};

} // namespace

std::string ColorSetTemplate() {
    std::string out = "; Colour sets of a profile, as restored to defaults.\n"
                      "[PRESENTMODE]\nmode=0\n[MODENAME]\n";
    for (int i = 0; i < 4; ++i) out += std::to_string(i) + "=" + kSets[i].name + "\n";
    for (int i = 0; i < 4; ++i) {
        const Set& set = kSets[i];
        out += "[Mode" + std::to_string(i) + "]\n";
        out += "tool=0\njcolor=" + Rgb(set.base) + "\ncolor=" + Rgb(set.brush) + "\n";
        for (const PhysicalKey& k : Keys()) {
            if (k.position < 0) continue;
            const KeyColour kc = set.colourOf(k, set.base);
            out += std::to_string(k.position) + "=" + Rgb(kc.colour) + "," +
                   (kc.followsBase ? "1" : "0") + "\n";
        }
    }
    return out;
}

} // namespace skingen
