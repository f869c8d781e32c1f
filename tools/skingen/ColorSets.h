// The colour set template: four named sets of per-key colours that a
// profile's colour set file takes when its lighting is restored.
#pragma once

#include <filesystem>

namespace skingen {

// Written through the program's own colour set file, so it reads back as
// the program expects.
bool WriteColorSetTemplate(const std::filesystem::path& file);

} // namespace skingen
