// Per-application profiles: an ordered list of rules, each an application
// id pattern (the Wayland app id or the X11 WM_CLASS), an optional window
// title pattern and the on-board profile to switch to; and what happens
// when no rule matches. The first rule that matches wins.
//
// The text form, one statement per line ('#' starts a comment line):
//
//   default stay                  # no rule matches: keep the profile (the default)
//   default 2                     # ... or switch to profile 2
//   rule firefox 2                # app id pattern, profile 1-3
//   rule "steam_app_*" 3 "*Counter*"   # ... and a window title pattern
//
// A field is a word without blanks, quotes or '#', or text in double
// quotes where \" and \\ stand for " and \. Patterns are globs (see Glob.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace t740 {

struct AppRule {
    std::string app;   // glob on the application id / WM_CLASS
    std::string title; // glob on the window title; empty matches any title
    int profile = 0;   // 0-2 (shown to people as 1-3)
    bool operator==(const AppRule&) const = default;
};

struct AppRules {
    std::vector<AppRule> rules;
    std::optional<int> fallback; // profile 0-2 when no rule matches; none: stay
    bool operator==(const AppRules&) const = default;

    // Automatic switching is off until there is a rule.
    bool Enabled() const { return !rules.empty(); }
};

// What the rules say for one window.
struct RuleChoice {
    int rule = -1;    // index of the rule that matched; -1 none
    int profile = -1; // 0-2; -1: stay on the current profile
};
RuleChoice ChooseProfile(const AppRules& rules, std::string_view appId, std::string_view title);

// Limits that keep a damaged or hostile file cheap to read and to match.
inline constexpr size_t kMaxRulesFileBytes = 256 * 1024;
inline constexpr size_t kMaxRules = 1000;
inline constexpr size_t kMaxPatternBytes = 512;

struct RulesParse {
    AppRules rules;
    std::string error; // "LINE: what is wrong"; empty when the text is good
    bool Ok() const { return error.empty(); }
};
// The whole text or nothing: one bad line makes it an error.
RulesParse ParseRules(std::string_view text);
// Reads back as the same rules.
std::string FormatRules(const AppRules& rules);

// Why a rule cannot be kept as given; empty when it can.
std::string CheckRule(const AppRule& rule);

} // namespace t740
