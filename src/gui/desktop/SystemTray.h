// The tray icon and its menu, owned by the application. It shows what the
// session reports (connected, disconnected, a macro playing) and tells the
// application what the user chose: Open (the menu's default, also a click
// or a double-click on the icon), About and Exit. It also follows whether
// the desktop shows tray icons at all, so that the program never sits where
// nobody can see it.
#pragma once

#include "core/app/FrontEnd.h"

#include <QIcon>
#include <QString>
#include <QObject>
#include <filesystem>
#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace t740 {

class SystemTray : public QObject {
    Q_OBJECT
public:
    explicit SystemTray(const std::filesystem::path& skinFolder, QObject* parent = nullptr);
    ~SystemTray() override;

    // Puts the icon into the tray; says on stderr once when the desktop has
    // no tray.
    void Show();
    // Whether the desktop shows tray icons, as last looked at.
    bool Available() const { return available_; }
    // Looks again; availabilityChanged when the answer differs. Runs by
    // itself when a StatusNotifierItem host comes or goes on the session bus.
    void Recheck();
    // What is asked; the desktop's answer (Qt's) unless replaced.
    void SetAvailabilityProbe(std::function<bool()> probe);
    // Takes it out again, for good (the exit sequence).
    void Remove();
    bool Shown() const { return icon_ != nullptr; }

    void SetIcon(TrayIcon icon);
    TrayIcon Icon() const { return shown_; }
    // The menu's texts and the tooltip follow the language.
    void SetLanguage(int index);
    // The picture of the disconnected state: the program's own icon.
    QIcon AppIcon() const { return pictures_[0]; }
    // Lines below the program's name in the tooltip (the active profile,
    // what automatic switching waits for).
    void SetToolTipDetail(const QString& detail);
    QString ToolTip() const;
    // The menu, for items other parts of the program add (before Exit).
    QMenu* Menu() const { return menu_; }
    QAction* ExitAction() const { return exit_; }

signals:
    void openRequested();
    void aboutRequested();
    void exitRequested();
    void availabilityChanged(bool available);

private:
    void Retranslate();
    void WatchTrayHost();

    QIcon pictures_[3];
    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* open_ = nullptr;
    QAction* about_ = nullptr;
    QAction* exit_ = nullptr;
    TrayIcon shown_ = TrayIcon::Disconnected;
    int language_ = 0;
    std::function<bool()> probe_;
    bool available_ = false;
    QString detail_;
};

} // namespace t740
