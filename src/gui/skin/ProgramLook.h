// The look of the program's own widgets beside the skinned pictures: lists,
// menus, message boxes, file dialogs and the key picker in the skin's dark
// colours, through one palette and one style sheet for the application.
#pragma once

class QApplication;
class QPalette;

namespace t740 {

// The skin's colours as a palette: dark bases, light text, orange selection.
QPalette ProgramPalette();

void ApplyProgramLook(QApplication& app);

} // namespace t740
