#include "gui/lighting/PreviewLayer.h"

#include "gui/skin/ImageButton.h"
#include "gui/skin/QtColor.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <utility>

namespace t740 {

namespace {

// The four bars of a key's frame, as the key draws them: two pixels wide,
// inset by one.
std::array<QRect, 4> FrameBars(QSize size) {
    const int w = size.width(), h = size.height();
    return {QRect(1, 1, w - 2, 2), QRect(1, h - 3, w - 2, 2), QRect(1, 1, 2, h - 2),
            QRect(w - 3, 1, 2, h - 2)};
}

} // namespace

PreviewLayer::PreviewLayer(QWidget& window, std::vector<ImageButton*> keys)
    : QWidget(&window), keys_(std::move(keys)), places_(keys_.size()),
      covered_(keys_.size(), false) {
    setObjectName(QStringLiteral("previewLayer"));
    // Every pixel it covers it paints: nothing under it is drawn for it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window.rect());
    for (size_t i = 0; i < keys_.size(); ++i) {
        connect(keys_[i], &ImageButton::frameChanged, this, [this, i] { OnFrameChanged(i); });
        keys_[i]->installEventFilter(this);
    }
    hide();
    UpdateShape();
}

bool PreviewLayer::Covers(const ImageButton& key) const {
    return key.FrameOn() && key.isVisibleTo(parentWidget());
}

QRegion PreviewLayer::FrameOf(size_t key) const {
    QRegion frame;
    for (const QRect& bar : FrameBars(places_[key].size()))
        frame += bar.translated(places_[key].topLeft());
    return frame;
}

void PreviewLayer::OnFrameChanged(size_t key) {
    const bool covers = Covers(*keys_[key]);
    if (covers == covered_[key]) {
        if (covers) Repaint(places_[key]);
        return;
    }
    covered_[key] = covers;
    SetShape(covers ? shape_ + FrameOf(key) : shape_ - FrameOf(key));
}

void PreviewLayer::Repaint(const QRect& place) {
    // A tick changes a hundred frames: one repaint for them all, as a
    // hundred separate ones cost more than the painting.
    dirty_ |= place;
    if (repaintPosted_) return;
    repaintPosted_ = true;
    QMetaObject::invokeMethod(this, &PreviewLayer::Flush, Qt::QueuedConnection);
}

void PreviewLayer::Flush() {
    repaintPosted_ = false;
    if (!dirty_.isEmpty()) update(std::exchange(dirty_, QRect()));
}

void PreviewLayer::UpdateShape() {
    QRegion shape;
    for (size_t i = 0; i < keys_.size(); ++i) {
        places_[i] = QRect(keys_[i]->mapTo(parentWidget(), QPoint(0, 0)) - pos(), keys_[i]->size());
        covered_[i] = Covers(*keys_[i]);
        if (covered_[i]) shape += FrameOf(i);
    }
    SetShape(shape);
}

void PreviewLayer::SetShape(QRegion shape) {
    if (shape == shape_ && isHidden() == shape.isEmpty()) return;
    shape_ = std::move(shape);
    // An empty mask would show the whole layer.
    if (shape_.isEmpty()) return hide();
    setMask(shape_);
    update(shape_);
    show();
    raise();
}

void PreviewLayer::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect dirty = event->rect();
    for (size_t i = 0; i < keys_.size(); ++i) {
        const QRect& place = places_[i];
        if (!covered_[i] || !dirty.intersects(place)) continue;
        // The layer covers only the frames: filling the key's place fills its
        // frame.
        painter.fillRect(place, ToQColor(keys_[i]->FrameColor()));
    }
}

bool PreviewLayer::eventFilter(QObject* watched, QEvent* event) {
    // A key shown, hidden or moved takes its frame with it.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide: {
        const auto it = std::find(keys_.begin(), keys_.end(), watched);
        if (it != keys_.end()) OnFrameChanged(size_t(it - keys_.begin()));
        break;
    }
    case QEvent::Move:
    case QEvent::Resize:
        UpdateShape();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace t740
