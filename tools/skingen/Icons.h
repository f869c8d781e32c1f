// The program's icons, in the skin's graphite and orange: the keyboard
// (resources 128 and 141, the same picture) and the play symbol (142), drawn
// large on a transparent ground; the tray and the desktop scale them down.
#pragma once

#include <QImage>
#include <string>
#include <utility>
#include <vector>

namespace skingen {

inline constexpr int kIconSize = 256;

std::vector<std::pair<std::string, QImage>> AppIcons();

} // namespace skingen
