// The image buttons of a skinned dialog: each is named after its skin key,
// takes the focus from Tab only and runs one command when clicked.
#pragma once

#include "gui/skin/PictureSheet.h"

#include <functional>
#include <string_view>
#include <vector>

class QWidget;

namespace t740 {

class SkinnedDialog;
class ImageButton;

class DialogButtons {
public:
    ImageButton* Add(QWidget& parent, std::string_view skinKey, std::function<void()> command);
    // Places each button from the dialog's skin and gives it the sheets.
    void Place(const SkinnedDialog& dialog, const SheetSet& sheets) const;
    void SetEnabled(bool enabled) const;

private:
    std::vector<ImageButton*> buttons_;
};

// Puts a dialog in the middle of its visible parent, else of the screen:
// a skinned dialog has no frame the window manager would place by.
void CentreDialog(QWidget& dialog);

// A sheet of the dialog's skin; a picture that cannot be loaded ends the
// program, as a missing skin always does.
SheetRef LoadSheetOrExit(const SkinnedDialog& dialog, std::string_view fileName);

} // namespace t740
