/*
 * Puts a skinned dialog's controls at the rectangles their skin keys give, each read through
 * ReadSkinRect.
 */
#include "gui/skin/SkinReader.h"

#include "gui/skin/ImageButton.h"

#include <QWidget>

namespace t740 {

void PlaceImageButton(ImageButton& button, const IniFile& skin, std::string_view section,
                      std::string_view key, const SheetSet& sheets) {
    const SkinRect r = ReadSkinRect(skin, section, key);
    button.setGeometry(r.x, r.y, r.w, r.h);
    button.SetSheets(r.x, r.y, sheets.normal, sheets.hover, sheets.pressed, sheets.disabled,
                     sheets.highlighted, false);
    // A missing key reads as "1,1,1,1", so its button becomes a disabled 1x1 square; a button the
    // skin really places at (1, 1) is disabled too.
    if (r.x == 1 && r.y == 1) button.setEnabled(false);
}

void PlaceControl(QWidget& control, const IniFile& skin, std::string_view section,
                  std::string_view key) {
    const SkinRect r = ReadSkinRect(skin, section, key);
    control.setGeometry(r.x, r.y, r.w, r.h);
}

void MoveControl(QWidget& control, const IniFile& skin, std::string_view section,
                 std::string_view key) {
    const SkinRect r = ReadSkinRect(skin, section, key);
    // Only x and y are used; the skin's width and height are ignored.
    control.move(r.x, r.y);
    control.update();
}

} // namespace t740
