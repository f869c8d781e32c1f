// How the lighting panel and its pieces make their controls: each is a child
// of the main window, named by its skin key (the name tests and the window
// find it by) and placed where the skin puts it.
#pragma once

#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

class QLabel;

namespace t740 {

class ColorButton;
class IniFile;
class LightingPictures;
class PictureButton;

class PanelControls {
public:
    PanelControls(QWidget& window, const IniFile& skin, const LightingPictures& pictures);

    // Controls whose size their picture decides keep it.
    template <class W> W* Place(std::string_view key, W* control, bool keepSize = false) {
        Place(*static_cast<QWidget*>(control), key, keepSize);
        return control;
    }
    QLabel* Label(std::string_view key);
    PictureButton* Picture(std::string_view key, const std::string& picture);
    // A colour button with the palette's "other" choice.
    ColorButton* Color(std::string_view key);
    // Moves a control to another place of the skin, keeping its name.
    void Move(QWidget& control, std::string_view key) const;

    QWidget& Window() const { return window_; }
    // Every control placed, in the order made: Tab's order.
    const std::vector<QWidget*>& Placed() const { return placed_; }
    const LightingPictures& Pictures() const { return pictures_; }

private:
    void Place(QWidget& control, std::string_view key, bool keepSize);

    QWidget& window_;
    const IniFile& skin_;
    const LightingPictures& pictures_;
    std::vector<QWidget*> placed_;
};

} // namespace t740
