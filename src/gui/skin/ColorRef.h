// Colours as the model and the files hold them: 24 bits, red in the low
// byte, green in the middle, blue in the high byte.
#pragma once

#include <QColor>
#include <cstdint>

namespace t740 {

using ColorRef = std::uint32_t;

inline QColor FromColorRef(ColorRef c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

inline ColorRef ToColorRef(const QColor& c) {
    return ColorRef(c.red()) | ColorRef(c.green()) << 8 | ColorRef(c.blue()) << 16;
}

} // namespace t740
