// Per-application profiles as a part of the desktop program: the automatic
// switcher fed by the session's front-window backend, what the tray's
// tooltip and the main window say about it, and the ways to its window.
// The application owns one and leaves the rest to it.
#pragma once

#include "gui/rules/AutoSwitcher.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QAction;
class QLabel;

namespace t740 {

class DeviceSession;
class MainWindow;
class RulesWindow;
class SystemTray;

class PerAppProfiles : public QObject {
    Q_OBJECT
public:
    PerAppProfiles(DeviceSession& session, MainWindow& window, SystemTray& tray,
                   QObject* parent = nullptr);
    ~PerAppProfiles() override;

    // Reads the rules and follows the front window with the backend this
    // desktop offers (or the one given, for tests).
    void Start(std::unique_ptr<ActiveWindowSource> source = nullptr, bool detect = true);
    AutoSwitcher& Switcher() { return switcher_; }
    // What the tray's tooltip says below the program's name, and the main
    // window's notice (empty when there is nothing to say).
    QString TrayDetail() const;
    QString Notice() const;
    // The "Per-application profiles" window, made when first opened.
    void OpenWindow();
    RulesWindow* Window() const;

private:
    void Refresh();
    QString Text(std::string_view key) const;

    DeviceSession& session_;
    MainWindow& window_;
    SystemTray& tray_;
    AutoSwitcher switcher_;
    QPointer<QLabel> notice_; // on the main window
    QObject* band_ = nullptr;  // places it there
    QAction* trayAction_ = nullptr;
    QPointer<QWidget> rulesWindow_; // a RulesWindow
};

} // namespace t740
