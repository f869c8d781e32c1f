// Reading the skin files: where each control of a dialog sits and which
// pictures the dialog is drawn from.
#pragma once

#include "gui/skin/PictureSheet.h"
#include "gui/skin/SkinValues.h"

#include <QString>
#include <string_view>

class QWidget;

namespace t740 {

class ImageButton;

// A control is named after its skin key: tests and style sheets find it so.
inline QString SkinKeyName(std::string_view key) {
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

// Moves the button to its rectangle without repainting and gives it the five
// sheets with (x, y) as the picture place. A button at (1, 1), as every
// missing key is, is disabled.
void PlaceImageButton(ImageButton& button, const IniFile& skin, std::string_view section,
                      std::string_view key, const SheetSet& sheets);
// Moves and sizes any other control, without repainting.
void PlaceControl(QWidget& control, const IniFile& skin, std::string_view section,
                  std::string_view key);
// Moves a control whose size its picture decides, keeping that size; repaints.
void MoveControl(QWidget& control, const IniFile& skin, std::string_view section,
                 std::string_view key);

} // namespace t740
