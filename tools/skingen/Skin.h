// Writes the whole skin: the four skin files, each dialog's background, mask
// and picture sheets, the lighting pictures and the colour set template.
#pragma once

#include "Layout.h"

#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

namespace skingen {

// Every control lies inside its dialog and no two overlap unless the layout
// says they may. Returns the faults found.
std::vector<std::string> CheckLayout(const Dialog& dialog);

// The text of a dialog's skin file.
std::string SkinFileText(const Dialog& dialog, const std::string& background,
                         const std::string& mask);

// Writes everything into `folder`; false with a message on the first failure.
bool WriteSkin(const std::filesystem::path& folder, const QString& version, std::string& error);

} // namespace skingen
