/*
 * A slider of six positions drawn as one picture per position, the picture numbered first_ plus
 * the position. Clicks, drags and keys all go through MoveTo, which clamps to 0-kMaximum and emits
 * moved only when the position really changes. SetPosition changes the thumb without emitting
 * moved, but it still repaints and tells screen readers the new value. AccessibleSlider gives
 * screen readers the position as a value they can read and set, and the first slider built
 * installs the factory that creates it.
 */
#include "gui/lighting/BitmapSlider.h"

#include "gui/lighting/LightingPictures.h"
#include "gui/skin/Accessible.h"

#include <QAccessibleWidget>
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

// What a screen reader says of it: a slider, its name and its position,
// which the reader can also set.
class AccessibleSlider : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleSlider(BitmapSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider) {}

    // Screen readers ask for the value interface by type, and this object is that interface. Any
    // other type is answered by the widget base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString::number(Slider().Position());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return Slider().Position(); }
    // A value set by a screen reader goes through MoveTo, so it is clamped and reported through
    // moved just like a click.
    void setCurrentValue(const QVariant& value) override { Slider().MoveTo(value.toInt()); }
    QVariant maximumValue() const override { return BitmapSlider::kMaximum; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    // widget() is the BitmapSlider given to the constructor, so this cast matches the type the
    // factory built it for.
    BitmapSlider& Slider() const { return *static_cast<BitmapSlider*>(widget()); }
};

namespace {

// Qt calls this for each object that needs an accessible interface. Only objects of this class get
// an AccessibleSlider; every other object gets nullptr from here.
QAccessibleInterface* SliderInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("t740::BitmapSlider") && object && object->isWidgetType())
        return new AccessibleSlider(static_cast<BitmapSlider*>(object));
    return nullptr;
}

} // namespace

BitmapSlider::BitmapSlider(const LightingPictures& pictures, int firstPicture, QWidget* parent)
    : QWidget(parent), pictures_(pictures), first_(firstPicture) {
    // The static is set up once, so only the first slider built installs the factory. The comma
    // operator runs the install and then yields true.
    static const bool factoryInstalled = (QAccessible::installFactory(SliderInterface), true);
    static_cast<void>(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    resize(sizeHint());
}

QSize BitmapSlider::sizeHint() const {
    const QPixmap& p = pictures_.Numbered(first_);
    // Uses the size of the first picture in device-independent pixels, so a 2x picture is not laid
    // out at twice the size. A missing picture gives 138x22.
    return p.isNull() ? QSize(138, 22) : p.deviceIndependentSize().toSize();
}

void BitmapSlider::SetPosition(int position) {
    position = std::clamp(position, 0, kMaximum);
    // When the position is unchanged, nothing is repainted and no accessibility event goes out.
    if (position == position_) return;
    position_ = position;
    update();
    QAccessibleValueChangeEvent changed(this, position_);
    QAccessible::updateAccessibility(&changed);
}

int BitmapSlider::PositionAt(int x) const {
    // The ends lie kMargin in from each side. max(1, ...) keeps the step above zero when the
    // widget is narrower than both margins.
    const double step = double(std::max(1, width() - 2 * kMargin)) / kMaximum;
    // For example, at width 138 the step is 118 / 5 = 23.6, and x = 50 gives 40 / 23.6 = 1.69,
    // which rounds to position 2. Any x left of the margin clamps to 0.
    return std::clamp(int(std::lround((x - kMargin) / step)), 0, kMaximum);
}

void BitmapSlider::MoveTo(int position) {
    position = std::clamp(position, 0, kMaximum);
    // The check comes before SetPosition, because SetPosition would also return early but cannot
    // tell the caller whether anything changed.
    if (position == position_) return;
    SetPosition(position);
    emit moved(position_);
}

void BitmapSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform); // 2x pictures at 1.5
    painter.drawPixmap(0, 0, pictures_.Numbered(PictureNumber()));
    // The frame is drawn after the picture so that it lies on top.
    if (hasFocus()) DrawFocusFrame(painter, rect());
}

void BitmapSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) MoveTo(PositionAt(int(event->position().x())));
}

void BitmapSlider::mouseMoveEvent(QMouseEvent* event) {
    // Move events carry no triggering button, so the held buttons are tested instead, and only a
    // left-button drag moves the thumb.
    if (event->buttons() & Qt::LeftButton) MoveTo(PositionAt(int(event->position().x())));
}

void BitmapSlider::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        // At position 0, position_ - 1 clamps back to 0 in MoveTo, so nothing is emitted.
        return MoveTo(position_ - 1);
    case Qt::Key_Right:
    case Qt::Key_Up:
        return MoveTo(position_ + 1);
    case Qt::Key_Home:
        return MoveTo(0);
    case Qt::Key_End:
        return MoveTo(kMaximum);
    default:
        // Any other key goes to QWidget, which passes it on.
        QWidget::keyPressEvent(event);
    }
}

} // namespace t740
