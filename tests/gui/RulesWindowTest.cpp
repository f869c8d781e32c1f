// The "Per-application profiles" window with real widgets, in-process on the
// simulated keyboard: its list as the rules file holds it, each button's
// change written to the file, a change by t740ctl shown at once, a damaged
// file named while the last good rules stay, and its place in the menus;
// and which front-window backend a session gets.
#include "WindowHarness.h"
#include "core/rules/RulesFile.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "core/util/AtomicFile.h"
#include "gui/rules/ActiveWindowSource.h"
#include "gui/rules/PerAppProfiles.h"
#include "gui/rules/RulesWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <optional>

using namespace t740;
using guitest::WaitUntil;

namespace {

class RulesWindowTest : public ::testing::Test, public guitest::WindowHarness {
protected:
    void SetUp() override {
        Prepare("ruleswindow", "socket=off");
        std::filesystem::create_directories(RulesFilePath().parent_path());
        // Two rules are seeded before launch, the second with a title pattern. The first test's
        // expected rows come from these lines.
        ASSERT_TRUE(WriteFileAtomically(RulesFilePath(), "rule firefox 2\nrule code 1 \"*.cpp*\"\n"));
        ASSERT_TRUE(Launch());
        ASSERT_TRUE(Settled(1));
        app->AppProfiles().OpenWindow();
        rules = app->AppProfiles().Window();
        ASSERT_TRUE(rules && rules->isVisible());
        ASSERT_TRUE(Idle()); // the start's read of the rules
        // The editor stub records the rule it receives. It cancels, returning false, when nextRule
        // is empty; otherwise it replaces the rule with nextRule and accepts. This lets the add
        // and edit buttons run without a dialog.
        rules->SetRuleEditor([this](QWidget*, AppRule& rule, int) {
            edited.push_back(rule);
            if (!nextRule) return false;
            rule = *nextRule;
            return true;
        });
    }
    void TearDown() override { Finish(); }

    // Flattens each top-level row into "app | title | profile", in list order.
    QStringList Rows() {
        QStringList rows;
        QTreeWidget* list = rules->List();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            rows << item->text(0) + " | " + item->text(1) + " | " + item->text(2);
        }
        return rows;
    }
    // Reads the file back from disk, so checks see what was written rather than the window's own
    // copy.
    AppRules Saved() { return LoadRules(RulesFilePath()).rules; }
    void Select(int row) { rules->List()->setCurrentItem(rules->List()->topLevelItem(row)); }
    QPushButton* ButtonNamed(const char* name) { return rules->findChild<QPushButton*>(name); }
    // A button's change is saved on the device worker.
    void Click(const char* name) {
        ButtonNamed(name)->click();
        // An ASSERT inside a void helper ends only the helper, not the calling test.
        ASSERT_TRUE(Idle());
    }
    QString Status() { return rules->findChild<QLabel*>("status")->text(); }

    RulesWindow* rules = nullptr;
    std::optional<AppRule> nextRule;
    std::vector<AppRule> edited;
};

TEST_F(RulesWindowTest, ButtonsEditTheFileAndTheListFollows) {
    // The file's profile numbers are shown as they stand ("rule firefox 2" shows "Profile 2"), and
    // an empty title shows as "(any)".
    EXPECT_EQ(Rows(), (QStringList{"firefox | (any) | Profile 2", "code | *.cpp* | Profile 1"}));
    EXPECT_FALSE(ButtonNamed("edit")->isEnabled()) << "nothing selected";
    EXPECT_EQ(Status(), QString::fromStdString(LookupText(TextKey("APP_PROFILES_UNAVAILABLE"), 0)))
        << "no backend in this test";

    // A profile of 2 in AppRule shows as "Profile 3": the struct holds it zero-based and the list
    // shows it one-based.
    nextRule = AppRule{"steam_app_*", "*Counter*", 2};
    Click("add");
    // Add hands the editor a default-constructed rule.
    EXPECT_EQ(edited.back(), AppRule{}) << "a new rule starts empty";
    EXPECT_EQ(Saved().rules.back(), *nextRule);
    EXPECT_EQ(Rows().back(), "steam_app_* | *Counter* | Profile 3");

    // Row 2 is the rule just added, so "down" is disabled. Two moves up bring it to row 0, where
    // "up" is disabled too.
    Select(2);
    EXPECT_FALSE(ButtonNamed("down")->isEnabled());
    Click("up");
    EXPECT_EQ(Saved().rules[1].app, "steam_app_*");
    EXPECT_EQ(Rows()[1], "steam_app_* | *Counter* | Profile 3") << "the moved rule stays chosen";
    Click("up");
    EXPECT_EQ(Saved().rules[0].app, "steam_app_*");
    EXPECT_FALSE(ButtonNamed("up")->isEnabled());

    // After the moves the order is the added rule, firefox, code, so row 1 is firefox.
    Select(1);
    nextRule = AppRule{"Firefox*", "", 0};
    Click("edit");
    EXPECT_EQ(edited.back().app, "firefox") << "the editor gets the rule as it is";
    EXPECT_EQ(Saved().rules[1], *nextRule);

    nextRule.reset(); // cancelled: nothing written
    Click("edit");
    EXPECT_EQ(Saved().rules[1], (AppRule{"Firefox*", "", 0}));

    // Row 2 is now the code rule, and removing it leaves two.
    Select(2);
    Click("remove");
    EXPECT_EQ(Saved().rules.size(), 2u);

    auto* fallback = rules->findChild<QComboBox*>("fallback");
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the test
    // emits it by hand. Index 3 saves fallback 2, one less than the index, and index 0 clears the
    // fallback.
    fallback->setCurrentIndex(3);
    emit fallback->activated(3);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Saved().fallback, 2);
    fallback->setCurrentIndex(0);
    emit fallback->activated(0);
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(Saved().fallback);
}

TEST_F(RulesWindowTest, AnotherProgramsChangeShowsAndADamagedFileIsNamed) {
    // The file is changed from outside the window. WaitUntil polls because the window learns of
    // the change asynchronously.
    ASSERT_TRUE(WriteFileAtomically(RulesFilePath(), "default 3\nrule game 3\n"));
    EXPECT_TRUE(WaitUntil([&] { return Rows() == QStringList{"game | (any) | Profile 3"}; }))
        << Rows().join('\n').toStdString();
    // "default 3" in the file selects combo index 3.
    EXPECT_EQ(rules->findChild<QComboBox*>("fallback")->currentIndex(), 3);

    ASSERT_TRUE(WriteFileAtomically(RulesFilePath(), "rule game 3\nrule broken\n"));
    EXPECT_TRUE(WaitUntil([&] { return Status().contains(":2: 'rule' takes"); }))
        << Status().toStdString();
    EXPECT_TRUE(Status().contains(QString::fromStdString(RulesFilePath().string())));
    EXPECT_EQ(Rows(), QStringList{"game | (any) | Profile 3"}) << "the last good rules stay";

    // A change from the window is refused rather than written over the file.
    nextRule = AppRule{"more", "", 0};
    bool warned = false;
    QTimer closer; // the warning runs its own loop: closed from within it
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // The warning is modal and runs its own event loop, so this timer fires inside that loop
        // and closes the box.
        if (QWidget* box = QApplication::activeModalWidget()) {
            warned = true;
            box->close();
        }
    });
    closer.start(20);
    // The click is not followed by Idle because the warning blocks until the timer closes it.
    ButtonNamed("add")->click();
    EXPECT_TRUE(WaitUntil([&] { return warned; }));
    ASSERT_TRUE(Idle());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(RulesFilePath(), bytes));
    // The damaged file is left byte for byte as written.
    EXPECT_EQ(bytes, "rule game 3\nrule broken\n");
}

TEST_F(RulesWindowTest, SavesWaitOnTheWorkerNotOnTheWindow) {
    // The window's thread holds the rules file's lock, as another program
    // might: a save made on this thread would nest and go through at once;
    // on the worker it waits until the lock is free.
    std::optional<RulesLock> other(std::in_place);
    ASSERT_TRUE(other->Held());
    nextRule = AppRule{"late", "", 1};
    ButtonNamed("add")->click();
    // Right after the click the save is blocked on the lock, so the worker is busy and the file
    // still holds two rules.
    EXPECT_FALSE(session->Worker().Idle()) << "the save waits on the worker";
    EXPECT_EQ(Saved().rules.size(), 2u);
    // Releasing the lock lets the worker's save go through.
    other.reset();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Saved().rules.back(), *nextRule);
    // A profile of 1 in AppRule shows as "Profile 2".
    EXPECT_EQ(Rows().back(), "late | (any) | Profile 2");
    EXPECT_EQ(rules->List()->currentItem(), rules->List()->topLevelItem(2)) << "the new rule is chosen";
}

TEST_F(RulesWindowTest, OpensFromTheWindowsMenuAndTheTrayInTheLanguageChosen) {
    rules->close();
    QAction* trayEntry = nullptr;
    // The tray entry is found by object name. The window menu's entry is then matched by its text.
    for (QAction* a : tray->Menu()->actions())
        if (a->objectName() == "appProfilesAction") trayEntry = a;
    ASSERT_TRUE(trayEntry);
    EXPECT_EQ(trayEntry->text(), "Per-application profiles…");
    // The entry must sit above the exit action in the tray menu.
    EXPECT_TRUE(tray->Menu()->actions().indexOf(trayEntry) <
                tray->Menu()->actions().indexOf(tray->ExitAction()));
    trayEntry->trigger();
    EXPECT_TRUE(rules->isVisible());
    rules->close();

    window->ShowButtonMenu();
    auto* menu = window->findChild<QMenu*>("buttonMenu");
    ASSERT_TRUE(menu);
    QAction* entry = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == trayEntry->text()) entry = a;
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    ASSERT_TRUE(entry) << texts.join('|').toStdString();
    menu->hide();
    entry->trigger();
    EXPECT_TRUE(rules->isVisible());

    // The rows are retranslated too: "(any)" becomes "(tous)" and "Profile" becomes "Profil".
    window->OnLanguage(3); // French
    EXPECT_EQ(rules->windowTitle(), "Profils par application");
    EXPECT_EQ(ButtonNamed("add")->text(), "Ajouter…");
    EXPECT_EQ(Rows()[0], "firefox | (tous) | Profil 2");
}

} // namespace

namespace {

// Which backend a session gets, from what the session says of itself.
TEST(DesktopDetection, TheSessionsOwnWordsChooseTheBackend) {
    // In the table, nullptr means the variable is unset and "" means it is set but empty. With
    // WAYLAND_DISPLAY set, a Wayland backend is chosen even when DISPLAY is set too, and an empty
    // session type yields X11 only when DISPLAY alone is set. XDG_CURRENT_DESKTOP may be a
    // colon-separated list, as "ubuntu:GNOME" shows.
    const struct {
        const char *type, *desktop, *wayland, *display;
        DesktopKind kind;
    } cases[] = {
        {"x11", "KDE", nullptr, ":0", DesktopKind::X11},
        {"", "", nullptr, ":0", DesktopKind::X11},
        {"", "", nullptr, nullptr, DesktopKind::None},
        {"wayland", "KDE", "wayland-0", ":0", DesktopKind::Kde},
        {"wayland", "ubuntu:GNOME", "wayland-0", nullptr, DesktopKind::Gnome},
        {"wayland", "sway", "wayland-1", nullptr, DesktopKind::Wlroots},
        {"", "Hyprland", "wayland-1", nullptr, DesktopKind::Wlroots},
        {"wayland", "COSMIC", "wayland-1", ":1", DesktopKind::OtherWayland},
    };
    const auto set = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    // The loop changes this test process's own environment and does not restore it afterwards.
    for (const auto& c : cases) {
        set("XDG_SESSION_TYPE", c.type);
        set("XDG_CURRENT_DESKTOP", c.desktop);
        set("WAYLAND_DISPLAY", c.wayland);
        set("DISPLAY", c.display);
        EXPECT_EQ(DetectDesktop(), c.kind) << c.type << " " << c.desktop;
    }
}

} // namespace
