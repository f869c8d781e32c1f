// The main window's commands on the keyboard and the user's files as a
// whole: the button menu (restore and back up all profiles), the profile
// menu, the profile manager and the web buttons beside the link. The window
// keeps the buttons and hands their clicks here; what needs the window goes
// through its CommandHost or back as a signal.
#pragma once

#include "core/app/Profiles.h"
#include "core/util/Paths.h"
#include "core/util/Settings.h"
#include "gui/dialogs/AppMessage.h"
#include "gui/dialogs/FileChooser.h"

#include <QObject>
#include <array>
#include <functional>

class QMenu;

namespace t740 {

class CommandHost;
class DeviceSession;
class IniFile;
class ProfileManagerDialog;

// The web buttons beside the link, each shown only when the skin's
// "SCREEN" section gives its address under this name.
struct WebButton {
    const char* skinKey;
    const char* addressKey;
};
inline constexpr std::array<WebButton, 3> kWebButtons = {{{"CONTROL_Network", "NetworkLink"},
                                                          {"CONTROL_Facebook", "FacebookLink"},
                                                          {"CONTROL_twitter", "TwitterLink"}}};

class MainCommands : public QObject {
    Q_OBJECT
public:
    // The menus and buttons are made as children of the host's dialog parent.
    MainCommands(CommandHost& host, DeviceSession& session, const ProgramPaths& paths);
    ~MainCommands() override;

    // Places the web buttons from the main skin; those without an address stay hidden.
    void LayoutWebButtons(const IniFile& skin);

    // The button menu at the cursor.
    void ShowButtonMenu();
    // The profile menu at the cursor.
    void ShowProfileMenu();
    // Restore: a profile file replaces all three profiles, in the store and
    // on the keyboard. Runs as a transfer; false when none could start.
    bool Restore(const QString& file);
    void Restore();
    // Backup: the working model to a profile file.
    void Backup();
    // The profile manager, modal; returns at once.
    void OpenProfileManager();
    // The profile manager's texts follow the language.
    void OnLanguage(int index);

    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    // The SDK server's entry of the button menu, filled each time it opens.
    void SetSdkServerEntry(std::function<void(QMenu&)> fill) { sdkServerEntry_ = std::move(fill); }

    // Null until it was first opened.
    ProfileManagerDialog* ProfileManager() const { return profileManager_; }

signals:
    void restored(ImportResult result);
    // The profile manager's Apply reached the keyboard.
    void profileChoiceApplied(bool ok);
    // The profile or the whole model changed: the window shows it again.
    void profileStateChanged();
    // Commands the window carries out.
    void profileChosen(int profile);
    void aboutRequested();
    void exitRequested();
    void helpRequested();
    void appProfilesRequested();

private:
    void FillButtonMenu();
    void FillProfileMenu();
    void OnProfileMenu(int command);

    CommandHost& host_;
    DeviceSession& session_;
    ProgramPaths paths_;
    QMenu* buttonMenu_ = nullptr;
    QMenu* profileMenu_ = nullptr;
    ProfileManagerDialog* profileManager_ = nullptr;
    FileChooser chooseFile_;
    std::function<void(QMenu&)> sdkServerEntry_;
};

} // namespace t740
