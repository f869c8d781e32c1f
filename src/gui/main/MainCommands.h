// The main window's commands on the keyboard and the user's files as a
// whole: the button menu (restore and back up all profiles), the profile
// menu, the profile manager, the web link and web buttons, and the language
// menu. The window keeps the buttons and hands their clicks here.
#pragma once

#include "core/app/Profiles.h"
#include "core/util/Settings.h"
#include "gui/dialogs/AppMessage.h"
#include "gui/dialogs/FileChooser.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <array>

class QMenu;
class QToolButton;

namespace t740 {

class MainWindow;
class ProfileManagerDialog;

// Commands of the button menu (144) and of the profile menu.
namespace command {
inline constexpr int kRestore = 32776;
inline constexpr int kBackup = 32777;
inline constexpr int kProfileMenu = 1009;
} // namespace command

// The web buttons beside the link, each shown only when the skin's
// "SCREEN" section gives its address under this name.
struct WebButton {
    int id;
    const char* skinKey;
    const char* addressKey;
};
inline constexpr std::array<WebButton, 3> kWebButtons = {
    {{1219, "CONTROL_Network", "NetworkLink"},
     {1220, "CONTROL_Facebook", "FacebookLink"},
     {1221, "CONTROL_twitter", "TwitterLink"}}};

class MainCommands : public QObject {
    Q_OBJECT
public:
    explicit MainCommands(MainWindow& window);
    ~MainCommands() override;

    // Places the web buttons from the main skin; those without an address stay hidden.
    void LayoutWebButtons();

    // Menu 144 at the cursor.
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
    // The language menu of the tray.
    QMenu* LanguageMenu(QWidget* parent);

    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }

    // For tests and the window.
    QMenu* ButtonMenu() const { return buttonMenu_; }
    QMenu* ProfilePopup() const { return profileMenu_; }
    ProfileManagerDialog* ProfileManager() const { return profileManager_; }
    QToolButton* WebButtonOf(int id) const;
    QUrl WebAddress(int id) const;

signals:
    void restored(ImportResult result);
    // The profile manager's Apply reached the keyboard.
    void profileChoiceApplied(bool ok);

private:
    void FillButtonMenu();
    void FillProfileMenu();
    void OnProfileMenu(int command);
    void ChooseLanguage(uint32_t languageId);

    MainWindow& window_;
    QMenu* buttonMenu_ = nullptr;
    QMenu* profileMenu_ = nullptr;
    QPointer<QMenu> languageMenu_;
    ProfileManagerDialog* profileManager_ = nullptr;
    std::array<QToolButton*, kWebButtons.size()> webButtons_{};
    std::array<QUrl, kWebButtons.size()> webAddresses_{};
    FileChooser chooseFile_;
};

} // namespace t740
