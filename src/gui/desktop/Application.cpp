#include "gui/desktop/Application.h"

#include "core/model/ImageModel.h"
#include "core/util/Settings.h"
#include "gui/dbus/DBusService.h"
#include "gui/desktop/CommandLine.h"
#include "gui/desktop/InstanceServer.h"
#include "gui/desktop/LanguageMenu.h"
#include "gui/desktop/SystemTray.h"
#include "gui/main/MainWindow.h"
#include "gui/rules/PerAppProfiles.h"
#include "gui/skin/ProgramLook.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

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
    : paths_(paths), session_(std::move(options)),
      tray_(std::make_unique<SystemTray>(paths_.skinFolder)), prompts_(tray_->AppIcon()) {
    if (auto* qt = qobject_cast<QApplication*>(QCoreApplication::instance())) ApplyProgramLook(*qt);
    window_ = std::make_unique<MainWindow>(paths_, session_, prompts_, tray_->AppIcon());
    languageMenu_ = std::make_unique<LanguageMenu>(tray_->Menu());
    appProfiles_ = std::make_unique<PerAppProfiles>(session_, *window_, *tray_);
    bus_ = std::make_unique<DBusService>(session_, *window_, appProfiles_->Switcher());
    runEnd_ = [] { QCoreApplication::quit(); };
    Connect();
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
        if (message.guard != kOpenGuard) return false;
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
                    : InstanceMessage{kOpenMessage, kOpenGuard};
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
    QApplication::exec();

    // The exit sequence has run. The transport library's threads are left to
    // end with the process, as are the window and the locks.
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace t740
