// What screen readers and keyboard users meet on the skinned controls: the
// name and description a control gives, the focus frame in the skin's
// colours, and the order Tab walks.
#pragma once

#include <vector>

class QAbstractButton;
class QKeyEvent;
class QPainter;
class QRect;
class QString;
class QWidget;

namespace t740 {

// Sets only what changed: every change is an event each screen reader hears.
void SetAccessibleText(QWidget& control, const QString& name, const QString& description);
void SetAccessibleText(QWidget& control, const QString& name);

// The frame of the control that has the keyboard focus: the skin's orange
// over a dark line, so that it shows on light and dark pictures alike.
void DrawFocusFrame(QPainter& painter, const QRect& rect);

// Enter clicks a focused button as Space does: true when it did.
bool ClickOnEnter(QAbstractButton& button, const QKeyEvent& event);

// The control Tab (next) or Shift+Tab goes to from `current` in `order`:
// the nearest that is shown, enabled and takes the focus from Tab, round
// the end; null when `current` (or its parent) is not in the order.
QWidget* NextInOrder(const std::vector<QWidget*>& order, const QWidget* current, bool next);

} // namespace t740
