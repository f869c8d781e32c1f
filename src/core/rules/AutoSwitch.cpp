#include "core/rules/AutoSwitch.h"

namespace t740 {

void AutoSwitchPolicy::SetRules(AppRules rules) {
    rules_ = std::move(rules);
    choice_ = ChooseProfile(rules_, appId_, title_);
    Update();
}

void AutoSwitchPolicy::WindowActivated(const std::string& appId, const std::string& title,
                                       Clock::time_point now) {
    const bool otherApp = !haveWindow_ || appId != appId_;
    if (otherApp) manual_ = false;
    const RuleChoice choice = ChooseProfile(rules_, appId, title);
    // A new title of the same window restarts the wait only when it asks
    // for another profile: a title that changes all the time costs nothing.
    if (otherApp || choice.profile != choice_.profile) since_ = now;
    haveWindow_ = true;
    appId_ = appId;
    title_ = title;
    choice_ = choice;
    Update();
}

void AutoSwitchPolicy::KeyboardProfile(int profile) {
    keyboard_ = profile;
    Update();
}

void AutoSwitchPolicy::ManualSwitch() {
    manual_ = true;
    Update();
}

void AutoSwitchPolicy::SwitchEnded() {
    switching_ = false;
    Update();
}

void AutoSwitchPolicy::Update() {
    if (!rules_.Enabled()) {
        state_ = State::Off;
        return;
    }
    // An unknown profile (no keyboard) is not compared with: the keyboard's
    // arrival tells it.
    const bool wanted = haveWindow_ && !manual_ && !switching_ && keyboard_ >= 0 &&
                        choice_.profile >= 0 && choice_.profile != keyboard_;
    state_ = !wanted ? State::Idle : held_ ? State::Waiting : State::Pending;
}

std::optional<int> AutoSwitchPolicy::Due(Clock::time_point now, bool held) {
    held_ = held;
    Update();
    if (state_ != State::Pending || now - since_ < kSettle) return std::nullopt;
    switching_ = true;
    Update();
    return choice_.profile;
}

std::optional<AutoSwitchPolicy::Clock::time_point> AutoSwitchPolicy::NextCheck() const {
    if (state_ != State::Pending) return std::nullopt;
    return since_ + kSettle;
}

} // namespace t740
