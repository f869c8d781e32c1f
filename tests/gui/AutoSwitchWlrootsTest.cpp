// Automatic profile switching on a wlroots compositor: a headless sway with
// two Wayland clients of different app ids, focus moved with swaymsg, the
// program in-process on the simulated keyboard.
#include "ChildProcess.h"
#include "SwayDesktop.h"
#include "WindowHarness.h"
#include "core/rules/RulesFile.h"
#include "core/util/AtomicFile.h"
#include "gui/rules/PerAppProfiles.h"
#include "gui/rules/WlrootsActiveWindow.h"

#include <gtest/gtest.h>

using namespace t740;
using guitest::WaitUntil;

namespace {

// Checks automatic profile switching on sway. SetUp starts a headless sway, opens two Wayland
// clients with the app ids t740-game and t740-other, focuses the second, writes a rules file with
// default profile 1 and a rule for t740-GAME, and launches the program on the simulated keyboard.
// The test gives the switcher a wlroots foreign-toplevel source and moves focus back and forth.
class AutoSwitchWlroots : public ::testing::Test, public guitest::WindowHarness {
protected:
    void SetUp() override {
        T740_SKIP_CHILDREN_UNDER_TSAN();
        Prepare("autoswitch-wl", "socket=off");
        const std::string why = desktop.Start(folder);
        // An empty reason means the desktop is up; any other text is the reason the test is
        // skipped.
        if (!why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(desktop.OpenClient("t740-game"));
        ASSERT_TRUE(desktop.OpenClient("t740-other"));
        ASSERT_TRUE(desktop.Focus("t740-other"));
        std::filesystem::create_directories(RulesFilePath().parent_path());
        // The rule names t740-GAME, yet focusing t740-game is expected to switch to its profile,
        // so the match is expected to ignore letter case.
        ASSERT_TRUE(WriteFileAtomically(RulesFilePath(), "default 1\nrule t740-GAME 3\n"));
        ASSERT_TRUE(Launch());
        ASSERT_TRUE(Settled(1));
    }
    void TearDown() override {
        if (app) Finish();
    }
    // Byte 10 of the info region holds the active profile counted from zero: the rule's profile 3
    // reads as 2 and the default profile 1 reads as 0.
    int KeyboardProfile() { return control.Memory(T740SIM_REGION_INFO)[10]; }

    test::SwayDesktop desktop;
};

TEST_F(AutoSwitchWlroots, TheApplicationInFrontSwitchesTheKeyboard) {
    auto source = WlrootsActiveWindow::Connect(desktop.Socket().c_str());
    ASSERT_TRUE(source) << "sway offers zwlr_foreign_toplevel_manager_v1";
    QStringList open;
    for (const FrontWindow& w : source->OpenWindows()) open << w.appId;
    open.sort();
    EXPECT_EQ(open, (QStringList{"t740-game", "t740-other"}));
    AutoSwitcher& switcher = app->AppProfiles().Switcher();
    switcher.SetSource(std::move(source));
    // The policy must have seen the client already in front before focus moves, or the first
    // switch could be missed.
    ASSERT_TRUE(WaitUntil([&] { return switcher.Policy().AppId() == "t740-other"; }));

    ASSERT_TRUE(desktop.Focus("t740-game"));
    EXPECT_TRUE(WaitUntil([&] { return KeyboardProfile() == 2; }));
    ASSERT_TRUE(desktop.Focus("t740-other")); // the fallback: profile 1
    EXPECT_TRUE(WaitUntil([&] { return KeyboardProfile() == 0; }));
}

} // namespace
