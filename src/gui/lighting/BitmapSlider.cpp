#include "gui/lighting/BitmapSlider.h"

#include "gui/lighting/LightingPictures.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace t740 {

namespace {
// The slider pictures put the first and last position 10 pixels in.
constexpr int kMargin = 10;
} // namespace

BitmapSlider::BitmapSlider(const LightingPictures& pictures, int firstPicture, QWidget* parent)
    : QWidget(parent), pictures_(pictures), first_(firstPicture) {
    setFocusPolicy(Qt::ClickFocus);
    resize(sizeHint());
}

QSize BitmapSlider::sizeHint() const {
    const QPixmap& p = pictures_.Numbered(first_);
    return p.isNull() ? QSize(138, 22) : p.deviceIndependentSize().toSize();
}

void BitmapSlider::SetPosition(int position) {
    position = std::clamp(position, 0, kMaximum);
    if (position == position_) return;
    position_ = position;
    update();
}

int BitmapSlider::PositionAt(int x) const {
    const double step = double(std::max(1, width() - 2 * kMargin)) / kMaximum;
    return std::clamp(int(std::lround((x - kMargin) / step)), 0, kMaximum);
}

void BitmapSlider::MoveTo(int position) {
    position = std::clamp(position, 0, kMaximum);
    if (position == position_) return;
    SetPosition(position);
    emit moved(position_);
}

void BitmapSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform); // 2x pictures at 1.5
    painter.drawPixmap(0, 0, pictures_.Numbered(PictureNumber()));
}

void BitmapSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) MoveTo(PositionAt(int(event->position().x())));
}

void BitmapSlider::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) MoveTo(PositionAt(int(event->position().x())));
}

void BitmapSlider::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        return MoveTo(position_ - 1);
    case Qt::Key_Right:
    case Qt::Key_Up:
        return MoveTo(position_ + 1);
    case Qt::Key_Home:
        return MoveTo(0);
    case Qt::Key_End:
        return MoveTo(kMaximum);
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace t740
