#include "gui/editors/KeyCapture.h"

#include "gui/editors/ShortcutsNotice.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace t740 {

namespace {

constexpr int kGrabRetries = 20;
constexpr int kGrabRetryMs = 50;

bool DesktopKeepsShortcuts() {
    // Qt 6.4's keyboard grab does nothing on Wayland: without the
    // compositor's shortcuts-inhibit protocol, Super, Alt+Tab and their
    // like stay the desktop's there.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

KeyCapture::KeyCapture(QWidget& dialog, ShortcutsNotice& notice, std::function<bool()> wanted)
    : dialog_(dialog), notice_(notice), wanted_(std::move(wanted)), inhibitor_(dialog) {}

void KeyCapture::WatchFocus() {
    // Keys are captured while the key box holds the focus only.
    focusWatch_ = QObject::connect(qApp, &QApplication::focusChanged, &dialog_, [this] {
        if (dialog_.isVisible()) Update();
    });
}

void KeyCapture::Stop() {
    QObject::disconnect(focusWatch_);
    if (QWidget::keyboardGrabber() == &dialog_) dialog_.releaseKeyboard();
}

void KeyCapture::Release() {
    captured_ = false;
    if (QWidget::keyboardGrabber() == &dialog_) dialog_.releaseKeyboard();
}

void KeyCapture::Update() {
    // On the key page keys are captured while the key box has the focus, so
    // that the keyboard alone can reach the other controls.
    const bool wanted = dialog_.isVisible() && nested_ == 0 && wanted_();
    captured_ = wanted;
    // Where the compositor offers it, it hands the desktop's shortcuts over.
    const bool inhibited = wanted && inhibitor_.Inhibit();
    if (!wanted) inhibitor_.Release();
    notice_.Show(wanted && !inhibited && DesktopKeepsShortcuts());
    if (wanted && QWidget::keyboardGrabber() != &dialog_)
        dialog_.grabKeyboard();
    else if (!wanted && QWidget::keyboardGrabber() == &dialog_)
        dialog_.releaseKeyboard();
    // The desktop refuses a grab for a window not yet mapped, or while it
    // holds the keyboard itself (a window switcher): ask again shortly.
    if (wanted && dialog_.windowHandle() && !dialog_.windowHandle()->setKeyboardGrabEnabled(true) &&
        grabRetries_ < kGrabRetries) {
        ++grabRetries_;
        QTimer::singleShot(kGrabRetryMs, &dialog_, [this] { Update(); });
    } else if (!wanted) {
        grabRetries_ = 0;
    }
}

} // namespace t740
