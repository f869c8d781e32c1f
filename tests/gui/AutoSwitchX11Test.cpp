// Automatic profile switching on a real X desktop: windows of the test's
// own under Xvfb and a window manager, focus moved with xdotool, the
// program in-process on the simulated keyboard.
#include "ChildProcess.h"
#include "WindowHarness.h"
#include "X11Desktop.h"
#include "core/rules/RulesFile.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "core/util/AtomicFile.h"
#include "gui/main/EditorCommands.h"
#include "gui/rules/PerAppProfiles.h"
#include "gui/rules/X11ActiveWindow.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace t740;
using namespace std::chrono_literals;
using guitest::WaitUntil;

namespace {

// Checks automatic profile switching on an X desktop under Xvfb. SetUp opens a game window and
// another window, writes a rule that sends t740game to profile 3, launches the program, and gives
// the switcher an X11 active-window source once the keyboard is on its first profile. The tests
// show that a window must stay in front for a while before the profile switches. They also show
// that a manual choice holds until another application comes forward, and that unapplied changes
// or an open editor keep the switch waiting until they are cleared.
class AutoSwitchX11 : public ::testing::Test, public guitest::WindowHarness {
protected:
    void SetUp() override {
        T740_SKIP_CHILDREN_UNDER_TSAN();
        Prepare("autoswitch", "socket=off");
        const std::string why = desktop.Start(folder);
        if (!why.empty()) GTEST_SKIP() << why;
        game = desktop.OpenWindow("game", "T740Game", "Level 1");
        other = desktop.OpenWindow("other", "T740Other", "Notes");
        ASSERT_TRUE(desktop.Activate(other));
        // The game's rule: profile 3.
        std::filesystem::create_directories(RulesFilePath().parent_path());
        // The rule is written in small letters while the window's class is T740Game, so the match
        // is expected to ignore letter case.
        ASSERT_TRUE(WriteFileAtomically(RulesFilePath(), "rule t740game 3\n"));

        ASSERT_TRUE(Launch());
        ASSERT_TRUE(Settled(1));
        // Profiles are counted from zero in keyboard memory, so 0 is profile 1.
        ASSERT_EQ(KeyboardProfile(), 0);
        auto source = X11ActiveWindow::Connect(desktop.Display().c_str());
        ASSERT_TRUE(source);
        Switcher().SetSource(std::move(source));
        // Each test starts only once the policy has seen the other window in front.
        ASSERT_TRUE(WaitUntil([&] { return Switcher().Policy().AppId() == "T740Other"; }));
    }
    void TearDown() override {
        if (app) Finish();
    }

    AutoSwitcher& Switcher() { return app->AppProfiles().Switcher(); }
    // Byte 10 of the info region holds the active profile counted from zero.
    int KeyboardProfile() { return control.Memory(T740SIM_REGION_INFO)[10]; }
    // Turns the event loop for a while, as the program's would.
    static void Turn(std::chrono::milliseconds time) {
        // The condition is never true, so WaitUntil runs the event loop for the whole time and
        // then returns.
        WaitUntil([] { return false; }, int(time.count()));
    }

    test::X11Desktop desktop;
    uint32_t game = 0, other = 0;
};

TEST_F(AutoSwitchX11, AWindowThatStaysSwitchesAndAFlickerDoesNot) {
    // A flicker: the game in front for 100 ms only, in one xdotool run.
    ASSERT_TRUE(desktop.Xdotool({"windowactivate", QString::number(game), "sleep", "0.1",
                                 "windowactivate", QString::number(other)}));
    // 600 ms is well past both the 100 ms flicker and the 250 ms a window must stay, so a switch
    // would have happened by now if the flicker counted.
    Turn(600ms);
    EXPECT_EQ(KeyboardProfile(), 0);
    EXPECT_EQ(Switcher().Policy().AppId(), "T740Other");

    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(desktop.Activate(game));
    // The rule's profile 3 shows as 2 in keyboard memory.
    ASSERT_TRUE(WaitUntil([&] { return KeyboardProfile() == 2; }, 5000));
    // Never before the window has stayed its 250 ms.
    EXPECT_GE(since.elapsed(), 250);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Profile(), 2) << "the window shows the keyboard's profile";
    // The tooltip's last line is the profile text with %d replaced by 3, the profile counted from
    // one.
    EXPECT_TRUE(tray->ToolTip().endsWith("\n" + QString::fromStdString(
                                                     LookupText(TextKey("APP_PROFILES_PROFILE"), 0))
                                                     .replace("%d", "3")))
        << tray->ToolTip().toStdString();

    // A title change of the game switches nothing more; the rule holds.
    desktop.SetTitle(game, "Level 2");
    // The title is seen by the policy before the check, so the unchanged profile is a real result.
    ASSERT_TRUE(WaitUntil([&] { return Switcher().Policy().Title() == "Level 2"; }));
    EXPECT_EQ(KeyboardProfile(), 2);

    // A manual switch holds until another application comes to the front.
    window->SelectProfile(0);
    // SelectProfile takes the index from zero, so this is profile 1.
    ASSERT_TRUE(WaitUntil([&] { return KeyboardProfile() == 0; }));
    // 500 ms is longer than a window must stay, yet the manual choice is not undone while the game
    // remains in front.
    Turn(500ms);
    EXPECT_EQ(KeyboardProfile(), 0);
    ASSERT_TRUE(desktop.Activate(other));
    // 300 ms is longer than the 250 ms a window must stay, so the other application counts as
    // having come to the front, and the game's return applies its rule again.
    Turn(300ms);
    ASSERT_TRUE(desktop.Activate(game));
    EXPECT_TRUE(WaitUntil([&] { return KeyboardProfile() == 2; }, 5000));
}

TEST_F(AutoSwitchX11, UnappliedChangesHoldTheSwitchAndSaySo) {
    // Marks the settings as changed but not yet applied.
    Context().SetSettingsModified(true);
    ASSERT_TRUE(desktop.Activate(game));
    const QString waiting =
        QString::fromStdString(LookupText(TextKey("APP_PROFILES_WAITING_CHANGES"), 0));
    ASSERT_TRUE(WaitUntil([&] { return tray->ToolTip().contains(waiting); }))
        << tray->ToolTip().toStdString();
    auto* notice = window->findChild<QLabel*>("autoSwitchNotice");
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), waiting);
    EXPECT_FALSE(notice->isHidden());
    // The game has stayed in front well past 250 ms, and still no switch happens while the changes
    // are pending.
    Turn(400ms);
    EXPECT_EQ(KeyboardProfile(), 0);

    // Applied, the switch goes ahead and the notice goes.
    window->Apply();
    // Applying the changes lets the held switch go ahead.
    EXPECT_TRUE(WaitUntil([&] { return KeyboardProfile() == 2; }, 5000));
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(tray->ToolTip().contains(waiting));
    EXPECT_TRUE(notice->isHidden());
}

TEST_F(AutoSwitchX11, TheEditorOpenHoldsTheSwitchUntilItCloses) {
    window->Open();
    ASSERT_TRUE(WaitUntil([&] { return window->isVisible(); }));
    bool inside = false;
    // The checks are queued on a zero timer so that they run inside the OpenMacroEditor call below
    // while the editor is open. CancelIfOpen closes the editor, which lets that call return, and
    // inside shows that the checks ran.
    QTimer::singleShot(0, window, [&] {
        auto* commands = window->findChild<EditorCommands*>();
        ASSERT_TRUE(WaitUntil([&] { return commands->IsOpen(); }));
        inside = true;
        ASSERT_TRUE(desktop.Activate(game));
        const QString waiting =
            QString::fromStdString(LookupText(TextKey("APP_PROFILES_WAITING_EDITOR"), 0));
        EXPECT_TRUE(WaitUntil([&] { return tray->ToolTip().contains(waiting); }));
        Turn(400ms);
        EXPECT_EQ(KeyboardProfile(), 0);
        commands->CancelIfOpen();
    });
    window->findChild<EditorCommands*>()->OpenMacroEditor();
    EXPECT_TRUE(inside);
    // Closing the editor lets the held switch to the game's profile go ahead.
    EXPECT_TRUE(WaitUntil([&] { return KeyboardProfile() == 2; }, 5000));
}

} // namespace
