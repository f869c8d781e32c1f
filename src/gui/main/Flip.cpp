#include "gui/main/Flip.h"

#include <climits>
#include <cstdlib>

namespace t740 {

int ReadFlip(const SettingsKey& profiles) {
    // Written as text; a number stored as a DWORD by hand reads as well.
    if (const auto dword = profiles.ReadDword(kFlipName)) return *dword != 0;
    const auto text = profiles.ReadString(kFlipName);
    if (!text) return 0;
    const long value = std::strtol(text->c_str(), nullptr, 10);
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}

int WriteFlip(const SettingsKey& profiles, int value) {
    const int stored = value == 0 || value == 1 ? value : 0;
    profiles.WriteString(kFlipName, std::to_string(stored));
    return stored;
}

int ToggleFlip(const SettingsKey& profiles) {
    return WriteFlip(profiles, ReadFlip(profiles) == 0 ? 1 : 0);
}

} // namespace t740
