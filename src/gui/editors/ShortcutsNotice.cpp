/*
 * Makes a hidden, word-wrapped label on the dialog and places it under controls of the key page
 * found by their object names, each time it is shown. Every method does nothing before Make.
 */
#include "gui/editors/ShortcutsNotice.h"

#include <QLabel>

namespace t740 {

void ShortcutsNotice::Make(QWidget& dialog) {
    dialog_ = &dialog;
    label_ = new QLabel(&dialog);
    label_->setObjectName(QStringLiteral("DesktopShortcutsNotice"));
    label_->setWordWrap(true);
    label_->setStyleSheet(QStringLiteral("QLabel { color: #ffb060; }"));
    label_->hide();
}

void ShortcutsNotice::SetText(const QString& text) {
    if (label_) label_->setText(text);
}

void ShortcutsNotice::Place() {
    if (!label_) return;
    // Below the key page's choices.
    const auto* box = dialog_->findChild<QWidget*>(QStringLiteral("FUNC_KEY_INPUT"));
    const auto* last = dialog_->findChild<QWidget*>(QStringLiteral("FUNC_MOUSE_SELECT"));
    if (!box || !last) return;
    // A third wider than the key box, e.g. 240 gives 320, and tall enough for the wrapped text.
    const int width = box->width() * 4 / 3;
    label_->setGeometry(box->x(), last->geometry().bottom() + 10, width,
                        label_->heightForWidth(width));
}

void ShortcutsNotice::Show(bool show) {
    if (!label_) return;
    // Placed again on each showing, so it follows where the controls are now.
    Place();
    if (show) label_->raise();
    label_->setVisible(show);
}

} // namespace t740
