// Any text as a colour set file: every accessor reads it without fault,
// and what a key's entry reads back is what was stored.
#include "core/lighting/ColorSetFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace t740;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ColorSetFile file("/nonexistent/fuzz.userd", IniFile::Parse(text));
    file.PresentSet();
    for (int set = 0; set < kColorSetCount; ++set) {
        file.SetName(set);
        file.Settings(set);
        for (int position = 0; position < 140; position += 7) {
            const KeyColorEntry e = file.KeyEntry(set, position);
            file.StoreKeyColor(set, position, e);
            const KeyColorEntry back = file.KeyEntry(set, position);
            if (back.color != e.color || back.followsBase != e.followsBase) std::abort();
        }
    }
    ParseColorValue(std::string(text));
    return 0;
}
