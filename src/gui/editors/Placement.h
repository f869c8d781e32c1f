// Where the assignment editor opens: next to the key it edits, on the first
// side of it with room for the whole dialog; centred for the macro-edit
// command.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace t740 {

// `key` in the coordinates of `screen`'s geometry; the top-left corner.
QPoint EditorPlacement(const QRect& key, QSize dialog, const QRect& screen, bool centred);
// Moves the dialog there, on the key's screen (else its parent's, else the
// primary one); `key` on the desktop, empty when there is none.
void PlaceEditor(QWidget& dialog, const QRect& key, bool centred);

} // namespace t740
