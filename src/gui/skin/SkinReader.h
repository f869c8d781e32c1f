// Reading the skin files: where each control of a dialog sits and which
// pictures the dialog is drawn from.
#pragma once

#include "core/util/IniFile.h"
#include "gui/skin/PictureSheet.h"

#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace t740 {

class CPngButton;

// x, y, w, h in the dialog's client area.
struct SkinRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const SkinRect&) const = default;
};

// "%d,%d,%d,%d": the first four signed integers, the rest ignored; numbers
// that cannot be read are 0.
SkinRect ParseSkinRect(std::string_view value);

// The value of `key` in `section`, read as the program always read it: with
// a 260-character buffer and the default "1,1,1,1,x" for a missing key.
SkinRect ReadSkinRect(const IniFile& skin, std::string_view section, std::string_view key);

// A "SCREEN" value (read with a 2047-character limit); empty counts as absent.
std::optional<std::string> ReadScreenValue(const IniFile& skin, std::string_view key);

// Moves the button to its rectangle without repainting and gives it the five
// sheets with (x, y) as the picture place. A button at (1, 1), as every
// missing key is, is disabled.
void PlaceImageButton(CPngButton& button, const IniFile& skin, std::string_view section,
                      std::string_view key, const SheetSet& sheets);
// Moves and sizes any other control, without repainting.
void PlaceControl(QWidget& control, const IniFile& skin, std::string_view section,
                  std::string_view key);
// Moves a control whose size its picture decides, keeping that size; repaints.
void MoveControl(QWidget& control, const IniFile& skin, std::string_view section,
                 std::string_view key);

} // namespace t740
