// The main window: the skinned dialog with the keyboard view and the
// command buttons. It lives hidden while the program sits in the tray and
// opens when the keyboard is there. Its commands are slots, wired to its
// buttons and, by the application, to the tray menu and the other
// instances' requests; what talks to the keyboard goes through the device
// session, whose results come back as signals.
#pragma once

#include "core/app/FrontEnd.h"
#include "core/app/Profiles.h"
#include "core/app/Sync.h"
#include "core/lighting/Lighting.h"
#include "core/util/Paths.h"
#include "core/util/Settings.h"
#include "gui/dialogs/FileChooser.h"
#include "gui/dialogs/FirmwarePrompt.h"
#include "gui/main/CommandHost.h"
#include "gui/main/KeyboardView.h"
#include "gui/main/TabOrder.h"
#include "gui/main/TrayPresence.h"
#include "gui/main/WindowOpener.h"
#include "gui/skin/SkinnedDialog.h"

#include <QIcon>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>

class QLabel;

namespace t740 {

class ApplyCommands;
class ApplyProgress;
class CommandButtons;
class DeviceSession;
class EditorCommands;
class FirmwareUpdates;
class HelpAndLinks;
class ImageButton;
class LightingPanel;
class LightingView;
class MainCommands;
class ProfileDisplay;
class ProfileSwitching;
class UserPrompts;

class MainWindow : public SkinnedDialog, private CommandHost {
    Q_OBJECT
public:
    // The session and the prompts belong to the application and outlive
    // the window.
    MainWindow(const ProgramPaths& paths, DeviceSession& session, const UserPrompts& prompts,
               const QIcon& appIcon);
    ~MainWindow() override;

    // Messages and questions, the session's included.
    void ShowMessage(const QString& text, FrontEnd::MessageStyle style) override;
    bool Ask(const QString& question) override;
    // Where the restore and backup files are chosen; Qt's file dialog unless
    // replaced.
    void SetFileChooser(FileChooser chooser);
    // What the firmware version prompt asks and does; replaceable for tests.
    FirmwarePrompt& VersionPrompt();
    // The button menu's commands (the application adds its entries).
    MainCommands& Commands() { return *mainCommands_; }

    // Opens a link or the help page; says so when nothing can open it.
    void OpenUrl(const QUrl& url) override;
    int LanguageIndex() const override { return languageIndex_; }

    // Whether the desktop shows the tray icon. Without one the window is the
    // program's only face: Cancel and closing minimise it instead of hiding,
    // and it opens with no keyboard too, saying so on itself.
    void SetTrayAvailable(bool available);
    bool TrayAvailable() const { return tray_.Available(); }
    // The activation token of the start that asked for the window (Wayland's
    // xdg-activation), used by the next opening.
    void SetActivationToken(const QString& token) { opener_.SetActivationToken(token); }
    // Its dialogs that a profile switch must wait for.
    bool EditorOpen() const;
    bool ProfileManagerOpen() const;
    bool ProfileManagerChanged() const;

    // The exit sequence's part here: every window of the program closes,
    // the pictures go, and nothing starts a keyboard job again.
    void CloseForExit();

public slots:
    // Commands.
    void Open();
    // Onto the taskbar without taking the focus (a start without a tray).
    void OpenMinimised();
    // Opens and checks the firmware version (another start's request).
    void OpenAndCheckVersion();
    void About();
    // Exit as the user asks for it: with changes not yet applied, asks
    // first whether to apply them, drop them or stay; then exitRequested.
    void ExitAsked();
    void Help();
    void OpenLink();
    void Apply();
    void ApplyAndHide(); // OK
    void RestoreDefaults();
    void SelectProfile(int profile);
    void RunUpdateDialog();
    void ShowButtonMenu();
    void ShowProfileMenu();
    void OpenProfileManager();
    void OnLanguage(int index);
    // The lighting view flag; the preview timer runs only while it is on and
    // the window shows.
    void SetLightingView(bool on);

signals:
    // The window is laid out and ready: the tray icon may show.
    void initialised();
    void opened();
    void applied(bool ok);
    void profileSelected(bool switched);
    // The user asked to end the program (any question about pending
    // changes was answered).
    void exitRequested();
    void lightingRefreshed();
    // Windows that keep texts (the editor, the tray) reload them.
    void languageChanged(int index);
    void previewTick();
    // The per-application profiles window was asked for (its menu entry).
    void appProfilesRequested();

protected:
    void SetUpControls() override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;
    bool focusNextPrevChild(bool next) override;

private:
    // CommandHost.
    bool RunTransfer(std::function<void()> job, std::function<void()> done) override;
    QWidget* DialogParent() override { return this; }

    void ConnectSession();
    void ShowWindowed(bool minimised);
    // The notice over the keyboard picture while no keyboard is there.
    void UpdateNotice();
    void ConnectCommands();
    void LayoutCommandButtons();
    void FinishStart();
    void ShowSwitchOutcome(const SwitchOutcome& outcome);
    void OnBusy(bool busy);
    void UpdateCommandStates();
    void OnDetached();
    QString Text(std::string_view key) const;
    void MakeLightingPanel();

    ProgramPaths paths_;
    DeviceSession& session_;
    const UserPrompts& prompts_;
    SettingsKey profilesSettings_;
    int languageIndex_ = 0;

    QIcon appIcon_;
    KeyboardView* view_ = nullptr;
    std::unique_ptr<ProfileDisplay> display_;
    LightingView* lighting_ = nullptr;
    LightingPanel* panel_ = nullptr; // the lighting view's
    KeyboardView::Sheets sheets_;    // loaded once, shared by every button
    CommandButtons* buttons_ = nullptr;
    ApplyProgress* progress_ = nullptr;
    WindowOpener opener_;
    TrayPresence tray_;
    HelpAndLinks* help_ = nullptr;
    FirmwareUpdates* firmware_ = nullptr;
    TabOrder tabOrder_;
    ApplyCommands* changes_ = nullptr;

    bool closedForExit_ = false;
    bool initDone_ = false;

    MainCommands* mainCommands_ = nullptr;
    ProfileSwitching* switching_ = nullptr;
    EditorCommands* editorCommands_ = nullptr;
};

} // namespace t740
