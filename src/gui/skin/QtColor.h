// The program's colours as Qt draws them.
#pragma once

#include "core/lighting/Color.h"

#include <QColor>

namespace t740 {

inline QColor ToQColor(Color c) {
    return QColor(Red(c), Green(c), Blue(c));
}

inline Color FromQColor(const QColor& c) {
    return MakeColor(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
}

} // namespace t740
