#include "ColorSets.h"

#include "Keyboard.h"
#include "core/lighting/ColorSetFile.h"

#include <QColor>
#include <algorithm>
#include <set>

namespace skingen {

namespace {

t740::Color ToColor(const QColor& c) {
    return t740::MakeColor(c.red(), c.green(), c.blue());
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
    // The key's colour, or an invalid colour for a key that follows the base.
    QColor (*colourOf)(const PhysicalKey&);
};

const Set kSets[] = {
    {"Spectrum", QColor(255, 255, 255), QColor(255, 0, 0),
     [](const PhysicalKey& k) { return QColor::fromHsvF(std::min(0.99, Across(k) * 0.85), 1, 1); }},
    {"Ember", QColor(255, 100, 0), QColor(255, 200, 0),
     [](const PhysicalKey& k) { return QColor::fromHsvF(0.13 * (1.0 - Down(k)), 1, 1); }},
    {"Glacier", QColor(0, 120, 255), QColor(0, 230, 255),
     [](const PhysicalKey&) { return QColor(); }},
    {"Arena", QColor(60, 60, 72), QColor(255, 0, 0),
     [](const PhysicalKey& k) {
         // Movement keys in red, the first number keys and the G keys in
         // amber, the rest following the dim base colour.
         static const std::set<int> move = {0x001, 0x011, 0x01E, 0x01F, 0x020,
                                            0x148, 0x14B, 0x14D, 0x150};
         static const std::set<int> amber = {0x002, 0x003, 0x004, 0x005, 0x006};
         if (move.count(k.code)) return QColor(255, 0, 0);
         if (amber.count(k.code) || k.kind == KeyKind::GKey) return QColor(255, 140, 0);
         return QColor();
     }},
};

} // namespace

bool WriteColorSetTemplate(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    t740::ColorSetFile sets(file, t740::IniFile());
    bool ok = sets.SetPresentSet(0);
    for (int i = 0; i < t740::kColorSetCount; ++i) {
        const Set& set = kSets[i];
        ok = ok && sets.SetSetName(i, set.name) &&
             sets.SaveColorSetSettings(i, {0, ToColor(set.base), ToColor(set.brush)});
        for (const PhysicalKey& k : Keys()) {
            if (k.position < 0) continue;
            const QColor c = set.colourOf(k);
            sets.StoreKeyColor(i, k.position, {ToColor(c.isValid() ? c : set.base), !c.isValid()});
        }
    }
    // Data of the program, readable by every user of the build tree; the
    // copies in each user's store stay private.
    namespace fs = std::filesystem;
    return ok && sets.Save() &&
           (fs::permissions(file,
                            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read,
                            ec),
            !ec);
}

} // namespace skingen
