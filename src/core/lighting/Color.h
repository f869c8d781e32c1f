// The one colour type of the program: 24 bits, red in the low byte, then
// green, then blue, as the keyboard, the model and the files hold colours.
#pragma once

#include <cstdint>

namespace t740 {

using Color = uint32_t;
inline constexpr Color MakeColor(uint8_t r, uint8_t g, uint8_t b) {
    return Color(r) | (Color(g) << 8) | (Color(b) << 16);
}
inline constexpr uint8_t Red(Color c) {
    return uint8_t(c & 0xFF);
}
inline constexpr uint8_t Green(Color c) {
    return uint8_t((c >> 8) & 0xFF);
}
inline constexpr uint8_t Blue(Color c) {
    return uint8_t((c >> 16) & 0xFF);
}

} // namespace t740
