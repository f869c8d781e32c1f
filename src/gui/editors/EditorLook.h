// What the parts of the assignment editor share: their texts, their look,
// and widgets named after the skin key that places them.
#pragma once

#include "core/text/TextKeys.h"
#include "gui/skin/PictureSheet.h"
#include "gui/skin/SkinReader.h"

#include <QFont>
#include <QString>
#include <QWidget>
#include <span>
#include <string_view>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;

namespace t740 {

class IniFile;
class ImageButton;

// Spelt as the language files spell it.
inline constexpr std::string_view kCancelCaption = kEditorCancelKey;

// The dialog's style sheet; it reaches every widget of the editor.
extern const char* const kEditorStyle;

QString EditorText(std::string_view key, int language);
QFont EditorFont(double points);

// Names a widget of the editor after its skin key.
template <typename W> W* Named(W* widget, std::string_view skinKey) {
    widget->setObjectName(SkinKeyName(skinKey));
    return widget;
}
// An image button: it takes no focus, so that keys reach the dialog.
ImageButton* MakeImageButton(QWidget& parent, std::string_view skinKey);
QLabel* MakeLabel(QWidget& parent, std::string_view skinKey, double points = 10.8);
QComboBox* MakeCombo(QWidget& parent, std::string_view skinKey);
// A check box takes no focus either.
QCheckBox* MakeCheck(QWidget& parent, std::string_view skinKey);
// Places a widget from the skin under its name; a button gets the sheets.
void PlaceNamed(QWidget& control, const IniFile& skin);
void PlaceNamed(ImageButton& button, const IniFile& skin, const SheetSet& sheets);

// The caption in the editor's style, made smaller where a language's words
// are too long for the button.
void SetCaption(ImageButton& button, const QString& text, int points);
// Captions of a row of buttons alike in size: the largest that fits them all.
void SetCaptionsAlike(std::span<const std::pair<ImageButton*, QString>> captions, int points);

} // namespace t740
