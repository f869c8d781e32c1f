#include "gui/desktop/Application.h"

#include "core/model/ImageModel.h"
#include "core/text/FormatText.h"
#include "core/text/TextTables.h"
#include "core/text/TextKeys.h"
#include "core/util/Settings.h"
#include "gui/dbus/DBusService.h"
#include "gui/desktop/CommandLine.h"
#include "gui/desktop/InstanceServer.h"
#include "gui/desktop/LanguageMenu.h"
#include "gui/desktop/SystemTray.h"
#include "gui/lighting/LightingPanel.h"
#include "gui/main/MainCommands.h"
#include "gui/main/MainWindow.h"
#include "gui/sdk/SdkService.h"
#include "gui/rules/PerAppProfiles.h"
#include "gui/skin/ProgramLook.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>

namespace t740 {

namespace {

void Say(const std::string& line) {
    std::fprintf(stderr, "t740lmx: %s\n", line.c_str());
}

void FreeModel(ImageModel& model) {
    model.FreeMacros();
    model.strings.ClearAll();
    model.image = ProfileImage{};
}

} // namespace

Application::Application(const ProgramPaths& paths, SessionOptions options)
    : paths_(paths), quietStart_(options.quietStart), session_(std::move(options)),
      tray_(std::make_unique<SystemTray>(paths_.skinFolder)), prompts_(tray_->AppIcon()) {
    if (auto* qt = qobject_cast<QApplication*>(QCoreApplication::instance())) ApplyProgramLook(*qt);
    window_ = std::make_unique<MainWindow>(paths_, session_, prompts_, tray_->AppIcon());
    languageMenu_ = std::make_unique<LanguageMenu>(tray_->Menu());
    sdk_ = std::make_unique<SdkService>(session_);
    appProfiles_ = std::make_unique<PerAppProfiles>(session_, *window_, *tray_);
    bus_ = std::make_unique<DBusService>(session_, *window_, appProfiles_->Switcher());
    runEnd_ = [] { QCoreApplication::quit(); };
    Connect();
    ConnectSdkServer();
}

Application::~Application() {
    // The session's calls into the window end before the window does.
    session_.Shutdown();
}

void Application::Connect() {
    MainWindow* window = window_.get();
    SystemTray* tray = tray_.get();
    connect(tray, &SystemTray::openRequested, window, &MainWindow::Open);
    connect(tray, &SystemTray::aboutRequested, window, &MainWindow::About);
    connect(tray, &SystemTray::exitRequested, window, &MainWindow::ExitAsked);
    connect(&session_, &DeviceSession::trayIconChanged, tray, &SystemTray::SetIcon);
    connect(window, &MainWindow::initialised, tray, &SystemTray::Show);
    // After the window's own start, which leaves it hidden.
    connect(window, &MainWindow::initialised, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { FollowTray(true); }, Qt::QueuedConnection);
    });
    connect(tray, &SystemTray::availabilityChanged, this, [this] { FollowTray(false); });
    connect(window, &MainWindow::languageChanged, tray, &SystemTray::SetLanguage);

    tray->Menu()->insertMenu(tray->ExitAction(), languageMenu_->Menu());
    connect(languageMenu_.get(), &LanguageMenu::languageChosen, window, &MainWindow::OnLanguage);
    connect(window, &MainWindow::languageChanged, languageMenu_.get(), &LanguageMenu::SetLanguage);

    connect(window, &MainWindow::exitRequested, this, &Application::Exit);
    // An exit asked for while the keyboard was being written runs once the
    // job's result has been shown.
    connect(&session_.Worker(), &DeviceWorker::jobDone, this, [this] {
        if (exitPending_ && !session_.Worker().Busy()) Exit();
    });
}

// ---------------------------------------------------------------- the SDK server

QString Application::SdkText(std::string_view key) const {
    return QString::fromStdString(LookupText(key, window_->LanguageIndex()));
}

void Application::ConnectSdkServer() {
    // The tray's entry, before the language menu and Exit.
    sdkTrayAction_ = new QAction(SdkText(TextKey("SDK_SERVER_MENU")), tray_->Menu());
    sdkTrayAction_->setCheckable(true);
    sdkTrayAction_->setObjectName(QStringLiteral("sdkServerAction"));
    tray_->Menu()->insertAction(languageMenu_->Menu()->menuAction(), sdkTrayAction_);
    connect(sdkTrayAction_, &QAction::triggered, this, &Application::SetSdkServerOn);
    // The main window's button menu, built each time it opens.
    window_->Commands().SetSdkServerEntry([this](QMenu& menu) {
        QAction* a = menu.addAction(SdkText(TextKey("SDK_SERVER_MENU")));
        a->setObjectName(QStringLiteral("sdkServerAction"));
        a->setCheckable(true);
        a->setChecked(sdk_->Running());
        connect(a, &QAction::triggered, this, &Application::SetSdkServerOn);
    });
    connect(window_.get(), &MainWindow::languageChanged, sdkTrayAction_,
            [this] { sdkTrayAction_->setText(SdkText(TextKey("SDK_SERVER_MENU"))); });
    SdkService* sdk = sdk_.get();
    const auto follow = [this] { sdkTrayAction_->setChecked(sdk_->Running()); };
    connect(sdk, &SdkService::started, this, follow);
    connect(sdk, &SdkService::stopped, this, follow);
    connect(sdk, &SdkService::started, window_.get(), [this](uint16_t port, bool beyond) {
        // The protocol has no authentication: anyone who reaches the port
        // drives the keyboard.
        if (beyond)
            window_->ShowMessage(QString::fromStdString(FormatText(
                                     LookupText(TextKey("SDK_SERVER_BEYOND_LOOPBACK"), window_->LanguageIndex()),
                                     int(port))),
                                 FrontEnd::MessageStyle::Error);
    });
    connect(sdk, &SdkService::failed, window_.get(), [this](const QString& reason) {
        sdkTrayAction_->setChecked(false);
        window_->ShowMessage(
            QString::fromStdString(FormatText(LookupText(TextKey("SDK_SERVER_FAILED"), window_->LanguageIndex()),
                                              reason.toStdString())),
            FrontEnd::MessageStyle::Error);
    });
    // A switch asked for while another runs waits for it; the newest wins.
    connect(sdk, &SdkService::profileRequested, this, [this](int profile) {
        sdkProfile_ = profile;
        TakeSdkProfile();
    });
    connect(&session_.Worker(), &DeviceWorker::busyChanged, this, [this](bool busy) {
        // After the job's result has been handed on.
        if (!busy)
            QMetaObject::invokeMethod(this, &Application::TakeSdkProfile, Qt::QueuedConnection);
    });
    // The key colours and the colour sets as the file now holds them.
    connect(sdk, &SdkService::colorsWritten, window_.get(), [this] {
        if (auto* panel = window_->findChild<LightingPanel*>())
            panel->OnProfileReload(panel->State());
    });
}

void Application::TakeSdkProfile() {
    if (sdkProfile_ < 0 || session_.Worker().Busy()) return;
    window_->SelectProfile(std::exchange(sdkProfile_, -1));
}

void Application::StartSdkServer(std::optional<int> port) {
    const SdkSettings settings = SdkSettings::Read();
    if (!port && !settings.enabled) return;
    const uint16_t use = port && *port >= 0 ? uint16_t(*port) : settings.port;
    sdk_->Start(use, settings.beyondLoopback, settings.writesPerSecond);
}

void Application::SetSdkServerOn(bool on) {
    if (!SdkSettings::WriteEnabled(on)) Say("cannot keep the SDK server's setting");
    if (on)
        StartSdkServer(-1);
    else
        sdk_->Stop();
    sdkTrayAction_->setChecked(sdk_->Running() || on);
}

void Application::FollowTray(bool atStart) {
    MainWindow& window = *window_;
    const bool tray = tray_->Available();
    window.SetTrayAvailable(tray);
    if (tray || exited_ || window.isVisible()) return;
    // A keyboard there at start opens the window by itself.
    if (atStart && !quietStart_ && session_.Present()) return;
    // The autostart, and a tray that went away, put it on the taskbar
    // without taking the focus; a start by hand opens it.
    if (atStart && !quietStart_)
        window.Open();
    else
        window.OpenMinimised();
}

bool Application::Start(std::string* error) {
    if (session_.Bound()) return true;
    if (!session_.Bind(error)) return false;
    window_->Initialise();
    appProfiles_->Start();
    // The keyboard is followed once the window is laid out, so that a
    // profile read from it is never overwritten by the blank model.
    session_.Start();
    return true;
}

void Application::ServeInstances(InstanceLock& lock) {
    lock_ = &lock;
    server_ = std::make_unique<InstanceServer>(
        lock.ListenFd(), [this](const InstanceMessage& m) { return HandleInstanceMessage(m); });
}

bool Application::HandleInstanceMessage(const InstanceMessage& message) {
    MainWindow* window = window_.get();
    switch (message.message) {
    case kOpenMessage:
    case kOpenWithTokenMessage:
        if (message.guard != (message.message == kOpenMessage ? kOpenGuard : kOpenWithTokenGuard))
            return false;
        if (!message.token.empty())
            window->SetActivationToken(QString::fromStdString(message.token));
        // A start right after this one's must not be told there is no
        // keyboard before this one has looked: the window opens once the
        // keyboard's count has been applied.
        session_.WhenSettled(window, [window] { window->OpenAndCheckVersion(); });
        return true;
    case kKillMessage:
        if (message.guard != kKillGuard) return false;
        Exit();
        return true;
    case kFirmwareUpdateMessage:
        if (message.guard != kFirmwareUpdateGuard) return false;
        QMetaObject::invokeMethod(window, &MainWindow::RunUpdateDialog, Qt::QueuedConnection);
        return true;
    default:
        return false;
    }
}

void Application::Exit() {
    if (exited_) return;
    if (session_.Worker().Busy()) {
        exitPending_ = true; // once the keyboard has the changes
        return;
    }
    exitPending_ = false;
    RunExitSequence();
    emit exited();
    if (runEnd_) runEnd_();
}

void Application::RunExitSequence() {
    window_->CloseForExit();
    sdk_->Stop(); // no client reaches the keyboard from here on
    if (server_) server_->Stop();
    if (lock_) lock_->Release();
    tray_->Remove();
    session_.Shutdown();
    exited_ = true;
    session_.Context().SetSettingsModified(false);
    {
        std::lock_guard lock(ModelLock());
        FreeModel(WorkingModel());
    }
    {
        std::lock_guard lock(UploadLock());
        FreeModel(UploadModel());
    }
}

// ---------------------------------------------------------------- the process

namespace {

// The companion program beside the program's data, when one is installed;
// whether it starts makes no difference to this program.
void StartCompanion(const std::filesystem::path& program) {
    if (access(program.c_str(), X_OK) != 0) return;
    QProcess::startDetached(QString::fromStdString(program.string()), {});
}

// What the desktop's launcher gave this start to hand the focus on with;
// a token the instance protocol cannot carry is left out.
std::string ActivationToken() {
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    return token && ValidActivationToken(token) ? token : std::string();
}

} // namespace

int RunDesktopProgram(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const CommandLine command = ParseCommandLine(args);
    if (!command.unknown.empty()) {
        std::fprintf(stderr, "t740lmx: There is no option '%s'; 't740lmx --help' lists them.\n",
                     command.unknown.front().c_str());
        return 1;
    }
    if (command.help) {
        std::fputs(UsageText("t740lmx").c_str(), stdout);
        return 0;
    }
    if (command.version) {
        std::printf("t740lmx %s\n", T740_VERSION);
        return 0;
    }
    if (command.simulate && command.stateFile)
        setenv("T740LMX_SIM_STATE", command.stateFile->c_str(), 1);

    const ProgramPaths paths = GetProgramPaths();
    ModelLock();
    UploadLock();

    // Instance control, before any other thread of the program exists.
    std::string error;
    const auto runtime = RuntimeFolder(&error);
    if (command.kill) {
        // With nobody running there is nobody to ask; the process ends all the same.
        if (runtime && SendToRunningInstance(*runtime, {kKillMessage, kKillGuard}, &error) ==
                           SendResult::Failed)
            Say(error);
        return 0;
    }
    std::unique_ptr<InstanceLock> lock;
    if (runtime) {
        lock = std::make_unique<InstanceLock>(*runtime);
        switch (lock->TryClaim(&error)) {
        case InstanceLock::Claim::Ours:
            break;
        case InstanceLock::Claim::Taken: {
            const InstanceMessage request =
                command.firmwareUpdate
                    ? InstanceMessage{kFirmwareUpdateMessage, kFirmwareUpdateGuard}
                    : InstanceMessage{kOpenMessage, kOpenGuard, ActivationToken()};
            const SendResult sent = SendToRunningInstance(*runtime, request, &error);
            if (sent == SendResult::Failed) Say(error);
            Say(sent != SendResult::Handled ? "already running"
                : command.firmwareUpdate
                    ? "already running; its firmware update dialog was asked to open"
                    : "already running; its window was asked to open");
            return 0;
        }
        case InstanceLock::Claim::Failed:
            // Runs all the same; a later start will not find this one.
            Say("cannot keep to one instance: " + error);
            lock.reset();
            break;
        }
    } else {
        Say("cannot keep to one instance: " + error);
    }

    QApplication qt(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName("t740lmx");
    QApplication::setApplicationVersion(T740_VERSION);
    StartCompanion(paths.companionProgram);

    SessionOptions options;
    options.storeFolder = UserDataFolder();
    options.programFolder = paths.folder;
    options.transportLibrary = TransportLibraryFile(command.simulate);
    options.quietStart = command.quietStart;
    auto app = std::make_unique<Application>(paths, options);
    if (lock) app->ServeInstances(*lock);
    if (!app->Start(&error)) {
        Say(error);
        if (lock) lock->Release();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    app->Bus().Publish(QDBusConnection::sessionBus());
    if (command.firmwareUpdate)
        app->HandleInstanceMessage({kFirmwareUpdateMessage, kFirmwareUpdateGuard});
    app->StartSdkServer(command.sdkServer);
    QApplication::exec();

    // The exit sequence has run. The transport library's threads are left to
    // end with the process, as are the window and the locks.
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace t740
