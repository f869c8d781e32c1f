#include "gui/desktop/Application.h"

#include "core/model/ImageModel.h"
#include "core/util/Paths.h"
#include "core/util/Settings.h"
#include "gui/desktop/InstanceServer.h"
#include "gui/desktop/SingleInstance.h"
#include "gui/desktop/SystemTray.h"
#include "gui/device/DeviceSession.h"
#include "gui/main/MainWindow.h"

#include <QApplication>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace t740 {

namespace {

void Say(const std::string& line) {
    std::fprintf(stderr, "t740lmx: %s\n", line.c_str());
}

// Tooltips, message boxes and menus in the skin's colours.
constexpr const char* kStyle = R"(
QToolTip { color: #e8eaed; background: #1c1f24; border: 1px solid #ff8200; padding: 3px; }
QMessageBox { background: #16181c; }
QMessageBox QLabel { color: #d8dadd; font-size: 10pt; }
QMessageBox QPushButton { color: #ffffff; background: #2c3037; border: 1px solid #3c424b;
  padding: 5px 18px; min-width: 60px; }
QMessageBox QPushButton:hover, QMessageBox QPushButton:focus { border-color: #ff8200; }
QMenu { background: #1c1f24; color: #e8eaed; border: 1px solid #3c424b; padding: 4px; }
QMenu::item { padding: 5px 28px 5px 18px; }
QMenu::item:selected { background: #ff8200; color: #101010; }
)";

// The companion program beside the program's data, when one is installed;
// whether it starts makes no difference to this program.
void StartCompanion(const std::filesystem::path& program) {
    if (access(program.c_str(), X_OK) != 0) return;
    QProcess::startDetached(QString::fromStdString(program.string()), {});
}

} // namespace

Application::Application(int argc, char** argv) : argc_(argc), argv_(argv) {
    for (int i = 1; i < argc; ++i) args_.emplace_back(argv[i]);
}

int Application::Run() {
    const CommandLine command = ParseCommandLine(args_);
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
        if (runtime &&
            SendToRunningInstance(*runtime, {UM_KILL, kKillGuard}, &error) == SendResult::Failed)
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
                command.firmwareUpdate ? InstanceMessage{UM_FIRMWARE_UPDATE, kFirmwareUpdateGuard}
                                       : InstanceMessage{UM_OPEN, kOpenGuard};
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

    QApplication app(argc_, argv_);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName("t740lmx");
    QApplication::setApplicationVersion(T740_VERSION);
    app.setStyleSheet(kStyle);
    StartCompanion(paths.companionProgram);

    SessionOptions options;
    options.storeFolder = UserDataFolder();
    options.programFolder = paths.folder;
    options.transportLibrary = TransportLibraryFile(command.simulate);
    options.quietStart = command.quietStart;
    // The application owns the keyboard's session and the tray; the window
    // works with both.
    DeviceSession session(options);
    SystemTray tray(paths.skinFolder);
    auto window = std::make_unique<MainWindow>(paths, session, tray);
    std::unique_ptr<InstanceServer> server;
    if (lock) {
        server =
            std::make_unique<InstanceServer>(lock->ListenFd(), [&window](const InstanceMessage& m) {
                if (m.message == UM_OPEN) return window->OnOpenRequest(m.guard);
                if (m.message == UM_KILL) return window->OnKillRequest(m.guard);
                if (m.message == UM_FIRMWARE_UPDATE)
                    return window->OnFirmwareUpdateRequest(m.guard);
                return false;
            });
        window->SetInstance(lock.get(), server.get());
    }
    if (!window->Start(&error)) {
        Say(error);
        if (lock) lock->Release();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    if (command.firmwareUpdate) window->OnFirmwareUpdateRequest(kFirmwareUpdateGuard);
    QApplication::exec();

    // The exit sequence has run. The transport library's threads are left to
    // end with the process, as are the window and the locks.
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace t740
