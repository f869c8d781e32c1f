// The main window: lives hidden in the tray, opens when the keyboard is
// there, shows the skinned keyboard, and applies the working model. It owns
// the binding to the keyboard and follows what the keyboard reports.
#pragma once

#include "core/app/AppContext.h"
#include "core/app/FrontEnd.h"
#include "core/device/DeviceLink.h"
#include "core/lighting/Lighting.h"
#include "core/text/TextTables.h"
#include "core/util/Paths.h"
#include "gui/dialogs/FirmwarePrompt.h"
#include "gui/main/CAboutDlg.h"
#include "gui/main/KeyboardView.h"
#include "gui/skin/CBaseDialog.h"

#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QLabel;
class QMenu;
class QSystemTrayIcon;

namespace t740 {

class ApplyProgress;
class EditorCommands;
class MainCommands;
class CBrisvane_DlgUpdate;
class JobThread;
class LightingPanel;
class DeviceNotifications;
class EventGate;
class InstanceLock;
class InstanceServer;
class MainFrontEnd;
struct ApplyResult;

// The file beside the profile store that keeps the lighting view switch.
inline constexpr const char* kLightingViewFile = "wskb.ini";

struct MainOptions {
    ProgramPaths paths;
    std::filesystem::path storeFolder;
    std::string transportLibrary; // bound at initialisation
    bool quietStart = false;      // never open by itself
    std::optional<ExchangeTiming> timing;
};

class CBrisvaneDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 102;

    explicit CBrisvaneDlg(MainOptions options);
    ~CBrisvaneDlg() override;

    // The initialisation, run once while the window is hidden. False, with
    // the reason, when the keyboard's transport cannot be bound: the program
    // then ends.
    bool Start(std::string* error);

    // The instance lock the exit sequence lets go, and its server.
    void SetInstance(InstanceLock* lock, InstanceServer* server);

    // Requests from other instances; false for a guard value not theirs.
    bool OnOpenRequest(uint32_t guard);
    bool OnKillRequest(uint32_t guard);
    // --firmware-update: opens the firmware update dialog once the window is
    // initialised, without waiting for it to close.
    bool OnFirmwareUpdateRequest(uint32_t guard);
    // UM_OPEN: the Open command, then the firmware version check.
    void OpenAndCheckVersion();

    // Commands.
    void Open();
    void About();
    void Exit();
    void Help();
    void OpenLink();
    void Apply();
    // Apply, returning once it is done; the window keeps answering meanwhile.
    void ApplyAndWait();
    // Runs a job that writes the keyboard as a whole (Apply, restore, the
    // profile manager's choice) on a thread of its own, with the progress
    // picture turning; `done` runs on the window's thread afterwards. False,
    // and nothing run, while another such job runs.
    bool RunTransfer(std::function<void()> job, std::function<void()> done);
    // After the profile or the whole model changed: the profile buttons, the
    // key buttons, Flip and the profile manager button.
    void RefreshProfileState();
    // Opens a link or the help page; says so when nothing can open it.
    void OpenUrl(const QUrl& url);
    // Exit as the user asks for it: with changes not yet applied, asks
    // first whether to apply them, drop them or stay.
    void ExitAsked();
    void OnCommand(int id);
    // Command 32780: the firmware update dialog.
    void RunUpdateDialog();

    // Messages the window handles on its own thread.
    void OnInit();
    void OnLanguage(int index);
    void OnDetached();
    void OnLayer(int layer, const KeyPrompts& prompts);
    void OnProfileReloaded(int profile, const LightingState& lighting);
    void ShowPrompts(const KeyPrompts& prompts);
    void SetTrayIcon(TrayIcon icon);
    void StartRefreshTimer();

    // Called from any thread that holds or may take ModelLock: the prompts of
    // the current profile, in the window's language.
    KeyPrompts CollectPrompts();

    // The lighting view flag; the preview timer runs only while it is on and
    // the window shows.
    void SetLightingView(bool on);

    // Where messages and questions go; message boxes unless replaced.
    using MessageSink = std::function<void(const QString&, FrontEnd::MessageStyle)>;
    using QuestionSink = std::function<bool(const QString&)>;
    void SetMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }
    void SetQuestionSink(QuestionSink sink) { questionSink_ = std::move(sink); }
    void ShowMessage(const QString& text, FrontEnd::MessageStyle style);
    bool Ask(const QString& question);
    // What opening a link or the help page does; the desktop's opener unless
    // replaced.
    void SetUrlOpener(std::function<bool(const QUrl&)> opener) { urlOpener_ = std::move(opener); }
    // The exit question: 0 apply and quit, 1 quit without applying, 2 stay.
    using ExitQuestion = std::function<int()>;
    void SetExitQuestion(ExitQuestion question) { exitQuestion_ = std::move(question); }
    // What ends the run once the exit sequence is done; quits the
    // application unless replaced.
    void SetRunEnd(std::function<void()> end) { runEnd_ = std::move(end); }

    // Blocks until UM_INIT was handled; at once while shutting down.
    void WaitUntilInitialised();

    // Stops taking calls from other threads, waits for those under way, and
    // lets the keyboard go. The destructor does it too.
    void Shutdown();

    // State, for the tray and for tests.
    AppContext& Context() { return context_; }
    DeviceLink& Link() { return *link_; }
    DeviceNotifications* Notifications() { return notifications_.get(); }
    KeyboardView& View() { return *view_; }
    LightingPanel* Panel() const { return panel_; }
    JobThread* Jobs() const { return jobs_.get(); }
    CPngButton* Control(int id) const;
    bool InitDone() const { return initDone_; }
    bool Applying() const { return applyThread_.joinable(); }
    const MainOptions& Options() const { return options_; }
    MainCommands& Commands() { return *mainCommands_; }
    EditorCommands& Editors() { return *editorCommands_; }
    bool ExitSequenceRan() const { return exitSequenceRan_; }
    TrayIcon CurrentTrayIcon() const { return trayIcon_; }
    QSystemTrayIcon* Tray() const { return tray_; }
    QMenu* TrayMenu() const { return trayMenu_; }
    CAboutDlg* AboutBox() const { return about_; }
    CBrisvane_DlgUpdate* UpdateDialog() const { return updateDlg_; }
    FirmwarePrompt& VersionPrompt() { return firmwarePrompt_; }
    bool CheckingVersion() const { return versionThread_.joinable(); }
    const ApplyProgress& Progress() const { return *progress_; }
    const QTimer& PreviewTimer() const { return previewTimer_; }
    const QTimer& RefreshTimer() const { return refreshTimer_; }
    const LightingState& Lighting() const { return lighting_; }
    QString ConfiguredLink() const { return link_text_; }
    int LanguageIndex() const { return languageIndex_; }
    int OpenCount() const { return openCount_; }

signals:
    void opened();
    void applied(bool ok);
    void exited();
    void lightingRefreshed();
    // UM_LANG: windows that keep texts (the editor) reload them.
    void languageChanged(int index);
    void previewTick();

protected:
    void OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    void LayoutCommandButtons();
    CPngButton* PlaceButton(int id, std::string_view key, const SheetSet& sheets);
    void SetToolWindow(bool tool);
    void CreateTray();
    void RunExitSequence();
    void OnApplyDone(const ApplyResult& result);
    void OnRefreshTimer();
    void OnPreviewTimer();
    void UpdatePreviewTimer();
    void CheckFirmwareVersion();
    QUrl HelpPage() const;
    void RestoreDefaults();
    void MakeLightingPanel();

    MainOptions options_;
    AppContext context_;
    std::unique_ptr<DeviceLink> link_;
    std::unique_ptr<MainFrontEnd> frontEnd_;
    std::unique_ptr<DeviceNotifications> notifications_;
    std::unique_ptr<EventGate> gate_;
    std::string bindError_;
    LanguageTexts texts_;
    std::atomic<int> languageIndex_{0};
    SettingsKey profilesSettings_;
    LightingState lighting_;

    QIcon appIcon_;
    QIcon trayIcons_[3];
    KeyboardView* view_ = nullptr;
    std::unique_ptr<JobThread> jobs_; // device work off this thread
    LightingPanel* panel_ = nullptr;
    KeyboardView::Sheets sheets_; // loaded once, shared by every button
    std::map<int, CPngButton*> commands_;
    QLabel* progressPicture_ = nullptr;
    QLabel* reportLabel_ = nullptr;
    std::unique_ptr<ApplyProgress> progress_;
    QString link_text_;

    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;
    TrayIcon trayIcon_ = TrayIcon::Disconnected;
    QPointer<CAboutDlg> about_;
    CBrisvane_DlgUpdate* updateDlg_ = nullptr;
    FirmwarePrompt firmwarePrompt_;
    std::thread bootThread_;
    std::thread versionThread_;

    InstanceLock* instanceLock_ = nullptr;
    InstanceServer* instanceServer_ = nullptr;

    QTimer refreshTimer_; // 1051
    QTimer previewTimer_; // 1052

    std::thread applyThread_;
    std::function<void()> afterApply_;
    bool exitPending_ = false;
    bool exitSequenceRan_ = false;
    bool started_ = false;
    int openCount_ = 0;

    std::mutex initMutex_;
    std::condition_variable initChanged_;
    std::atomic<bool> initDone_{false};

    MessageSink messageSink_;
    QuestionSink questionSink_;
    std::function<bool(const QUrl&)> urlOpener_;
    ExitQuestion exitQuestion_;
    MainCommands* mainCommands_ = nullptr;
    EditorCommands* editorCommands_ = nullptr;
    std::function<void()> transferDone_;
    std::function<void()> runEnd_;
};

} // namespace t740
