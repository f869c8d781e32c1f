// What the main window does with or without the desktop's tray icon.
// Without one the window is the program's only face: Cancel and closing
// minimise it instead of hiding, it opens with no keyboard too, and it says
// on itself while no keyboard is there.
#pragma once

#include "gui/main/NoKeyboardNotice.h"

class QString;
class QWidget;

namespace t740 {

class TrayPresence {
public:
    explicit TrayPresence(QWidget& window) : window_(window), notice_(window) {}

    void SetAvailable(bool available) { available_ = available; }
    bool Available() const { return available_; }
    // Hides the window, or minimises it when there is no tray to come back from.
    void Withdraw();
    // The notice over the keyboard picture shows while no keyboard is
    // there in a window that stays open for want of a tray.
    void ShowNotice(bool noKeyboard, const QString& text);
    void SetNoticeText(const QString& text) { notice_.SetText(text); }

private:
    QWidget& window_;
    NoKeyboardNotice notice_;
    bool available_ = true;
};

} // namespace t740
