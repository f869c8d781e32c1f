// When the keyboard follows the window in front: the rule of a window that
// has stayed in front long enough decides, unless the user switched by hand
// since that application came to the front, or the program is in a state
// where a switch would throw work away (then the switch waits).
//
// No clock or timer of its own: the caller passes the time and arms one
// timer for NextCheck(), so nothing wakes while nothing changes.
#pragma once

#include "core/rules/Rules.h"

#include <chrono>
#include <optional>
#include <string>

namespace t740 {

class AutoSwitchPolicy {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kSettle{250};

    enum class State {
        Off,     // no rule: nothing is followed
        Idle,    // following; nothing to do
        Pending, // a switch is due at NextCheck()
        Waiting, // a switch is due but held (an editor open, changes not applied)
    };

    void SetRules(AppRules rules);
    const AppRules& Rules() const { return rules_; }

    // The window in front, as the desktop reports it.
    void WindowActivated(const std::string& appId, const std::string& title, Clock::time_point now);
    // What the keyboard is on (0-2; -1 unknown), after any switch.
    void KeyboardProfile(int profile);
    // The user switched by hand: no automatic switch until another
    // application comes to the front.
    void ManualSwitch();
    // A switch started by Due() has ended (switched or not).
    void SwitchEnded();

    // The profile to switch to now, or none. held: a switch must not run now;
    // the state is then Waiting. A profile returned counts as requested
    // until SwitchEnded().
    std::optional<int> Due(Clock::time_point now, bool held);
    State StateNow() const { return state_; }
    // When Due() should be asked next; none when only an event can change
    // the answer.
    std::optional<Clock::time_point> NextCheck() const;
    // The profile the window in front asks for (0-2), -1 for none.
    int Wanted() const { return choice_.profile; }
    const std::string& AppId() const { return appId_; }
    const std::string& Title() const { return title_; }

private:
    void Update(); // the state from what is known, after an event

    AppRules rules_;
    std::string appId_, title_;
    bool haveWindow_ = false;
    RuleChoice choice_;
    Clock::time_point since_{};
    int keyboard_ = -1;
    bool manual_ = false;
    bool switching_ = false;
    bool held_ = false;
    State state_ = State::Off;
};

} // namespace t740
