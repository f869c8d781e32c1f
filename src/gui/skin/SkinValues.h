// The values of the skin files as the program reads them: rectangles and
// the SCREEN section's values. No Qt, so they can be fuzzed on their own.
#pragma once

#include "core/util/IniFile.h"

#include <optional>
#include <string>
#include <string_view>

namespace t740 {

// x, y, w, h in the dialog's client area.
struct SkinRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const SkinRect&) const = default;
};

// "%d,%d,%d,%d": the first four signed integers, the rest ignored; numbers
// that cannot be read are 0.
SkinRect ParseSkinRect(std::string_view value);

// The value of `key` in `section`, read as the program always read it: with
// a 260-character buffer and the default "1,1,1,1,x" for a missing key.
SkinRect ReadSkinRect(const IniFile& skin, std::string_view section, std::string_view key);

// A "SCREEN" value (read with a 2047-character limit); empty counts as absent.
std::optional<std::string> ReadScreenValue(const IniFile& skin, std::string_view key);

} // namespace t740
