// The Flip setting: whether the keyboard's top row is shown with F1-F4 (0)
// or with the keys D1-D6 in their place (anything else). Kept as decimal
// text under "Flip" in the application's "PROFILES" settings.
#pragma once

#include "core/util/Settings.h"

namespace t740 {

inline constexpr std::string_view kFlipSection = "PROFILES";
inline constexpr std::string_view kFlipName = "Flip";

// The stored number; 0 when missing or not a number.
int ReadFlip(const SettingsKey& profiles);
// Stores value when it is 0 or 1, else 0; returns what was stored.
int WriteFlip(const SettingsKey& profiles, int value);
// What a click on a flip button stores: 1 when the stored value is 0, else 0.
int ToggleFlip(const SettingsKey& profiles);

} // namespace t740
