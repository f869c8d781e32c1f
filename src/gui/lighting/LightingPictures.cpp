/*
 * Loads each lighting picture from the skin folder once into a map keyed by file name, so every
 * control shares the decoded pixmaps; Get gives an empty pixmap for names not in the map.
 */
#include "gui/lighting/LightingPictures.h"

#include "gui/skin/PictureSheet.h"

#include <cstdio>

namespace t740 {

LightingPictures::LightingPictures(const std::filesystem::path& skinFolder) {
    std::vector<std::string> names = {
        "dengup.bmp",    "dengdown.bmp",   "leftup.bmp",   "leftdown.bmp",   "rightup.bmp",
        "rightdown.bmp", "upup.bmp",       "updown.bmp",   "downup.bmp",     "downdown.bmp",
        "julong.bmp",    "julongdown.bmp", "kuosan.bmp",   "kuosandown.bmp", "hong.bmp",
        "hongok.bmp",    "huang.bmp",      "huangok.bmp",  "lv.bmp",         "lvok.bmp",
        "lan.bmp",       "lanok.bmp",      "sjsup.bmp",    "sjsdown.bmp",    "user1up.bmp",
        "user1down.bmp", "user2up.bmp",    "user2down.bmp"};
    // Adds 0.bmp to 5.bmp and 10.bmp to 15.bmp; for example, n = 2 adds "2.bmp" and "12.bmp".
    for (int n = 0; n <= 5; ++n) {
        names.push_back(std::to_string(n) + ".bmp");
        names.push_back(std::to_string(10 + n) + ".bmp");
    }
    for (const std::string& name : names) {
        QPixmap p = LoadSkinPixmap(skinFolder / name);
        // An unreadable picture is reported and still stored as a null pixmap.
        if (p.isNull()) std::fprintf(stderr, "t740lmx: cannot read the picture %s\n", name.c_str());
        pictures_.emplace(name, std::move(p));
    }
}

const QPixmap& LightingPictures::Get(const std::string& name) const {
    const auto it = pictures_.find(name);
    return it == pictures_.end() ? none_ : it->second;
}

} // namespace t740
