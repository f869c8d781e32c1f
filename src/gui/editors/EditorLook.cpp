/*
 * Shared tools for the editor's parts: a style sheet, text lookup, one font face, and makers that
 * create widgets named after their skin keys. A widget's object name is both the key PlaceNamed
 * looks up and the selector the style sheet matches. Captions shrink to fit their button, so they
 * should be set after placement has given the button its width.
 */
#include "gui/editors/EditorLook.h"

#include "core/text/TextTables.h"
#include "gui/skin/ImageButton.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

namespace t740 {

namespace {

// The caption style of the image buttons.
constexpr Color kCaptionColors[5] = {0xFFFFFF, 0x0082FF, 0x049BFF, 0x7F7F7F, 0xFF6400};
// Both the fonts and the caption measurement use this face, so a measured width matches the drawn
// one.
const QString kFace = QStringLiteral("Arial Unicode MS");

// The caption's size, made smaller where a language's words are too long
// for the button.
int FittingSize(const QString& text, int points, int width) {
    // Steps down one point at a time until the text fits with 8 pixels to spare. Size 6 is
    // returned unmeasured when nothing larger fits. For example, a 60 px button starting at 12
    // points stops at the first size whose text is 52 px or narrower.
    for (; points > 6; --points) {
        QFont f(kFace);
        f.setPointSize(points);
        if (QFontMetrics(f).horizontalAdvance(text) <= width - 8) break;
    }
    return points;
}

std::string SkinKeyOf(const QWidget& w) {
    // The object name set by Named is the skin key, so renaming a widget changes where it is
    // placed.
    return w.objectName().toStdString();
}

} // namespace

// The # selectors depend on Named's object names. combobox-popup: 0 drops the list down, so the
// setMaxVisibleItems calls in ChoicePages take effect.
const char* const kEditorStyle = R"(
QLabel { color: #e4e4e4; background: transparent; }
QLabel#KEY_SETTING { color: #8a9099; }
QComboBox, QLineEdit { color: #e8eaed; background: #0e1013; border: 1px solid #343a42;
  border-radius: 3px; padding: 1px 6px; selection-background-color: #ff8200; }
QComboBox:disabled, QLineEdit:disabled { color: #5c626b; border-color: #262a30; }
QComboBox::drop-down { border: none; width: 18px; }
QComboBox { combobox-popup: 0; }
QComboBox QAbstractItemView { color: #e8eaed; background: #14171b; border: 1px solid #343a42;
  selection-background-color: #ff8200; selection-color: #000000; }
QLineEdit#FUNC_KEY_INPUT { background: transparent; border: none; }
QLineEdit#FUNC_MACRO_CYCLES { background: transparent; border: none; }
QTableView { color: #e8eaed; background: transparent; border: none; gridline-color: #2a2e35;
  selection-background-color: #ff8200; selection-color: #000000; }
QTableView QLineEdit { padding: 0px 2px; border-radius: 0px; }
QHeaderView::section { color: #8a9099; background: #1a1d22; border: none;
  border-right: 1px solid #2a2e35; padding: 3px 6px; }
QCheckBox { background: transparent; }
QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #4a5058; background: #0e1013; }
QCheckBox::indicator:checked { background: #ff8200; border-color: #ff8200; }
QComboBox:focus, QLineEdit:focus, QTableView:focus {
  border: 1px solid #ff8200; }
QLineEdit#FUNC_KEY_INPUT:focus, QLineEdit#FUNC_MACRO_CYCLES:focus { border: 1px solid #ff8200; }
/* The box is orange when ticked: its focus is a light ring. */
QCheckBox::indicator:focus { border: 2px solid #ffd2a0; }
)";

QString EditorText(std::string_view key, int language) {
    // The looked-up text is read as UTF-8.
    return QString::fromStdString(LookupText(key, language));
}

QFont EditorFont(double points) {
    QFont f(kFace);
    f.setPointSizeF(points);
    f.setWeight(QFont::Normal);
    return f;
}

ImageButton* MakeImageButton(QWidget& parent, std::string_view skinKey) {
    auto* b = Named(new ImageButton(&parent), skinKey);
    // Tab reaches the button, but a click does not move the focus to it.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QLabel* MakeLabel(QWidget& parent, std::string_view skinKey, double points) {
    auto* l = Named(new QLabel(&parent), skinKey);
    l->setFont(EditorFont(points));
    return l;
}

QComboBox* MakeCombo(QWidget& parent, std::string_view skinKey) {
    auto* c = Named(new QComboBox(&parent), skinKey);
    c->setFont(EditorFont(12));
    return c;
}

QCheckBox* MakeCheck(QWidget& parent, std::string_view skinKey) {
    auto* c = Named(new QCheckBox(&parent), skinKey);
    // Tab reaches it; a click leaves the focus where keys are captured.
    c->setFocusPolicy(Qt::TabFocus);
    return c;
}

void PlaceNamed(QWidget& control, const IniFile& skin) {
    // Every named control is read from the skin's button section.
    PlaceControl(control, skin, skin::kButtonSection, SkinKeyOf(control));
}

void PlaceNamed(ImageButton& button, const IniFile& skin, const SheetSet& sheets) {
    PlaceImageButton(button, skin, skin::kButtonSection, SkinKeyOf(button), sheets);
}

namespace {

void ShowCaption(ImageButton& button, const QString& text, int size) {
    button.setText(text);
    // The five caption colours are passed in the order the table holds them.
    button.SetCaptionStyle(true, size, kFace, kCaptionColors[0], kCaptionColors[1],
                           kCaptionColors[2], kCaptionColors[3], kCaptionColors[4],
                           ImageButton::kDefaultCaptionFlags);
}

} // namespace

void SetCaption(ImageButton& button, const QString& text, int points) {
    // Fits the caption to the button's current width, so the button must already be placed.
    ShowCaption(button, text, FittingSize(text, points, button.width()));
}

// The smallest of the sizes that fit. For example, 12 points with fitting sizes 12, 10 and 11
// gives all three buttons 10.
void SetCaptionsAlike(std::span<const std::pair<ImageButton*, QString>> captions, int points) {
    int size = points;
    for (const auto& [button, text] : captions)
        size = std::min(size, FittingSize(text, points, button->width()));
    for (const auto& [button, text] : captions) ShowCaption(*button, text, size);
}

} // namespace t740
