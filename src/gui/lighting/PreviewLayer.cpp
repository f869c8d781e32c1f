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
        connect(keys_[i], &ImageButton::frameChanged, this, [this, i] { OnFrameSet(i); });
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

void PreviewLayer::OnFrameSet(size_t key) {
    // A covered frame that stays on changed its colour: most of a tick.
    if (covered_[key] && keys_[key]->FrameOn()) return Repaint(places_[key]);
    OnFrameChanged(key);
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
    MakePieces();
    SetShape(shape);
}

void PreviewLayer::MakePieces() {
    // A row starts at a key's top and takes the keys that start less than
    // this far below it: a row of keys, and the odd key set a little lower.
    // Its keys go in pieces of a few, left to right: the painter walks the
    // mask along each line from the clip's left edge.
    constexpr int kRowRise = 16;
    constexpr size_t kPieceKeys = 8;
    const auto byTop = [this](size_t a, size_t b) { return places_[a].top() < places_[b].top(); };
    const auto byLeft = [this](size_t a, size_t b) {
        return places_[a].left() < places_[b].left();
    };
    std::vector<size_t> order(keys_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), byTop);
    pieces_.clear();
    for (auto row = order.begin(); row != order.end();) {
        const int top = places_[*row].top();
        const auto end = std::find_if(
            row, order.end(), [&](size_t key) { return places_[key].top() >= top + kRowRise; });
        std::stable_sort(row, end, byLeft);
        for (auto key = row; key != end; ++key) {
            if ((key - row) % kPieceKeys == 0) pieces_.push_back({places_[*key], {}});
            pieces_.back().place |= places_[*key];
            pieces_.back().keys.push_back(*key);
        }
        row = end;
    }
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
    for (const Piece& piece : pieces_) {
        if (!dirty.intersects(piece.place)) continue;
        painter.setClipRect(piece.place);
        for (const size_t i : piece.keys) {
            const QRect& place = places_[i];
            if (!covered_[i] || !dirty.intersects(place)) continue;
            // The layer covers only the frames: filling the key's place fills
            // its frame.
            painter.fillRect(place, ToQColor(keys_[i]->FrameColor()));
        }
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
