// The main window: the skinned dialog with the keyboard view and the
// command buttons. It lives hidden while the program sits in the tray and
// opens when the keyboard is there. Its commands are slots, wired to the
// buttons, the tray menu and the other instances' requests; what talks to
// the keyboard goes through the device session, whose results come back as
// signals.
#pragma once

#include "core/app/FrontEnd.h"
#include "core/app/Profiles.h"
#include "core/app/Sync.h"
#include "core/lighting/Lighting.h"
#include "core/util/Paths.h"
#include "core/util/Settings.h"
#include "gui/dialogs/AboutDialog.h"
#include "gui/dialogs/FirmwarePrompt.h"
#include "gui/main/KeyboardView.h"
#include "gui/skin/SkinnedDialog.h"

#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>

class QLabel;

namespace t740 {

class ApplyProgress;
class FirmwareUpdateDialog;
class DeviceJobs;
class DeviceSession;
class EditorCommands;
class LightingPanel;
class InstanceLock;
class InstanceServer;
class MainCommands;
class SystemTray;
struct AppContext;

class MainWindow : public SkinnedDialog {
    Q_OBJECT
public:
    // The session and the tray belong to the application and outlive the window.
    MainWindow(const ProgramPaths& paths, DeviceSession& session, SystemTray& tray);
    ~MainWindow() override;

    // Binds the keyboard's transport, lays the window out while hidden and
    // starts following the keyboard. False, with the reason, when the
    // transport cannot be bound: the program then ends.
    bool Start(std::string* error);

    // The instance lock the exit sequence lets go, and its server.
    void SetInstance(InstanceLock* lock, InstanceServer* server);
    // Requests from other instances; false for a guard value not theirs.
    bool OnOpenRequest(uint32_t guard);
    bool OnKillRequest(uint32_t guard);
    bool OnFirmwareUpdateRequest(uint32_t guard);

    // Where messages and questions go, the session's included; message
    // boxes unless replaced.
    using MessageSink = std::function<void(const QString&, FrontEnd::MessageStyle)>;
    using QuestionSink = std::function<bool(const QString&)>;
    void SetMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }
    void SetQuestionSink(QuestionSink sink) { questionSink_ = std::move(sink); }
    void ShowMessage(const QString& text, FrontEnd::MessageStyle style);
    bool Ask(const QString& question);
    // What opening a link or the help page does; the desktop's opener unless
    // replaced. False when nothing could open it.
    void SetUrlOpener(std::function<bool(const QUrl&)> opener) { urlOpener_ = std::move(opener); }
    // The exit question: 0 apply and quit, 1 quit without applying, 2 stay.
    using ExitQuestion = std::function<int()>;
    void SetExitQuestion(ExitQuestion question) { exitQuestion_ = std::move(question); }
    // What ends the run once the exit sequence is done; quits the
    // application unless replaced.
    void SetRunEnd(std::function<void()> end) { runEnd_ = std::move(end); }

    // Runs a job that writes the keyboard as a whole (restore, the profile
    // manager's choice) on the device worker, with the progress picture
    // turning and the controls that would start another disabled; `done`
    // runs on the window's thread afterwards. False, and nothing run, while
    // another such job runs.
    bool RunTransfer(std::function<void()> job, std::function<void()> done);
    // After the profile or the whole model changed: the profile buttons, the
    // key buttons, Flip and the profile manager button.
    void RefreshProfileState();
    // Opens a link or the help page; says so when nothing can open it.
    void OpenUrl(const QUrl& url);

    // The parts of the window other windows and panels work with.
    DeviceSession& Session() { return session_; }
    AppContext& Context();
    const ProgramPaths& Paths() const { return paths_; }
    MainCommands& Commands() { return *mainCommands_; }
    int LanguageIndex() const { return languageIndex_; }
    KeyboardView& View() { return *view_; }
    LightingPanel* Panel() const { return panel_; }
    ImageButton* Control(int id) const;
    const ApplyProgress& Progress() const { return *progress_; }
    FirmwarePrompt& VersionPrompt() { return firmwarePrompt_; }
    EditorCommands& Editors() { return *editorCommands_; }
    AboutDialog* AboutBox() const { return about_; }
    FirmwareUpdateDialog* UpdateDialog() const { return updateDlg_; }
    // The lighting as last read from the keyboard.
    const LightingState& Lighting() const { return lighting_; }
    QString ConfiguredLink() const { return linkText_; }
    // Timer 1052 runs only while the lighting view shows.
    bool PreviewRunning() const { return previewTimer_.isActive(); }

public slots:
    // Commands.
    void Open();
    void OpenAndCheckVersion(); // UM_OPEN
    void About();
    // Exit as the user asks for it: with changes not yet applied, asks
    // first whether to apply them, drop them or stay.
    void ExitAsked();
    void Exit();
    void Help();
    void OpenLink();
    void Apply();
    void ApplyAndHide(); // OK
    void RestoreDefaults();
    void SelectProfile(int profile);
    void RunUpdateDialog(); // command 32780
    void ShowButtonMenu();  // 1139
    void ShowProfileMenu(); // 1009
    void OpenProfileManager();
    void OnLanguage(int index);
    // The lighting view flag; the preview timer runs only while it is on and
    // the window shows.
    void SetLightingView(bool on);

signals:
    void opened();
    void applied(bool ok);
    void profileSelected(bool switched);
    void exited();
    void lightingRefreshed();
    // UM_LANG: windows that keep texts (the editor) reload them.
    void languageChanged(int index);
    void previewTick();

protected:
    void SetUpControls() override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    void ConnectSession();
    void LayoutCommandButtons();
    ImageButton* PlaceButton(int id, std::string_view key, const SheetSet& sheets);
    void SetToolWindow(bool tool);
    void OnInit();
    void OnApplied(const ApplyResult& result);
    void ShowSwitchOutcome(const SwitchOutcome& outcome);
    void OnBusy(bool busy);
    void UpdateCommandStates();
    void HighlightProfile(int profile);
    void ShowPrompts();
    void OnLayer(int layer);
    void OnDetached();
    void OnRefreshTimer();
    void OnPreviewTimer();
    void UpdatePreviewTimer();
    void RunExitSequence();
    void ShowResultMessages(const std::vector<std::string>& messages);
    QString Text(std::string_view key) const;
    QUrl HelpPage() const;
    void MakeLightingPanel();
    // The profile check before the lighting view turns on.
    void CheckProfile(std::function<void(bool)> done);
    // Asks what becomes of changes not yet applied, when there are any.
    PendingChanges PendingChangesAnswer();

    ProgramPaths paths_;
    DeviceSession& session_;
    SystemTray& tray_;
    SettingsKey profilesSettings_;
    int languageIndex_ = 0;
    LightingState lighting_;

    QIcon appIcon_;
    KeyboardView* view_ = nullptr;
    std::unique_ptr<DeviceJobs> jobs_; // the panel's writes, on the session's worker
    LightingPanel* panel_ = nullptr;
    KeyboardView::Sheets sheets_; // loaded once, shared by every button
    std::map<int, ImageButton*> commands_;
    QLabel* progressPicture_ = nullptr;
    QWidget* shield_ = nullptr; // eats input until the first reads are done
    bool progressShown_ = false;
    QLabel* reportLabel_ = nullptr;
    std::unique_ptr<ApplyProgress> progress_;
    QString linkText_;

    QPointer<AboutDialog> about_;
    FirmwareUpdateDialog* updateDlg_ = nullptr;
    FirmwarePrompt firmwarePrompt_;

    InstanceLock* instanceLock_ = nullptr;
    InstanceServer* instanceServer_ = nullptr;

    QTimer refreshTimer_; // 1051
    QTimer previewTimer_; // 1052
    bool lightingReadPending_ = false;

    std::function<void()> afterApply_;
    bool exitPending_ = false;
    bool exitSequenceRan_ = false;
    bool started_ = false;
    bool initDone_ = false;
    int openCount_ = 0;

    MessageSink messageSink_;
    QuestionSink questionSink_;
    std::function<bool(const QUrl&)> urlOpener_;
    ExitQuestion exitQuestion_;
    MainCommands* mainCommands_ = nullptr;
    EditorCommands* editorCommands_ = nullptr;
    std::function<void()> runEnd_;
};

} // namespace t740
