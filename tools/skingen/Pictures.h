// The lighting controls' pictures: switch, direction arrows, colour choice,
// multicolour, tools, slider positions, progress frames and preset colours.
// They sit on the lighting panel's flat face, so they are drawn on it.
#pragma once

#include <QImage>
#include <string>
#include <utility>
#include <vector>

namespace skingen {

// At `scale` device pixels to each of the picture's pixels.
std::vector<std::pair<std::string, QImage>> LightingPictures(int scale);

} // namespace skingen
