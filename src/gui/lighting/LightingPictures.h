// The lighting controls' pictures, decoded once when the panel is made and
// shared by every control that shows one.
#pragma once

#include <QPixmap>
#include <filesystem>
#include <map>
#include <string>

namespace t740 {

class LightingPictures {
public:
    explicit LightingPictures(const std::filesystem::path& skinFolder);
    // An empty picture for a name that is not a lighting picture or whose
    // file could not be read.
    const QPixmap& Get(const std::string& name) const;
    // "0.bmp" ... "25.bmp".
    const QPixmap& Numbered(int n) const { return Get(std::to_string(n) + ".bmp"); }

private:
    std::map<std::string, QPixmap> pictures_;
    QPixmap none_;
};

} // namespace t740
