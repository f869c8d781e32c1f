#include "gui/main/MainCommands.h"

#include "core/app/AppContext.h"
#include "core/device/Commands.h"
#include "core/text/FormatText.h"
#include "core/text/Language.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/device/DeviceSession.h"
#include "gui/dialogs/ProfileManagerDialog.h"
#include "gui/main/ControlIds.h"
#include "gui/main/MainWindow.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QActionGroup>
#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QToolButton>

namespace t740 {

namespace {

QString Text(std::string_view key, int index) {
    return QString::fromStdString(LookupText(key, index));
}

// The languages the program ships, named in their own language.
struct LanguageChoice {
    uint32_t id;
    const char* name;
};
constexpr LanguageChoice kLanguageChoices[] = {
    {1033, "English"}, {2052, "简体中文"}, {1028, "繁體中文"}, {1036, "Français"}};

} // namespace

MainCommands::MainCommands(MainWindow& window) : QObject(&window), window_(window) {
    chooseFile_ = [this](const FileRequest& request) { return ChooseFile(&window_, request); };
    buttonMenu_ = new QMenu(&window_);
    profileMenu_ = new QMenu(&window_);
}

MainCommands::~MainCommands() = default;

// ---------------------------------------------------------------- button menu

void MainCommands::FillButtonMenu() {
    const int index = window_.LanguageIndex();
    buttonMenu_->clear();
    const std::pair<int, std::string_view> items[] = {{command::kRestore, TextKey("MENU_1")},
                                                      {command::kBackup, TextKey("MENU_2")},
                                                      {0, {}},
                                                      {ids::kAbout, TextKey("MENU_3")},
                                                      {ids::kExitAlso, TextKey("MENU_4")}};
    for (const auto& [id, key] : items) {
        if (id == 0) {
            buttonMenu_->addSeparator();
            continue;
        }
        QAction* a = buttonMenu_->addAction(Text(key, index));
        a->setData(id);
        // A restore while the keyboard is being written would mix two images.
        if (id == command::kRestore) a->setEnabled(!window_.Session().Worker().Busy());
        connect(a, &QAction::triggered, this, [this, id = id] {
            if (id == command::kRestore) return Restore();
            if (id == command::kBackup) return Backup();
            if (id == ids::kAbout) return window_.About();
            window_.ExitAsked();
        });
    }
}

void MainCommands::ShowButtonMenu() {
    FillButtonMenu();
    buttonMenu_->popup(QCursor::pos());
}

void MainCommands::Restore() {
    const int index = window_.LanguageIndex();
    const QString file =
        chooseFile_({false, Text(TextKey("MAIN_RESTORE_TITLE"), index), QDir::homePath(),
                     ProfileFileFilter(), QStringLiteral("kbp")});
    if (!file.isEmpty()) Restore(file);
}

bool MainCommands::Restore(const QString& file) {
    AppContext& context = window_.Context();
    const std::filesystem::path path(file.toStdString());
    auto result = std::make_shared<ImportResult>(ImportResult::Invalid);
    return window_.RunTransfer(
        [&context, path, result] {
            // Validated, loaded, stored and written to the keyboard; a file
            // that is refused changes nothing and says why.
            *result = ImportProfileFile(context, path);
        },
        [this, result] {
            if (*result != ImportResult::Invalid) window_.RefreshProfileState();
            if (*result == ImportResult::NotUploaded || *result == ImportResult::OnlyLoaded)
                window_.ShowMessage(Text(TextKey("MAIN_APPLY_FAILED"), window_.LanguageIndex()),
                                    FrontEnd::MessageStyle::TopMost);
            emit restored(*result);
        });
}

void MainCommands::Backup() {
    const int index = window_.LanguageIndex();
    const QString file = chooseFile_({true, Text(TextKey("MAIN_BACKUP_TITLE"), index),
                                      QDir::homePath() + QStringLiteral("/backup.kbp"),
                                      ProfileFileFilter(), QStringLiteral("kbp")});
    if (file.isEmpty()) return;
    std::string error;
    if (!ExportProfileFile(file.toStdString(), &error)) {
        std::fprintf(stderr, "t740lmx: %s\n", error.c_str());
        window_.ShowMessage(
            QString::fromStdString(
                FormatText(LookupText(TextKey("FILE_WRITE_FAILED"), index), file.toStdString())),
            FrontEnd::MessageStyle::Error);
    }
}

// ---------------------------------------------------------------- profile menu

void MainCommands::FillProfileMenu() {
    profileMenu_->clear();
    for (const ProfileMenuItem& item : ProfileMenu(window_.Context()).items) {
        if (item.command == 0) {
            profileMenu_->addSeparator();
            continue;
        }
        QAction* a = profileMenu_->addAction(QString::fromStdString(item.caption));
        a->setData(item.command);
        a->setCheckable(true);
        a->setChecked(item.checked);
        const int id = item.command;
        connect(a, &QAction::triggered, this, [this, id = id] { OnProfileMenu(id); });
    }
}

void MainCommands::ShowProfileMenu() {
    FillProfileMenu();
    profileMenu_->popup(QCursor::pos());
}

void MainCommands::OnProfileMenu(int id) {
    const int n = id - kProfileMenuFirst;
    if (n >= 0) {
        window_.SelectProfile(n >= kProfileCount ? 0 : n);
        return;
    }
    // The default profile names no on-board profile: nothing is set, the
    // keys and the menu are shown again.
    window_.RefreshProfileState();
}

// ---------------------------------------------------------------- profile manager

void MainCommands::OpenProfileManager() {
    if (!profileManager_) {
        profileManager_ = new ProfileManagerDialog(window_.Paths(), window_.Context(),
                                                   SettingsKey::AppSection("PROFILES"), &window_);
        connect(profileManager_, &ProfileManagerDialog::helpRequested, &window_, &MainWindow::Help);
        connect(&window_, &MainWindow::languageChanged, profileManager_,
                &ProfileManagerDialog::OnLanguage);
        connect(profileManager_, &ProfileManagerDialog::applyRequested, this, [this](int profile) {
            AppContext& context = window_.Context();
            auto ok = std::make_shared<bool>(false);
            window_.RunTransfer(
                [&context, profile, ok] { *ok = ApplyProfileChoice(context, profile); },
                [this, ok] {
                    window_.RefreshProfileState();
                    emit profileChoiceApplied(*ok);
                });
        });
    }
    if (profileManager_->isVisible()) {
        profileManager_->raise();
        return;
    }
    profileManager_->open();
}

// ---------------------------------------------------------------- links

void MainCommands::LayoutWebButtons() {
    for (size_t i = 0; i < kWebButtons.size(); ++i) {
        const WebButton& w = kWebButtons[i];
        auto* b = new QToolButton(&window_);
        b->setObjectName(QString::number(w.id));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setIcon(QIcon::fromTheme(QStringLiteral("internet-web-browser")));
        b->setStyleSheet("QToolButton { border: none; background: transparent; }"
                         "QToolButton:hover { background: rgba(255, 130, 0, 60); }");
        PlaceControl(*b, window_.Skin(), skin::kButtonSection, w.skinKey);
        const std::optional<std::string> address = ReadScreenValue(window_.Skin(), w.addressKey);
        webAddresses_[i] = address ? QUrl(QString::fromStdString(*address)) : QUrl();
        b->setToolTip(webAddresses_[i].toString());
        // No address of the program's own: never a placeholder.
        b->setVisible(webAddresses_[i].isValid() && !webAddresses_[i].isEmpty());
        const QUrl url = webAddresses_[i];
        connect(b, &QToolButton::clicked, this, [this, url] { window_.OpenUrl(url); });
        webButtons_[i] = b;
    }
}

QToolButton* MainCommands::WebButtonOf(int id) const {
    for (size_t i = 0; i < kWebButtons.size(); ++i)
        if (kWebButtons[i].id == id) return webButtons_[i];
    return nullptr;
}

QUrl MainCommands::WebAddress(int id) const {
    for (size_t i = 0; i < kWebButtons.size(); ++i)
        if (kWebButtons[i].id == id) return webAddresses_[i];
    return {};
}

// ---------------------------------------------------------------- language

QMenu* MainCommands::LanguageMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const LanguageChoice& l : kLanguageChoices) {
        QAction* a = menu->addAction(QString::fromUtf8(l.name));
        a->setCheckable(true);
        a->setData(l.id);
        group->addAction(a);
        const uint32_t id = l.id;
        connect(a, &QAction::triggered, this, [this, id = id] { ChooseLanguage(id); });
    }
    menu->addSeparator();
    QAction* system = menu->addAction(QString());
    system->setData(0);
    connect(system, &QAction::triggered, this, [this] { ChooseLanguage(0); });
    // The texts and the check follow the language each time it opens.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, system] {
        const int index = window_.LanguageIndex();
        menu->setTitle(Text(TextKey("MENU_LANGUAGE"), index));
        system->setText(Text(TextKey("MENU_LANGUAGE_SYSTEM"), index));
        const uint32_t current = LanguageTable[size_t(index)];
        for (QAction* a : menu->actions())
            if (a->isCheckable()) a->setChecked(a->data().toUInt() == current);
    });
    menu->setTitle(Text(TextKey("MENU_LANGUAGE"), window_.LanguageIndex()));
    languageMenu_ = menu;
    return menu;
}

void MainCommands::ChooseLanguage(uint32_t languageId) {
    // 0 lets the system's language decide again, and stores what it decides.
    SettingsKey::ProgramKey().WriteDword(kLanguageValueName, languageId);
    window_.OnLanguage(CurrentLanguageIndex());
    if (languageMenu_)
        languageMenu_->setTitle(Text(TextKey("MENU_LANGUAGE"), window_.LanguageIndex()));
}

} // namespace t740
