#include "gui/lighting/PictureButton.h"

#include "gui/lighting/LightingPictures.h"
#include "gui/skin/Accessible.h"

#include <QPainter>

namespace t740 {

PictureButton::PictureButton(const LightingPictures& pictures, QWidget* parent)
    : QAbstractButton(parent), pictures_(pictures) {
    // Tab reaches it; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::SetPicture(const std::string& name) {
    if (name == name_) return;
    name_ = name;
    update();
}

QSize PictureButton::sizeHint() const {
    const QPixmap& p = pictures_.Get(name_);
    return p.isNull() ? QSize(16, 16) : p.size();
}

void PictureButton::keyPressEvent(QKeyEvent* event) {
    if (!ClickOnEnter(*this, *event)) QAbstractButton::keyPressEvent(event);
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, pictures_.Get(name_));
    if (hasFocus()) DrawFocusFrame(painter, rect());
}

} // namespace t740
