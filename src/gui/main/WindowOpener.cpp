#include "gui/main/WindowOpener.h"

#include <QScreen>
#include <QWidget>

namespace t740 {

void WindowOpener::SetToolWindow(bool tool) {
    Qt::WindowFlags flags = window_.windowFlags() & ~Qt::WindowType_Mask;
    flags |= tool ? Qt::Tool : Qt::Window;
    if (flags == window_.windowFlags()) return;
    const bool shown = window_.isVisible();
    window_.setWindowFlags(flags);
    if (shown) window_.show();
}

bool WindowOpener::Open(bool shielded) {
    SetToolWindow(false);
    if (openCount_ == 0 && window_.screen()) {
        // The skin places nothing: the first opening takes the middle of the screen.
        QRect r(QPoint(0, 0), window_.size());
        r.moveCenter(window_.screen()->availableGeometry().center());
        window_.move(r.topLeft());
    }
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
    ++openCount_;
    if (!shielded || shield_) return false;
    shield_ = new QWidget(&window_);
    shield_->setGeometry(window_.rect());
    shield_->setFocusPolicy(Qt::StrongFocus);
    shield_->show();
    shield_->raise();
    shield_->setFocus();
    return true;
}

void WindowOpener::LiftShield() {
    delete shield_.data();
}

} // namespace t740
