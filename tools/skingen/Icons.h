// The program's icons, in the skin's graphite and orange: the keyboard
// (resources 128 and 141, the same picture) and the play symbol (142), drawn
// large on a transparent ground; the tray and the desktop scale them down.
#pragma once

#include <QImage>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace skingen {

inline constexpr int kIconSize = 256;

std::vector<std::pair<std::string, QImage>> AppIcons();

// The desktop's icon in an icon theme folder (hicolor): drawn at every size
// a desktop asks for, not scaled down, and once as SVG for any other size.
inline constexpr int kThemeIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
bool WriteThemeIcons(const std::filesystem::path& theme, const std::string& name,
                     std::string& error);

} // namespace skingen
