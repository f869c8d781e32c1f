// Skin pictures read by the format their names give. A reader left to find
// the format asks every image plugin whether it knows the file, which loads
// them all with their libraries, and they stay for the program's life.
#pragma once

#include <QImage>
#include <QSize>
#include <filesystem>

namespace t740 {

// A picture whose contents are of another format than its name says is
// still read; a missing one gives a null image.
QImage ReadPicture(const std::filesystem::path& file);
// The picture's size without decoding it; an empty size when unreadable.
QSize PictureSize(const std::filesystem::path& file);

} // namespace t740
