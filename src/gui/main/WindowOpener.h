// How the main window shows: a tool window without a taskbar entry while
// it sits in the tray, an application window once opened, centred on the
// screen the first time. While the keyboard's first reads still run, an
// opened window shows at once behind a shield that takes its input until
// they have filled it in. On Wayland an opening brings the window back from
// any state, with the focus when the start that asked gave a token.
#pragma once

#include <QPointer>
#include <QString>

class QWidget;

namespace t740 {

class WindowOpener {
public:
    explicit WindowOpener(QWidget& window) : window_(window) {}

    void SetToolWindow(bool tool);
    // Shows, raises and activates the window (or, `minimised`, puts it on
    // the taskbar only); with `shielded`, covers it. True when that put a
    // shield up.
    bool Open(bool shielded, bool minimised = false);
    // The activation token of the start that asked (Wayland's
    // xdg-activation), used by the next opening.
    void SetActivationToken(const QString& token) { activationToken_ = token; }
    void LiftShield();
    bool Shielded() const { return !shield_.isNull(); }

private:
    void BringToFront();

    QWidget& window_;
    QString activationToken_;
    QPointer<QWidget> shield_;
    int openCount_ = 0;
};

} // namespace t740
