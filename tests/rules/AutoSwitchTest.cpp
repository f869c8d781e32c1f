#include "core/rules/AutoSwitch.h"

#include <gtest/gtest.h>

namespace t740 {
namespace {

using namespace std::chrono_literals;
using State = AutoSwitchPolicy::State;

// The policy on a clock the test moves.
class AutoSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppRules rules;
        rules.rules = {{"game", "", 2}, {"editor", "*.txt*", 1}};
        policy.SetRules(rules);
        policy.KeyboardProfile(0);
    }
    void Front(const std::string& app, const std::string& title = "") {
        policy.WindowActivated(app, title, now);
    }
    // Moves the clock on and asks, as the caller's timer would.
    std::optional<int> After(std::chrono::milliseconds wait, bool held = false) {
        now += wait;
        return policy.Due(now, held);
    }
    AutoSwitchPolicy policy;
    AutoSwitchPolicy::Clock::time_point now{};
};

TEST_F(AutoSwitchTest, OffWithoutRules) {
    AutoSwitchPolicy off;
    off.KeyboardProfile(0);
    off.WindowActivated("game", "", now);
    EXPECT_EQ(off.StateNow(), State::Off);
    EXPECT_FALSE(off.Due(now + 1s, false));
    EXPECT_FALSE(off.NextCheck());
}

TEST_F(AutoSwitchTest, SwitchesOnceTheWindowHasStayed) {
    Front("game");
    EXPECT_EQ(policy.StateNow(), State::Pending);
    EXPECT_EQ(policy.NextCheck(), now + AutoSwitchPolicy::kSettle);
    EXPECT_FALSE(After(249ms));
    EXPECT_EQ(After(1ms), 2);
    // Requested once, not again while the switch runs.
    EXPECT_FALSE(After(10ms));
    EXPECT_FALSE(policy.NextCheck());
    policy.KeyboardProfile(2);
    policy.SwitchEnded();
    EXPECT_EQ(policy.StateNow(), State::Idle);
    EXPECT_FALSE(After(1s));
}

TEST_F(AutoSwitchTest, AFlickerSwitchesNothing) {
    Front("other"); // no rule: stays on 0
    EXPECT_EQ(policy.StateNow(), State::Idle);
    Front("game");
    EXPECT_FALSE(After(100ms));
    Front("other");
    EXPECT_FALSE(After(1s));
    EXPECT_EQ(policy.StateNow(), State::Idle);
}

TEST_F(AutoSwitchTest, NoSwitchWhenTheKeyboardIsThereAlreadyOrUnknown) {
    policy.KeyboardProfile(2);
    Front("game");
    EXPECT_EQ(policy.StateNow(), State::Idle);
    EXPECT_FALSE(After(1s));
    policy.KeyboardProfile(-1); // gone
    EXPECT_FALSE(After(1s));
    policy.KeyboardProfile(0); // back, on another profile: the rule applies
    EXPECT_EQ(After(0ms), 2);
}

TEST_F(AutoSwitchTest, HeldItWaitsAndSwitchesWhenLetGo) {
    Front("game");
    EXPECT_FALSE(After(300ms, true));
    EXPECT_EQ(policy.StateNow(), State::Waiting);
    EXPECT_FALSE(policy.NextCheck());
    EXPECT_FALSE(After(5s, true));
    EXPECT_EQ(After(0ms, false), 2);
}

TEST_F(AutoSwitchTest, AManualSwitchHoldsUntilAnotherApplication) {
    Front("game");
    EXPECT_EQ(After(250ms), 2);
    policy.KeyboardProfile(2);
    policy.SwitchEnded();
    // The user picks profile 1 by hand in the same game.
    policy.ManualSwitch();
    policy.KeyboardProfile(1);
    EXPECT_FALSE(After(1s));
    Front("game", "new title"); // same application
    EXPECT_FALSE(After(1s));
    Front("other");
    Front("game");
    EXPECT_EQ(After(250ms), 2);
}

TEST_F(AutoSwitchTest, TitleRulesAndTheFallback) {
    Front("editor", "notes.txt - Editor");
    EXPECT_EQ(After(250ms), 1);
    policy.KeyboardProfile(1);
    policy.SwitchEnded();
    // Titles that keep the same profile do not restart the wait; one that
    // asks for another does.
    Front("editor", "notes.txt* - Editor");
    EXPECT_EQ(policy.StateNow(), State::Idle);

    AppRules rules = policy.Rules();
    rules.fallback = 0;
    policy.SetRules(rules);
    Front("editor", "main.cpp - Editor"); // no rule: the fallback, profile 0
    EXPECT_EQ(policy.Wanted(), 0);
    EXPECT_FALSE(After(100ms));
    EXPECT_EQ(After(150ms), 0);
}

TEST_F(AutoSwitchTest, RulesRemovedTurnItOff) {
    Front("game");
    policy.SetRules({});
    EXPECT_EQ(policy.StateNow(), State::Off);
    EXPECT_FALSE(After(1s));
}

} // namespace
} // namespace t740
