#include "gui/main/WindowOpener.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace t740 {

void WindowOpener::SetToolWindow(bool tool) {
    Qt::WindowFlags flags = window_.windowFlags() & ~Qt::WindowType_Mask;
    flags |= tool ? Qt::Tool : Qt::Window;
    if (flags == window_.windowFlags()) return;
    // Without a native window the flags only wait for the next one: setting
    // them the usual way would re-parent the window and restyle every widget
    // in it.
    if (!window_.testAttribute(Qt::WA_WState_Created)) return window_.overrideWindowFlags(flags);
    const bool shown = window_.isVisible();
    window_.setWindowFlags(flags);
    if (shown) window_.show();
}

bool WindowOpener::Open(bool shielded, bool minimised) {
    SetToolWindow(false);
    if (openCount_ == 0 && window_.screen()) {
        // The skin places nothing: the first opening takes the middle of the screen.
        QRect r(QPoint(0, 0), window_.size());
        r.moveCenter(window_.screen()->availableGeometry().center());
        window_.move(r.topLeft());
    }
    if (minimised)
        window_.showMinimized();
    else
        BringToFront();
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

void WindowOpener::BringToFront() {
    // Wayland has no request that un-minimises a window, and the compositor
    // says nothing when it minimised one itself: a window that is not the
    // active one is mapped anew. The token of the start that asked lets the
    // compositor hand it the focus; Qt takes it from the environment when
    // it asks for activation, and only when the compositor supports that.
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (wayland && window_.isVisible() && (window_.isMinimized() || !window_.isActiveWindow()))
        window_.hide();
    const bool token = wayland && !activationToken_.isEmpty();
    if (token) qputenv("XDG_ACTIVATION_TOKEN", activationToken_.toUtf8());
    activationToken_.clear();
    window_.showNormal();
    window_.raise();
    window_.activateWindow();
    if (token) qunsetenv("XDG_ACTIVATION_TOKEN"); // a token is good for one activation
}

void WindowOpener::LiftShield() {
    delete shield_.data();
}

} // namespace t740
