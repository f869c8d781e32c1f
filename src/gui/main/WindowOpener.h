// How the main window shows: a tool window without a taskbar entry while
// it sits in the tray, an application window once opened, centred on the
// screen the first time. While the keyboard's first reads still run, an
// opened window shows at once behind a shield that takes its input until
// they have filled it in.
#pragma once

#include <QPointer>

class QWidget;

namespace t740 {

class WindowOpener {
public:
    explicit WindowOpener(QWidget& window) : window_(window) {}

    void SetToolWindow(bool tool);
    // Shows, raises and activates the window; with `shielded`, covers it.
    // True when that put a shield up.
    bool Open(bool shielded);
    void LiftShield();
    bool Shielded() const { return !shield_.isNull(); }

private:
    QWidget& window_;
    QPointer<QWidget> shield_;
    int openCount_ = 0;
};

} // namespace t740
