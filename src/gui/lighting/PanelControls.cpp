/*
 * Makes the lighting controls as children of the main window. Each gets its skin key as object
 * name, a position from the skin's button section, and a place in placed_, whose order is the Tab
 * order the panel reports.
 */
#include "gui/lighting/PanelControls.h"

#include "gui/lighting/PictureButton.h"
#include "gui/skin/ColorButton.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QLabel>

namespace t740 {

namespace {
constexpr const char* kLabelStyle = "color: #e4e4e4; background: transparent; font-size: 8pt;";
} // namespace

PanelControls::PanelControls(QWidget& window, const IniFile& skin, const LightingPictures& pictures)
    : window_(window), skin_(skin), pictures_(pictures) {}

void PanelControls::Place(QWidget& control, std::string_view key, bool keepSize) {
    control.setObjectName(QString::fromUtf8(key.data(), qsizetype(key.size())));
    placed_.push_back(&control);
    // With keepSize the control keeps its sizeHint and takes only its position from the skin;
    // otherwise PlaceControl places it from the skin entry.
    if (keepSize) {
        control.resize(control.sizeHint());
        Move(control, key);
    } else {
        PlaceControl(control, skin_, skin::kButtonSection, key);
    }
}

void PanelControls::Move(QWidget& control, std::string_view key) const {
    MoveControl(control, skin_, skin::kButtonSection, key);
}

QLabel* PanelControls::Label(std::string_view key) {
    auto* label = Place(key, new QLabel(&window_));
    label->setStyleSheet(kLabelStyle);
    return label;
}

PictureButton* PanelControls::Picture(std::string_view key, const std::string& picture) {
    auto* button = new PictureButton(pictures_, &window_);
    // The picture is set before Place, so sizeHint already reflects it when the size is kept.
    button->SetPicture(picture);
    return Place(key, button, true);
}

ColorButton* PanelControls::Color(std::string_view key) {
    auto* button = Place(key, new ColorButton(&window_));
    button->EnableOtherButton(QStringLiteral("other"));
    button->SetColumnsNumber(10);
    return button;
}

} // namespace t740
