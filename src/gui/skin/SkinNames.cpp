/*
 * Builds the numbered skin names by formatting a single integer into a printf-style pattern.
 */
#include "gui/skin/SkinNames.h"

#include <cstdio>

namespace t740::skin {

namespace {

std::string Format(const char* format, int value) {
    // Thirty-two characters hold every pattern here with an int's widest decimal form; snprintf
    // truncates rather than writing past the buffer.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

std::string KeyButtonKey(std::uint16_t keyRow) {
    // %03X pads the row to three upper-case hex digits, so row 0x1E gives KEY_01E.
    return Format("KEY_%03X", keyRow);
}
std::string GButtonKey(int n) {
    return Format("FUNC_G%d", n);
}
std::string SliderPicture(int n) {
    return Format("%d.bmp", n);
}
std::string ProgressPicture(int n) {
    return Format("jdt%d.bmp", n);
}
std::string PresetColorPicture(int n) {
    return Format("Color%d.bmp", n);
}
std::string IconPicture(int resource) {
    return Format("icon%d.png", resource);
}

} // namespace t740::skin
