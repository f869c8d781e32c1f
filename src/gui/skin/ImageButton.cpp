/*
 * Paints a button from picture sheets chosen by its state, adding an optional outline, caption,
 * paint callback and focus frame, and shows its tooltip on its own timer. The setters store sheets
 * and styles and then repaint. ChosenSheet picks a sheet by priority: enabled state first, then
 * alternate, down, hover and highlighted. paintEvent draws that sheet and takes the caption colour
 * from the same choice. StartHover and EndHover keep the hover state from enter, leave and move
 * events, and the tip timer runs only while the button is hovered with an active, non-empty tip.
 */
#include "gui/skin/ImageButton.h"

#include "gui/skin/Accessible.h"

#include <QEnterEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace t740 {

namespace {

constexpr int kRotatedWeight = 956;

int SheetIndex(ImageButton::Sheet s) {
    return static_cast<int>(s);
}

// Maps the kDt flags onto Qt flags. Right wins over centre, and left is used when neither is set.
// Without kDtSingleLine the text is always aligned to the top.
int AlignmentOf(unsigned flags) {
    int align = 0;
    if (flags & ImageButton::kDtRight)
        align |= Qt::AlignRight;
    else if (flags & ImageButton::kDtCenter)
        align |= Qt::AlignHCenter;
    else
        align |= Qt::AlignLeft;
    // Vertical placement only applies to a single line, as with DrawText.
    if ((flags & ImageButton::kDtSingleLine) && (flags & ImageButton::kDtBottom))
        align |= Qt::AlignBottom;
    else if ((flags & ImageButton::kDtSingleLine) && (flags & ImageButton::kDtVCenter))
        align |= Qt::AlignVCenter;
    else
        align |= Qt::AlignTop;
    if (flags & ImageButton::kDtSingleLine) align |= Qt::TextSingleLine;
    if (flags & ImageButton::kDtWordBreak) align |= Qt::TextWordWrap;
    // The mnemonic underline is shown unless kDtNoPrefix is set.
    if (!(flags & ImageButton::kDtNoPrefix)) align |= Qt::TextShowMnemonic;
    return align;
}

} // namespace

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent) {
    setMouseTracking(true);
    tooltipTimer_.setSingleShot(true);
    tooltipTimer_.setInterval(kTooltipDelayMs);
    connect(&tooltipTimer_, &QTimer::timeout, this, [this] {
        // The conditions are checked again because the hover or the tip may have changed during
        // the delay.
        if (hover_ && tooltipActive_ && !tooltip_.isEmpty())
            QToolTip::showText(TipPosition(), tooltip_, this, rect());
    });
}

ImageButton::~ImageButton() = default;

void ImageButton::SetSheets(int x, int y, SheetRef normal, SheetRef hover, SheetRef pressed,
                            SheetRef disabled, SheetRef highlighted, bool redraw) {
    offset_ = QPoint(x, y);
    SetSheetList(std::move(normal), std::move(hover), std::move(pressed), std::move(disabled),
                 std::move(highlighted), redraw);
}

void ImageButton::SetSheetList(SheetRef normal, SheetRef hover, SheetRef pressed, SheetRef disabled,
                               SheetRef highlighted, bool redraw) {
    sheets_[SheetIndex(Sheet::Normal)] = std::move(normal);
    sheets_[SheetIndex(Sheet::Hover)] = std::move(hover);
    sheets_[SheetIndex(Sheet::Pressed)] = std::move(pressed);
    sheets_[SheetIndex(Sheet::Disabled)] = std::move(disabled);
    sheets_[SheetIndex(Sheet::Highlighted)] = std::move(highlighted);
    // The pressed state is the button's own down state, which a change of
    // pictures must not cancel in the middle of a click.
    hover_ = tracking_ = false;
    Redraw(redraw);
}

void ImageButton::SetSheets(const SheetSet& s, bool redraw) {
    SetSheetList(s.normal, s.hover, s.pressed, s.disabled, s.highlighted, redraw);
}

void ImageButton::SetAlternate(SheetRef a, SheetRef b, bool on, int selector, bool redraw) {
    // While alternateOn_ is set, these two sheets stand in for every state except disabled. A
    // nonzero selector picks B.
    sheets_[SheetIndex(Sheet::AlternateA)] = std::move(a);
    sheets_[SheetIndex(Sheet::AlternateB)] = std::move(b);
    alternateOn_ = on;
    alternateSelector_ = selector;
    hover_ = tracking_ = false;
    Redraw(redraw);
}

void ImageButton::SetHighlighted(bool on, bool redraw) {
    highlighted_ = on;
    Redraw(redraw);
}

void ImageButton::SetCaptionStyle(bool drawn, int pointSize, const QString& face, Color normal,
                                  Color hover, Color pressed, Color disabled, Color highlighted,
                                  unsigned flags) {
    captionDrawn_ = drawn;
    captionPointSize_ = pointSize;
    captionFace_ = face;
    captionColors_[0] = normal;
    captionColors_[1] = hover;
    captionColors_[2] = pressed;
    captionColors_[3] = disabled;
    captionColors_[4] = highlighted;
    captionFlags_ = flags;
    // Dropping the cached font makes CaptionFont build it again from the new face and size.
    styleFont_.reset();
    update();
}

void ImageButton::SetCaptionFont(const QFont& font) {
    captionFont_ = font;
    update();
}

void ImageButton::SetCaptionMargins(const QMargins& margins) {
    captionMargins_ = margins;
    update();
}

QFont ImageButton::CaptionFont() const {
    // A font set through SetCaptionFont overrides the face, size and weight given by the style.
    if (captionFont_) return *captionFont_;
    // Made once for its style: a font resolved at every paint costs more
    // than the rest of the paint.
    if (!styleFont_) {
        QFont font(captionFace_);
        font.setStyleHint(QFont::SansSerif);
        // Kept at least 1, as QFont takes only positive point sizes.
        font.setPointSize(std::max(1, captionPointSize_));
        font.setWeight(rotated_ ? static_cast<QFont::Weight>(kRotatedWeight) : QFont::Normal);
        styleFont_ = font;
    }
    return *styleFont_;
}

void ImageButton::SetCaptionAngle(int escapement, bool rotated) {
    escapement_ = escapement;
    rotated_ = rotated;
    styleFont_.reset();
    update();
}

void ImageButton::SetFrame(Color colour, int number, bool on, bool redraw) {
    // A change counts only when the frame is switched on or off, or recoloured while on. A new
    // number alone neither repaints nor signals. While on, the number is capped at 100.
    const bool changed = on != frameOn_ || (on && colour != frameColor_);
    frameColor_ = colour;
    frameNumber_ = on ? std::min(number, 100) : number;
    frameOn_ = on;
    if (!changed) return;
    if (redraw) update();
    emit frameChanged();
}

void ImageButton::SetTooltip(const QString& text, bool activate) {
    // Empty text is ignored, and the previous tip and its active flag are kept.
    if (text.isEmpty()) return;
    tooltip_ = text;
    tooltipActive_ = activate;
    if (!activate) {
        tooltipTimer_.stop();
        if (QToolTip::isVisible() && hover_) QToolTip::hideText();
    } else if (hover_ && QToolTip::isVisible()) {
        QToolTip::showText(TipPosition(), tooltip_, this, rect());
    }
}

void ImageButton::SetPaintCallback(PaintCallback callback) {
    paintCallback_ = std::move(callback);
    update();
}

// The order decides which sheet wins. For example, an enabled button with alternate on and
// selector 0 shows AlternateA even while pressed or hovered.
ImageButton::Sheet ImageButton::ChosenSheet() const {
    if (!isEnabled()) return Sheet::Disabled;
    if (alternateOn_) return alternateSelector_ ? Sheet::AlternateB : Sheet::AlternateA;
    if (isDown()) return Sheet::Pressed;
    if (hover_) return Sheet::Hover;
    if (highlighted_) return Sheet::Highlighted;
    return Sheet::Normal;
}

const SheetRef& ImageButton::SheetOf(Sheet which) const {
    return sheets_[SheetIndex(which)];
}

// AlternateA, AlternateB and Normal all use the normal caption colour.
Color ImageButton::CaptionColor(Sheet sheet) const {
    switch (sheet) {
    case Sheet::Hover:
        return captionColors_[1];
    case Sheet::Pressed:
        return captionColors_[2];
    case Sheet::Disabled:
        return captionColors_[3];
    case Sheet::Highlighted:
        return captionColors_[4];
    default:
        return captionColors_[0];
    }
}

void ImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Sheet chosen = ChosenSheet();
    if (const SheetRef& sheet = SheetOf(chosen))
        sheet->Draw(painter, QRect(offset_.x() - 1, offset_.y() - 1, width(), height()));
    if (frameOn_) {
        // The outline goes over the button's picture, which stays visible
        // inside it.
        const QColor c = ToQColor(frameColor_);
        const int w = width(), h = height();
        // Four 2-pixel bars inset 1 pixel. For a 60 by 24 button: top rows 1 and 2, bottom rows 21
        // and 22, left columns 1 and 2, right columns 57 and 58.
        painter.fillRect(1, 1, w - 2, 2, c);
        painter.fillRect(1, h - 3, w - 2, 2, c);
        painter.fillRect(1, 1, 2, h - 2, c);
        painter.fillRect(w - 3, 1, 2, h - 2, c);
    }
    if (captionDrawn_ && !text().isEmpty()) DrawCaption(painter, CaptionColor(chosen));
    // The callback's flag is true only for the plain look: no frame and the normal sheet.
    if (paintCallback_) paintCallback_(*this, painter, !frameOn_ && chosen == Sheet::Normal);
    if (hasFocus()) DrawFocusFrame(painter, rect());
}

void ImageButton::DrawCaption(QPainter& painter, Color colour) const {
    painter.save();
    painter.setFont(CaptionFont());
    painter.setPen(ToQColor(colour));
    const int align = AlignmentOf(captionFlags_);
    // The escapement is in tenths of a degree. For example, 900 gives rotate(-90): a quarter turn
    // counter-clockwise.
    const qreal angle = -escapement_ / 10.0; // escapement turns counter-clockwise
    if (escapement_ == 0) {
        painter.drawText(CaptionRect(), align, text());
    } else if (rotated_) {
        // Centred on the button along the rotated axes.
        const qreal side = 2.0 * std::max(width(), height());
        painter.translate(QRectF(rect()).center());
        painter.rotate(angle);
        painter.drawText(QRectF(-side / 2, -side / 2, side, side),
                         (align & ~Qt::AlignHorizontal_Mask & ~Qt::AlignVertical_Mask) |
                             Qt::AlignCenter,
                         text());
    } else {
        // A turned font without centring turns about the start of the text.
        const QRect bound = painter.boundingRect(rect(), align, text());
        painter.translate(bound.topLeft());
        painter.rotate(angle);
        painter.drawText(QRect(QPoint(0, 0), bound.size()), align, text());
    }
    painter.restore();
}

bool ImageButton::event(QEvent* event) {
    // The tip is shown by the button's own timer, with its own delay.
    if (event->type() == QEvent::ToolTip) return true;
    return QAbstractButton::event(event);
}

QPoint ImageButton::TipPosition() const {
    // From the pointer's last event over the button: on Wayland the cursor's
    // global position is not known, and QCursor::pos() is the window's corner.
    return mapToGlobal(pointer_);
}

void ImageButton::enterEvent(QEnterEvent* event) {
    pointer_ = event->position().toPoint();
    StartHover();
    QAbstractButton::enterEvent(event);
}

void ImageButton::leaveEvent(QEvent* event) {
    EndHover();
    QAbstractButton::leaveEvent(event);
}

void ImageButton::mouseMoveEvent(QMouseEvent* event) {
    // A change of sheets clears the hover; the next move over the button
    // brings it back.
    pointer_ = event->position().toPoint();
    if (!tracking_) StartHover();
    QAbstractButton::mouseMoveEvent(event);
}

void ImageButton::keyPressEvent(QKeyEvent* event) {
    if (!ClickOnEnter(*this, *event)) QAbstractButton::keyPressEvent(event);
}

void ImageButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press like the first, so a
    // double click gives two clicks.
    mousePressEvent(event);
}

void ImageButton::StartHover() {
    // A disabled button gets no hover look and no tip.
    if (!isEnabled()) return;
    tracking_ = true;
    if (!hover_) {
        hover_ = true;
        update();
    }
    // start() restarts the delay if the timer is already running.
    if (tooltipActive_ && !tooltip_.isEmpty()) tooltipTimer_.start();
}

void ImageButton::EndHover() {
    tooltipTimer_.stop();
    // The tip is hidden only if this button was the one hovered.
    if (hover_ && QToolTip::isVisible()) QToolTip::hideText();
    tracking_ = false;
    if (hover_) {
        hover_ = false;
        update();
    }
}

void ImageButton::Redraw(bool redraw) {
    if (redraw) update();
}

} // namespace t740
