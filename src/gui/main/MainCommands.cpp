/*
 * Carries out the main window's whole-keyboard commands: the button menu with restore and backup,
 * the profile menu, the profile manager and the web buttons. Both menus are cleared and rebuilt
 * each time they are shown, so enabled and checked states follow the current worker and profile
 * state. Restore and the profile manager's Apply run through the host's RunTransfer: a worker step
 * followed by a finishing step on the window's side. A result shared between the two steps carries
 * the outcome, which is reported through signals. The file dialog goes through a replaceable
 * chooser, which by default is ChooseFile on the dialog parent.
 */
#include "gui/main/MainCommands.h"

#include "core/app/AppContext.h"
#include "core/device/Commands.h"
#include "core/text/FormatText.h"
#include "core/text/Language.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/device/DeviceSession.h"
#include "gui/dialogs/ProfileManagerDialog.h"
#include "gui/main/CommandHost.h"
#include "gui/skin/ImageButton.h"
#include "gui/skin/ProgramLook.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QToolButton>
#include <functional>

namespace t740 {

namespace {

QString Text(std::string_view key, int index) {
    return QString::fromStdString(LookupText(key, index));
}

} // namespace

MainCommands::MainCommands(CommandHost& host, DeviceSession& session, const ProgramPaths& paths)
    : QObject(host.DialogParent()), host_(host), session_(session), paths_(paths) {
    QWidget* parent = host_.DialogParent();
    chooseFile_ = [parent](const FileRequest& request) { return ChooseFile(parent, request); };
    buttonMenu_ = new QMenu(parent);
    buttonMenu_->setObjectName(QStringLiteral("buttonMenu"));
    DressMenu(*buttonMenu_);
    profileMenu_ = new QMenu(parent);
    profileMenu_->setObjectName(QStringLiteral("profileMenu"));
    DressMenu(*profileMenu_);
    // The profile button's tip would cover the menu it opens: it rests while
    // the menu is open.
    const auto tipWhile = [parent](bool active) {
        // findChild looks through all descendants of the parent by object name. If no profile
        // button exists, nothing happens.
        if (auto* b = parent->findChild<ImageButton*>(QStringLiteral("FUNC_PROFILES")))
            b->SetTooltip(b->Tooltip(), active);
    };
    connect(profileMenu_, &QMenu::aboutToShow, this, [tipWhile] { tipWhile(false); });
    connect(profileMenu_, &QMenu::aboutToHide, this, [tipWhile] { tipWhile(true); });
}

MainCommands::~MainCommands() = default;

// ---------------------------------------------------------------- button menu

void MainCommands::FillButtonMenu() {
    // In menu order; an entry without text is a separator. An entry marked
    // idle-only is grey while a keyboard job runs: a restore then would mix
    // two images.
    struct Entry {
        std::string_view text;
        std::function<void()> run;
        bool idleOnly = false;
    };
    // Where the SDK server's switch stands, in a block of its own.
    constexpr std::string_view kSdkServerSlot = "\x01";
    const Entry entries[] = {
        {TextKey("MENU_1"), [this] { Restore(); }, true},
        {TextKey("MENU_2"), [this] { Backup(); }},
        {{}, {}},
        {TextKey("APP_PROFILES_MENU"), [this] { emit appProfilesRequested(); }},
        {kSdkServerSlot, {}},
        {{}, {}},
        {TextKey("MENU_3"), [this] { emit aboutRequested(); }},
        {TextKey("MENU_4"), [this] { emit exitRequested(); }},
    };
    const int index = host_.LanguageIndex();
    // The menu is rebuilt on every show, so the idle-only state reflects whether the worker is
    // busy at that moment.
    buttonMenu_->clear();
    for (const Entry& e : entries) {
        if (e.text == kSdkServerSlot) {
            // If no callback is set, the slot adds nothing. The separators around it stay.
            if (sdkServerEntry_) sdkServerEntry_(*buttonMenu_);
            continue;
        }
        if (e.text.empty()) {
            buttonMenu_->addSeparator();
            continue;
        }
        QAction* action = buttonMenu_->addAction(Text(e.text, index));
        // Restore is disabled while the worker is busy. Backup is enabled at all times.
        action->setEnabled(!e.idleOnly || !session_.Worker().Busy());
        connect(action, &QAction::triggered, this, e.run);
    }
}

void MainCommands::ShowButtonMenu() {
    FillButtonMenu();
    buttonMenu_->popup(QCursor::pos());
}

void MainCommands::Restore() {
    const int index = host_.LanguageIndex();
    const QString file =
        chooseFile_({false, Text(TextKey("MAIN_RESTORE_TITLE"), index), QDir::homePath(),
                     ProfileFileFilter(), QStringLiteral("kbp")});
    // An empty name means the dialog was cancelled, and nothing is run.
    if (!file.isEmpty()) Restore(file);
}

bool MainCommands::Restore(const QString& file) {
    AppContext& context = session_.Context();
    const std::filesystem::path path(file.toStdString());
    // The result is shared between the worker step and the finishing step, so the finishing step
    // reads what the import set. Invalid is the starting value, so no profileStateChanged is
    // emitted unless the import sets something else.
    auto result = std::make_shared<ImportResult>(ImportResult::Invalid);
    return host_.RunTransfer(
        [&context, path, result] {
            // Validated, loaded, stored and written to the keyboard; a file
            // that is refused changes nothing and says why.
            *result = ImportProfileFile(context, path);
        },
        [this, result] {
            if (*result != ImportResult::Invalid) emit profileStateChanged();
            // Held as changes not applied, for Apply to write whole.
            if (*result == ImportResult::NotUploaded || *result == ImportResult::OnlyLoaded)
                host_.ShowMessage(Text(TextKey("MAIN_RESTORE_PENDING"), host_.LanguageIndex()),
                                  FrontEnd::MessageStyle::TopMost);
            // restored is emitted for every outcome, including Invalid, so the window can report
            // each one.
            emit restored(*result);
        });
}

void MainCommands::Backup() {
    const int index = host_.LanguageIndex();
    const QString file = chooseFile_({true, Text(TextKey("MAIN_BACKUP_TITLE"), index),
                                      QDir::homePath() + QStringLiteral("/backup.kbp"),
                                      ProfileFileFilter(), QStringLiteral("kbp")});
    if (file.isEmpty()) return;
    // The export writes the working model at once, not as a transfer. A failure is logged to
    // stderr and shown with the file name put into the message text.
    std::string error;
    if (!ExportProfileFile(file.toStdString(), &error)) {
        std::fprintf(stderr, "t740lmx: %s\n", error.c_str());
        host_.ShowMessage(QString::fromStdString(FormatText(
                              LookupText(TextKey("FILE_WRITE_FAILED"), index), file.toStdString())),
                          FrontEnd::MessageStyle::Error);
    }
}

// ---------------------------------------------------------------- profile menu

void MainCommands::FillProfileMenu() {
    profileMenu_->clear();
    for (const ProfileMenuItem& item : ProfileMenu(session_.Context()).items) {
        // A command of 0 marks a separator.
        if (item.command == 0) {
            profileMenu_->addSeparator();
            continue;
        }
        QAction* a = profileMenu_->addAction(QString::fromStdString(item.caption));
        a->setData(item.command);
        a->setCheckable(true);
        a->setChecked(item.checked);
        const int id = item.command;
        // The command is captured by value, because the item goes away after the loop.
        connect(a, &QAction::triggered, this, [this, id = id] { OnProfileMenu(id); });
    }
}

void MainCommands::ShowProfileMenu() {
    FillProfileMenu();
    profileMenu_->popup(QCursor::pos());
}

void MainCommands::OnProfileMenu(int id) {
    // Commands below kProfileMenuFirst give a negative n. For example, kProfileMenuFirst + 1 gives
    // n = 1, which chooses profile 1, while a command at or past kProfileMenuFirst + kProfileCount
    // falls back to profile 0.
    const int n = id - kProfileMenuFirst;
    if (n >= 0) {
        emit profileChosen(n >= kProfileCount ? 0 : n);
        return;
    }
    // The default profile names no on-board profile: nothing is set, the
    // keys and the menu are shown again.
    emit profileStateChanged();
}

// ---------------------------------------------------------------- profile manager

void MainCommands::OpenProfileManager() {
    // The dialog is made on first use and kept, with its connections, for later calls.
    if (!profileManager_) {
        profileManager_ = new ProfileManagerDialog(
            paths_, session_.Context(), SettingsKey::AppSection("PROFILES"), host_.DialogParent());
        connect(profileManager_, &ProfileManagerDialog::helpRequested, this,
                &MainCommands::helpRequested);
        connect(profileManager_, &ProfileManagerDialog::applyRequested, this, [this](int profile) {
            AppContext& context = session_.Context();
            // Set by the worker step, which runs ApplyProfileChoice, and read by the finishing
            // step. The finishing step emits profileStateChanged whether or not the apply
            // succeeded.
            auto ok = std::make_shared<bool>(false);
            host_.RunTransfer(
                [&context, profile, ok] { *ok = ApplyProfileChoice(context, profile); },
                [this, ok] {
                    emit profileStateChanged();
                    emit profileChoiceApplied(*ok);
                });
        });
    }
    // An open dialog is brought to the front instead of being opened a second time.
    if (profileManager_->isVisible()) {
        profileManager_->raise();
        return;
    }
    // QDialog::open shows the dialog window-modal and returns without waiting.
    profileManager_->open();
}

void MainCommands::OnLanguage(int) {
    if (profileManager_) profileManager_->OnLanguage();
}

// ---------------------------------------------------------------- links

void MainCommands::LayoutWebButtons(const IniFile& skin) {
    // One tool button is made per entry of kWebButtons. Each is placed from the skin's button
    // section under its skin key.
    for (const WebButton& w : kWebButtons) {
        auto* b = new QToolButton(host_.DialogParent());
        b->setObjectName(QString::fromUtf8(w.skinKey));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        PlaceControl(*b, skin, skin::kButtonSection, w.skinKey);
        const std::optional<std::string> address = ReadScreenValue(skin, w.addressKey);
        const QUrl url = address ? QUrl(QString::fromStdString(*address)) : QUrl();
        b->setToolTip(url.toString());
        // No address of the program's own: never a placeholder.
        const bool shown = url.isValid() && !url.isEmpty();
        b->setVisible(shown);
        // The icon theme is searched on disk and the style sheet parsed: only
        // for a button that shows.
        if (shown) {
            b->setIcon(QIcon::fromTheme(QStringLiteral("internet-web-browser")));
            b->setStyleSheet("QToolButton { border: none; background: transparent; }"
                             "QToolButton:hover { background: rgba(255, 130, 0, 60); }");
        }
        // The connection is made for hidden buttons too. They simply cannot be clicked.
        connect(b, &QToolButton::clicked, this, [this, url] { host_.OpenUrl(url); });
    }
}

} // namespace t740
