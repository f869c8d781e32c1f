/*
 * Draws the colour button and its popup, and carries the user's choice back to the button. The
 * button keeps at most one popup, which OpenPopup builds afresh from the button's palette, column
 * count and optional rows. As a friend, the popup reads those fields at every layout and paint. A
 * click in the popup calls Choose or ChooseOther on the button; these close the popup and emit
 * ColorChosen. Closing deletes the popup, and the button's QPointer then reads null.
 */
#include "gui/skin/ColorButton.h"

#include "gui/skin/Accessible.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace t740 {

namespace {

// Layout units in pixels: the side of a cell, the gap between cells, the popup's padding, and the
// height of the automatic and other rows.
constexpr int kCell = 18;
constexpr int kGap = 3;
constexpr int kPad = 8;
constexpr int kRowHeight = 24;

const QColor kPopupFace(0x1c, 0x1f, 0x24);
const QColor kPopupEdge(0x3a, 0x3f, 0x47);
const QColor kPopupText(0xe4, 0xe4, 0xe4);
const QColor kPopupHot(0xff, 0x82, 0x00);

// Ten hues in full, light and deep shades, then a grey ramp: the colours an
// RGB keyboard shows well.
std::vector<Color> DefaultPalette() {
    std::vector<Color> colours;
    // Hues are in degrees, as QColor::fromHsv takes them. There are three passes over the ten
    // hues: full, pale (saturation 130) and deep (value 150). That makes 30 colours, and the grey
    // ramp adds 10 more.
    const int hues[10] = {0, 20, 40, 60, 120, 170, 200, 230, 270, 310};
    for (const auto& [s, v] : {std::pair{255, 255}, {130, 255}, {255, 150}})
        for (int h : hues) colours.push_back(FromQColor(QColor::fromHsv(h, s, v)));
    for (int i = 0; i < 10; ++i) {
        // Integer steps from black to white: i = 1 gives 28, and i = 9 gives 9 * 255 / 9 = 255.
        const int g = i * 255 / 9;
        colours.push_back(FromQColor(QColor(g, g, g)));
    }
    return colours;
}

} // namespace

ColorButton::ColorButton(QWidget* parent) : QAbstractButton(parent), palette_(DefaultPalette()) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

ColorButton::~ColorButton() {
    // When the popup has already closed and deleted itself, the QPointer is null and this delete
    // does nothing.
    delete popup_;
}

void ColorButton::SetColor(Color colour) {
    colour_ = colour;
    update();
}

void ColorButton::EnableAutomaticButton(const QString& label, Color automatic, bool enable) {
    automaticLabel_ = label;
    automatic_ = automatic;
    automaticEnabled_ = enable;
    update();
}

void ColorButton::EnableOtherButton(const QString& label, bool enable) {
    otherLabel_ = label;
    otherEnabled_ = enable;
}

void ColorButton::SetColumnsNumber(int columns) {
    // At least one column, so Rows and CellRect never divide by zero.
    columns_ = std::max(1, columns);
}

void ColorButton::SetPaletteColors(std::vector<Color> colours) {
    palette_ = std::move(colours);
}

QSize ColorButton::sizeHint() const {
    return QSize(60, 24);
}

void ColorButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width(), h = height();
    const int middleX = w / 2, middleY = h / 2;
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(0, 0, w - 1, h - 1);
    // A disabled button shows no swatch, only the box and its arrow. For a 60-pixel button the
    // swatch spans x 1 to 34, and the box, painted after it, spans x 33 to 58.
    if (isEnabled())
        painter.fillRect(QRect(1, 1, middleX + 5 - 1, h - 2), ToQColor(EffectiveColor()));
    painter.fillRect(QRect(middleX + 3, 1, w - 1 - (middleX + 3), h - 2), ToQColor(kBoxColor));
    // For a 60 by 24 button, the points are (49,10), (55,10) and (52,13): a downward arrow 6
    // pixels wide near the right edge.
    const QPoint triangle[3] = {{w - 11, middleY - 2}, {w - 5, middleY - 2}, {w - 8, middleY + 1}};
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPolygon(triangle, 3);
    if (hasFocus()) DrawFocusFrame(painter, rect()); // the skin's, as on every control
}

void ColorButton::mousePressEvent(QMouseEvent* event) {
    QAbstractButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        // The base press marks the button down. Clearing that means no click follows on release,
        // and the popup opens in its place.
        setDown(false);
        OpenPopup();
    }
}

void ColorButton::keyPressEvent(QKeyEvent* event) {
    // Space and Down open the popup instead of the base class's press and click on Space. All
    // other keys go to the base class.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Down) {
        OpenPopup();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ColorButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    QAbstractButton::enterEvent(event);
}

void ColorButton::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ColorButton::focusOutEvent(QFocusEvent* event) {
    // Losing the focus ends any press for good and shows it at once.
    if (mouseGrabber() == this) releaseMouse();
    setDown(false);
    hover_ = false;
    QAbstractButton::focusOutEvent(event);
    repaint();
}

void ColorButton::OpenPopup() {
    if (!isEnabled()) return;
    // Any open popup is replaced, so the new one reflects the current palette, columns and rows.
    delete popup_;
    popup_ = new ColorPopup(*this);
    QPoint place = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        // Keeps the popup's right edge inside the screen's available area. If there is no room
        // below, the popup sits above the button. For example, with a button top at 1000, height
        // 24, popup height 200 and area bottom 1040: 1024 + 200 > 1040, so y becomes 800.
        place.setX(std::clamp(place.x(), area.left(), area.right() - popup_->width()));
        if (place.y() + popup_->height() > area.bottom())
            place.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
    }
    popup_->move(place);
    popup_->show();
    update();
}

void ColorButton::Choose(Color colour) {
    // The guard matters because ChooseOther closes the popup before calling here.
    if (popup_) popup_->close();
    SetColor(colour);
    emit ColorChosen();
}

void ColorButton::ChooseOther() {
    if (popup_) popup_->close();
    // A modal dialog that starts from the effective colour. If it is cancelled, the colour is
    // invalid, so nothing changes and no signal is sent.
    const QColor chosen = QColorDialog::getColor(ToQColor(EffectiveColor()), window(), otherLabel_);
    if (chosen.isValid()) Choose(FromQColor(chosen));
}

ColorPopup::ColorPopup(ColorButton& owner) : QWidget(&owner, Qt::Popup), owner_(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    const int columns = owner_.columns_;
    // With 10 columns the width is 16 + 180 + 27 = 223. With 40 colours, no automatic row and an
    // other row, the height is 8 + 4 * 21 - 3 + 8 + 27 = 124.
    const int width = 2 * kPad + columns * kCell + (columns - 1) * kGap;
    int height = GridTop() + Rows() * (kCell + kGap) - kGap + kPad;
    if (owner_.otherEnabled_) height += kRowHeight + kGap;
    resize(width, height);
}

int ColorPopup::GridTop() const {
    return kPad + (owner_.automaticEnabled_ ? kRowHeight + kGap : 0);
}

int ColorPopup::Rows() const {
    const int n = int(owner_.palette_.size());
    // Ceiling division: 40 colours in 10 columns give 4 rows, and 41 give 5.
    return (n + owner_.columns_ - 1) / owner_.columns_;
}

QRect ColorPopup::CellRect(int index) const {
    // With 10 columns, index 13 is row 1, column 3, at x = 8 + 3 * 21 = 71 and y = GridTop() + 21.
    const int row = index / owner_.columns_, column = index % owner_.columns_;
    return QRect(kPad + column * (kCell + kGap), GridTop() + row * (kCell + kGap), kCell, kCell);
}

QRect ColorPopup::AutomaticRect() const {
    if (!owner_.automaticEnabled_) return QRect();
    return QRect(kPad, kPad, width() - 2 * kPad, kRowHeight);
}

QRect ColorPopup::OtherRect() const {
    if (!owner_.otherEnabled_) return QRect();
    return QRect(kPad, height() - kPad - kRowHeight, width() - 2 * kPad, kRowHeight);
}

int ColorPopup::Hit(QPoint p) const {
    // A disabled row's rectangle is empty, so it contains no point. Each cell grows by 1 pixel for
    // hitting, which leaves a 1-pixel line between cells that hits nothing.
    if (AutomaticRect().contains(p)) return -2;
    if (OtherRect().contains(p)) return -3;
    for (int i = 0; i < int(owner_.palette_.size()); ++i)
        if (CellRect(i).adjusted(-1, -1, 1, 1).contains(p)) return i;
    return -1;
}

void ColorPopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kPopupFace);
    painter.setPen(kPopupEdge);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The swatch is a square inset 5 pixels, 14 pixels wide for a 24-pixel row. The label then
    // starts 2 pixels past a square as wide as the row is high.
    const auto drawRow = [&](const QRect& r, const QString& label, bool hot, const QColor* swatch) {
        painter.setPen(hot ? kPopupHot : kPopupEdge);
        painter.setBrush(hot ? QColor(0x2a, 0x2e, 0x35) : kPopupFace);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        QRect text = r.adjusted(6, 0, -6, 0);
        if (swatch) {
            painter.fillRect(QRect(r.left() + 5, r.top() + 5, r.height() - 10, r.height() - 10),
                             *swatch);
            text.setLeft(r.left() + r.height() + 2);
        }
        painter.setPen(kPopupText);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, label);
    };
    if (owner_.automaticEnabled_) {
        const QColor automatic = ToQColor(owner_.automatic_);
        drawRow(AutomaticRect(), owner_.automaticLabel_, hot_ == -2, &automatic);
    }
    for (int i = 0; i < int(owner_.palette_.size()); ++i) {
        const QRect cell = CellRect(i);
        // The chosen colour gets a light surround and the cell under the pointer an orange one.
        // kAutomatic gets a surround only if the palette holds that same value.
        const bool chosen = owner_.colour_ == owner_.palette_[i];
        if (hot_ == i || chosen) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(hot_ == i ? kPopupHot : kPopupText);
            painter.drawRect(cell.adjusted(-2, -2, 2, 2));
        }
        painter.fillRect(cell, ToQColor(owner_.palette_[i]));
    }
    if (owner_.otherEnabled_) drawRow(OtherRect(), owner_.otherLabel_, hot_ == -3, nullptr);
}

void ColorPopup::mouseMoveEvent(QMouseEvent* event) {
    const int hit = Hit(event->position().toPoint());
    if (hit != hot_) {
        hot_ = hit;
        update();
    }
}

void ColorPopup::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int hit = Hit(event->position().toPoint());
    // A release over nothing leaves the popup open.
    if (hit >= 0)
        owner_.Choose(owner_.palette_[hit]);
    else if (hit == -2)
        owner_.Choose(ColorButton::kAutomatic);
    else if (hit == -3)
        owner_.ChooseOther();
}

void ColorPopup::keyPressEvent(QKeyEvent* event) {
    // Escape closes the popup without a choice, and WA_DeleteOnClose then deletes it.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace t740
