// The look of the program's own widgets beside the skinned pictures: lists,
// menus, message boxes, file dialogs and the key picker in the skin's dark
// colours, through one palette and a style that draws the tooltips. Menus and
// message boxes take a style sheet each: one for the whole application would
// be matched against every key of the keyboard and kept for each.
#pragma once

class QApplication;
class QMenu;
class QMessageBox;
class QPalette;

namespace t740 {

// The skin's colours as a palette: dark bases, light text, orange selection.
QPalette ProgramPalette();

void ApplyProgramLook(QApplication& app);

void DressMenu(QMenu& menu);
void DressMessageBox(QMessageBox& box);

} // namespace t740
