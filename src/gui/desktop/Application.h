// The desktop program as a whole: it owns the keyboard's session, the tray,
// the language menu, the instance server and the main window, routes the
// other instances' requests, and runs the exit sequence. The window is one
// window; it asks for the exit and the application carries it out.
#pragma once

#include "core/util/Paths.h"
#include "gui/desktop/SingleInstance.h"
#include "gui/device/DeviceSession.h"
#include "gui/dialogs/UserPrompts.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QAction;

namespace t740 {

class InstanceServer;
class LanguageMenu;
class DBusService;
class MainWindow;
class SdkService;
class PerAppProfiles;
class SystemTray;

class Application : public QObject {
    Q_OBJECT
public:
    Application(const ProgramPaths& paths, SessionOptions options);
    ~Application() override;

    // Binds the keyboard's transport, lays the window out while hidden and
    // starts following the keyboard. False, with the reason, when the
    // transport cannot be bound: the program then ends.
    bool Start(std::string* error);

    // Serves the requests of later starts on the lock's socket until the
    // exit sequence lets the lock go. The lock outlives the application.
    void ServeInstances(InstanceLock& lock);
    // One request of another instance: false when its guard value is not
    // its message's, and nothing is done.
    bool HandleInstanceMessage(const InstanceMessage& message);

    // Ends the run once the device worker is idle: closes every window,
    // lets the instance lock, the tray and the keyboard go, then calls the
    // run's end (quits the event loop unless replaced).
    void Exit();
    void SetRunEnd(std::function<void()> end) { runEnd_ = std::move(end); }

    DeviceSession& Session() { return session_; }
    // How the program speaks to the user; replaceable for tests.
    UserPrompts& Prompts() { return prompts_; }
    SystemTray& Tray() { return *tray_; }
    MainWindow& Window() { return *window_; }
    InstanceServer* Server() { return server_.get(); }
    SdkService& SdkServer() { return *sdk_; }

    // The SDK server: on as the settings say, or for this run on `port`
    // (-1: the settings' port) whatever they say.
    void StartSdkServer(std::optional<int> port = std::nullopt);
    // The menus' switch: on or off, kept in the settings.
    void SetSdkServerOn(bool on);
    PerAppProfiles& AppProfiles() { return *appProfiles_; }
    // The program's interface on the session bus (or the bus given).
    DBusService& Bus() { return *bus_; }

signals:
    // The exit sequence has run.
    void exited();

private:
    void Connect();
    void ConnectSdkServer();
    // A client's profile load, once no whole-keyboard job runs.
    void TakeSdkProfile();
    // An SDK server text in the window's language.
    QString SdkText(std::string_view key) const;
    // With no tray the window is all the user has: it never stays hidden.
    void FollowTray(bool atStart);
    void RunExitSequence();

    ProgramPaths paths_;
    bool quietStart_; // the autostart's start, kept after the session takes it over
    DeviceSession session_;
    std::unique_ptr<SystemTray> tray_;
    UserPrompts prompts_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<LanguageMenu> languageMenu_;
    std::unique_ptr<PerAppProfiles> appProfiles_;
    std::unique_ptr<DBusService> bus_;
    InstanceLock* lock_ = nullptr;
    std::unique_ptr<InstanceServer> server_;
    std::unique_ptr<SdkService> sdk_;
    QAction* sdkTrayAction_ = nullptr;
    int sdkProfile_ = -1; // the profile a client asked for, not switched to yet
    std::function<void()> runEnd_;
    bool exitPending_ = false;
    bool exited_ = false;
};

// The whole run of the t740lmx process; returns its exit code. A process
// that hands over to a running instance, or cannot bind the keyboard's
// transport, ends with 0 and says why on stderr.
int RunDesktopProgram(int argc, char** argv);

} // namespace t740
