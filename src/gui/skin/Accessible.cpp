/*
 * Helpers the skinned controls share for screen readers and keyboard use: accessible text is set
 * only when it changes, a two-line focus frame is drawn, Enter is turned into a click, and Tab is
 * walked over a fixed list of widgets.
 */
#include "gui/skin/Accessible.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace t740 {

namespace {
const QColor kFocusColor(0xFF, 0x82, 0x00);
const QColor kFocusShadow(0x10, 0x12, 0x15);
} // namespace

void SetAccessibleText(QWidget& control, const QString& name, const QString& description) {
    if (control.accessibleName() != name) control.setAccessibleName(name);
    if (control.accessibleDescription() != description)
        control.setAccessibleDescription(description);
}

void SetAccessibleText(QWidget& control, const QString& name) {
    if (control.accessibleName() != name) control.setAccessibleName(name);
}

void DrawFocusFrame(QPainter& painter, const QRect& rect) {
    // Below 4 pixels on either side, the inner frame, inset by 2 on each side, has no room, so
    // nothing is drawn.
    if (rect.width() < 4 || rect.height() < 4) return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kFocusShadow, 1));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(kFocusColor, 2));
    painter.drawRect(QRectF(rect).adjusted(2, 2, -2, -2));
    painter.restore();
}

bool ClickOnEnter(QAbstractButton& button, const QKeyEvent& event) {
    // Only Return or keypad Enter counts, with no modifier other than the keypad flag. Auto-repeat
    // is refused, so holding the key down gives one click.
    if ((event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) ||
        (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || event.isAutoRepeat())
        return false;
    button.click();
    return true;
}

QWidget* NextInOrder(const std::vector<QWidget*>& order, const QWidget* current, bool next) {
    // A combo box's line edit stands for its box.
    auto at = order.end();
    // Walks from `current` up through its parents, stopping below the window, until one of them is
    // found in `order`.
    for (const QWidget* w = current; w && at == order.end() && !w->isWindow();
         w = w->parentWidget())
        at = std::find(order.begin(), order.end(), w);
    if (at == order.end()) return nullptr;
    const size_t n = order.size();
    size_t i = size_t(at - order.begin());
    // Takes at most n-1 steps, so `current` itself is never returned. A one-entry order gives
    // null. For example, with n = 4 and i = 0, going back gives (0 + 4 - 1) % 4 = 3.
    for (size_t step = 1; step < n; ++step) {
        i = next ? (i + 1) % n : (i + n - 1) % n;
        QWidget* w = order[i];
        if (w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return w;
    }
    return nullptr;
}

} // namespace t740
