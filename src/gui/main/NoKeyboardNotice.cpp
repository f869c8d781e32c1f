#include "gui/main/NoKeyboardNotice.h"

#include "gui/skin/ImageButton.h"

#include <QLabel>

namespace t740 {

void NoKeyboardNotice::Show(const QString& text) {
    if (!label_) {
        // Over the key buttons (keys the skin leaves out sit in a corner, a
        // pixel wide), not the window's own buttons.
        QRect keys;
        for (const ImageButton* b : window_.findChildren<ImageButton*>())
            if (b->objectName().startsWith(QLatin1String("KEY_")) && b->width() > 2)
                keys |= b->geometry();
        label_ = new QLabel(&window_);
        label_->setObjectName(QStringLiteral("NoKeyboardNotice"));
        label_->setAlignment(Qt::AlignCenter);
        label_->setWordWrap(true);
        label_->setStyleSheet(
            QStringLiteral("QLabel { color: #e8eaed; background: rgba(22, 24, 28, 225); "
                           "border: 1px solid #ff8200; font-size: 13pt; padding: 24px; }"));
        label_->setGeometry(keys.isEmpty() ? window_.rect().adjusted(40, 60, -40, -60) : keys);
    }
    label_->setText(text);
    label_->show();
    label_->raise();
}

void NoKeyboardNotice::Hide() {
    if (label_) label_->hide();
}

void NoKeyboardNotice::SetText(const QString& text) {
    if (label_) label_->setText(text);
}

} // namespace t740
