// The colour set template: four named sets of per-key colours that a
// profile's colour set file takes when its lighting is restored.
#pragma once

#include <string>

namespace skingen {

std::string ColorSetTemplate();

} // namespace skingen
