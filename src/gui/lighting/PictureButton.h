// A picture that takes clicks: the lighting switch, the direction, colour
// choice, multicolour and tool pictures. It shows one of the shared
// pictures and repaints only when that changes. Tab gives it the focus
// frame; Space and Enter click it.
#pragma once

#include <QAbstractButton>
#include <string>

namespace t740 {

class LightingPictures;

class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    PictureButton(const LightingPictures& pictures, QWidget* parent);

    void SetPicture(const std::string& name);
    const std::string& Picture() const { return name_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const LightingPictures& pictures_;
    std::string name_;
};

} // namespace t740
