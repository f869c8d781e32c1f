// rules: the per-application profiles the desktop program follows. They
// live in their own file and need no keyboard.
#include "cli/Commands.h"
#include "cli/Failure.h"
#include "cli/ProfileJson.h"
#include "core/rules/RulesFile.h"

#include <functional>
#include <ostream>

namespace t740::cli {

namespace {

// The one-line form shared by add, remove, list and test. An empty title is left out, and the
// profile shows 1-based, so a rule stored with profile 0 reads "-> profile 1".
std::string Describe(const AppRule& rule) {
    std::string text = "'" + rule.app + "'";
    if (!rule.title.empty()) text += " with title '" + rule.title + "'";
    return text + " -> profile " + std::to_string(rule.profile + 1);
}

// An unset fallback reads "stay", meaning no match leaves the keyboard's profile alone. A fallback
// of 2 reads "profile 3".
std::string FallbackText(const AppRules& rules) {
    return rules.fallback ? "profile " + std::to_string(*rules.fallback + 1) : "stay";
}

// The JSON twin of FallbackText: a number from 1 to 3, or the string "stay".
Json FallbackJson(const AppRules& rules) {
    return rules.fallback ? Json(*rules.fallback + 1) : Json("stay");
}

// Any load failure ends the run with kExitFile and the loader's own message, so callers only ever
// get rules that loaded.
AppRules Load() {
    RulesLoad load = LoadRules(RulesFilePath());
    if (!load.Ok()) Fail(kExitFile, load.error);
    return std::move(load.rules);
}

// Declared ahead because Edit prints the edited rules in JSON mode.
void PrintRules(Session& s, const AppRules& rules);

// A rule's number as people count (1-based), checked against the list. A
// wrong one ends the edit (the lock goes with it) before anything is written.
size_t Index(const AppRules& rules, int number) {
    // With three rules, numbers 1 to 3 give indexes 0 to 2. Zero, negative numbers and 4 are
    // refused.
    if (number < 1 || size_t(number) > rules.rules.size())
        UsageError("there is no rule " + std::to_string(number) +
                   "; 't740ctl rules list' numbers them");
    return size_t(number - 1);
}

// change edits the rules as loaded; done then says what it did.
void Edit(Session& s, const std::function<void(AppRules&)>& change,
          const std::function<std::string()>& done) {
    // The editor always answers true, so whatever change did is written. A change is turned down
    // only by leaving through Fail or UsageError.
    const RulesEdit edit = EditRules(RulesFilePath(), [&](AppRules& rules, std::string&) {
        change(rules);
        return true;
    });
    if (!edit.Ok()) Fail(kExitFile, edit.error);
    // done is called only after the edit, so the values its lambda captured (a new number, a
    // removed rule's text) are set by then. In JSON mode the whole edited list is printed instead.
    if (s.Opts().json)
        PrintRules(s, edit.rules);
    else
        s.Out() << done() << '\n';
}

void PrintRules(Session& s, const AppRules& rules) {
    if (s.Opts().json) {
        Json list = Json::array();
        // Numbers and profiles go out 1-based, as in the text listing.
        for (size_t i = 0; i < rules.rules.size(); ++i) {
            const AppRule& r = rules.rules[i];
            list.push_back({{"number", i + 1},
                            {"app", r.app},
                            {"title", r.title},
                            {"profile", r.profile + 1}});
        }
        s.Out() << Json{{"file", RulesFilePath().string()},
                        {"enabled", rules.Enabled()},
                        {"default", FallbackJson(rules)},
                        {"rules", list}}
                       .dump(2)
                << '\n';
        return;
    }
    for (size_t i = 0; i < rules.rules.size(); ++i)
        s.Out() << i + 1 << ". " << Describe(rules.rules[i]) << '\n';
    if (rules.rules.empty()) s.Out() << "no rules: automatic switching is off\n";
    s.Out() << "no match: " << FallbackText(rules) << '\n';
}

} // namespace

void RunRulesList(Session& s) {
    PrintRules(s, Load());
}

void RunRulesAdd(Session& s, const std::string& app, int profile, const std::string& title) {
    // The profile arrives 1-based and is stored 0-based. CheckRule sees the stored form before the
    // file is touched.
    const AppRule rule{app, title, profile - 1};
    if (std::string why = CheckRule(rule); !why.empty()) UsageError(why);
    size_t number = 0;
    Edit(
        s,
        [&](AppRules& rules) {
            // The limit is checked against the rules as the edit loaded them, not as Load saw them
            // earlier.
            if (rules.rules.size() >= kMaxRules)
                Fail(kExitFile, "the rules file holds " + std::to_string(kMaxRules) +
                                    " rules already");
            rules.rules.push_back(rule);
            // The new rule is last, so its 1-based number is the list's new size.
            number = rules.rules.size();
        },
        [&] { return "added rule " + std::to_string(number) + ": " + Describe(rule); });
}

void RunRulesRemove(Session& s, int number) {
    std::string removed;
    Edit(
        s,
        [&](AppRules& rules) {
            const size_t i = Index(rules, number);
            // Described before the erase, because done runs after the rule is gone.
            removed = Describe(rules.rules[i]);
            rules.rules.erase(rules.rules.begin() + long(i));
        },
        [&] { return "removed rule " + std::to_string(number) + ": " + removed; });
}

void RunRulesMove(Session& s, int from, int to) {
    Edit(
        s,
        [&](AppRules& rules) {
            // Both numbers are checked against the list before anything moves. Inserting at b
            // after erasing a leaves the rule at position b: moving 1 to 3 in [A,B,C] erases A to
            // give [B,C], then inserts at index 2, giving [B,C,A].
            const size_t a = Index(rules, from), b = Index(rules, to);
            AppRule rule = std::move(rules.rules[a]);
            rules.rules.erase(rules.rules.begin() + long(a));
            rules.rules.insert(rules.rules.begin() + long(b), std::move(rule));
        },
        [&] { return "moved rule " + std::to_string(from) + " to " + std::to_string(to); });
}

void RunRulesDefault(Session& s, const std::string& choice) {
    std::optional<int> fallback;
    if (choice != "stay") {
        // Only a single digit from 1 to 3 is taken; "0", "4" and "12" are refused. '2' gives
        // fallback 1.
        if (choice.size() != 1 || choice[0] < '1' || choice[0] > '3')
            UsageError("the default is 'stay' or a profile 1-3, not '" + choice + "'");
        fallback = choice[0] - '1';
    }
    Edit(
        s,
        [&](AppRules& rules) { rules.fallback = fallback; },
        [&] { return "no match: " + FallbackText(AppRules{{}, fallback}); });
}

void RunRulesTest(Session& s, const std::string& app, const std::string& title) {
    const AppRules rules = Load();
    // A negative rule means no rule matched, and a negative profile means stay.
    const RuleChoice choice = ChooseProfile(rules, app, title);
    if (s.Opts().json) {
        s.Out() << Json{{"enabled", rules.Enabled()},
                        {"rule", choice.rule < 0 ? Json(nullptr) : Json(choice.rule + 1)},
                        {"profile", choice.profile < 0 ? Json("stay") : Json(choice.profile + 1)}}
                       .dump(2)
                << '\n';
        return;
    }
    // A disabled rules file is reported before any match is looked at.
    if (!rules.Enabled())
        s.Out() << "no rules: automatic switching is off\n";
    else if (choice.rule >= 0)
        s.Out() << "rule " << choice.rule + 1 << ": "
                << Describe(rules.rules[size_t(choice.rule)]) << '\n';
    else
        s.Out() << "no rule matches: " << FallbackText(rules) << '\n';
}

} // namespace t740::cli
