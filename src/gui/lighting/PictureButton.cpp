/*
 * Shows one named picture from the shared LightingPictures as a clickable button, with optional
 * words drawn over it for that picture. SetPicture and SetPictureWords store what to show and ask
 * for a repaint only when the picture on screen changes. paintEvent draws the picture, then the
 * current picture's words in their box, then the focus frame. sizeHint follows the current
 * picture, and keys go to ClickOnEnter before the base button sees them.
 */
#include "gui/lighting/PictureButton.h"

#include "gui/lighting/LightingPictures.h"
#include "gui/skin/Accessible.h"
#include "gui/skin/SkinWords.h"

#include <QPainter>

namespace t740 {

// The pictures are held by reference, so the LightingPictures passed in must outlive the button.
PictureButton::PictureButton(const LightingPictures& pictures, QWidget* parent)
    : QAbstractButton(parent), pictures_(pictures) {
    // Tab reaches it; a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::SetPicture(const std::string& name) {
    // Setting the same name again returns before update(), so a caller may call this every tick
    // without causing repaints.
    if (name == name_) return;
    name_ = name;
    update();
}

void PictureButton::SetPictureWords(const std::string& picture, const QString& words,
                                    const QRect& box, const QColor& colour) {
    // Replaces any earlier words for the same picture; words for a picture not shown now are kept
    // and drawn once SetPicture selects it.
    words_[picture] = {words, box, colour};
    if (picture == name_) update();
}

QString PictureButton::ShownWords() const {
    const auto it = words_.find(name_);
    // A picture with no words gives an empty QString.
    return it == words_.end() ? QString() : it->second.text;
}

QSize PictureButton::sizeHint() const {
    const QPixmap& p = pictures_.Get(name_);
    // A missing picture falls back to 16x16; otherwise the size is in device-independent pixels,
    // so a 64x32 pixmap with a pixel ratio of 2 gives 32x16.
    return p.isNull() ? QSize(16, 16) : p.deviceIndependentSize().toSize();
}

void PictureButton::keyPressEvent(QKeyEvent* event) {
    // Keys that ClickOnEnter does not take go to QAbstractButton, which handles Space.
    if (!ClickOnEnter(*this, *event)) QAbstractButton::keyPressEvent(event);
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform); // 2x pictures at 1.5
    painter.drawPixmap(0, 0, pictures_.Get(name_));
    const auto it = words_.find(name_);
    // Words that are empty draw nothing, just like a picture with no entry.
    if (it != words_.end() && !it->second.text.isEmpty()) {
        const Words& w = it->second;
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The font is picked on each paint from the words and the box's width.
        painter.setFont(SkinButtonFont(w.text, w.box.width(), 8));
        painter.setPen(w.colour);
        painter.drawText(w.box, Qt::AlignCenter, w.text);
    }
    // Drawn last, so the frame lies over both the picture and the words.
    if (hasFocus()) DrawFocusFrame(painter, rect());
}

} // namespace t740
