// Any text as a skin file: every key read as a rectangle and as a SCREEN
// value keeps to the read limits, and a rectangle written out as the skin
// generator writes it reads back the same.
#include "gui/skin/SkinValues.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace t740;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const IniFile skin =
        IniFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& section : skin.Sections()) {
        for (const auto& key : skin.Keys(section)) {
            const SkinRect r = ReadSkinRect(skin, section, key);
            const std::string text = std::to_string(r.x) + "," + std::to_string(r.y) + "," +
                                     std::to_string(r.w) + "," + std::to_string(r.h);
            if (ParseSkinRect(text) != r) std::abort();
            const auto screen = ReadScreenValue(skin, key);
            if (screen && (screen->empty() || screen->size() > 2046)) std::abort();
        }
    }
    return 0;
}
