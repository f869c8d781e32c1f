/*
 * Computes where the editor dialog's top-left corner goes beside a key, or centred, and moves the
 * dialog there on a screen found from the key.
 */
#include "gui/editors/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace t740 {

// Sides are tried below right, above right, below left, above left. E.g. screen 1920×1080 at 0,0,
// key 40×40 at 1800,500, dialog 300×200: the right has 80 free, the left 1800 and below 540, so it
// opens at 1500,540.
QPoint EditorPlacement(const QRect& key, QSize dialog, const QRect& screen, bool centred) {
    const int w = dialog.width(), h = dialog.height();
    if (centred)
        return screen.topLeft() + QPoint((screen.width() - w) / 2, (screen.height() - h) / 2);
    // Relative to the screen, with right and bottom just past the key.
    const int left = key.left() - screen.left(), top = key.top() - screen.top();
    const int right = left + key.width(), bottom = top + key.height();
    const int sw = screen.width(), sh = screen.height();
    QPoint at(right, bottom); // below right, also when nothing fits
    if (sw - right >= w && sh - bottom >= h)
        at = {right, bottom};
    else if (sw - right >= w && top >= h)
        at = {right, top - h};
    else if (left >= w && sh - bottom >= h)
        at = {left - w, bottom};
    else if (left >= w && top >= h)
        at = {left - w, top - h};
    return screen.topLeft() + at;
}

void PlaceEditor(QWidget& dialog, const QRect& key, bool centred) {
    QScreen* screen = nullptr;
    // An empty key has no screen of its own.
    if (!key.isEmpty()) screen = QGuiApplication::screenAt(key.center());
    if (!screen && dialog.parentWidget()) screen = dialog.parentWidget()->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    dialog.move(EditorPlacement(key, dialog.size(), screen->geometry(), centred));
}

} // namespace t740
