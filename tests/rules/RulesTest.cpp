/*
 * Tests three layers of the per-application rules: the glob matcher, the text parser and formatter
 * with ChooseProfile, and the rules file on disk. The glob and parse tests are table driven, and
 * each bad-line case expects an error that starts with the 1-based line number and leaves no
 * rules. The file tests use a fixture that points XDG_RUNTIME_DIR at a temporary folder. They
 * drive LoadRules, EditRules and RulesKeeper through a missing file, a damaged file, a declined
 * edit and two processes editing at once. A failed read or edit must leave both the bytes on disk
 * and the last good rules untouched.
 */
#include "core/rules/Glob.h"
#include "core/rules/Rules.h"
#include "core/rules/RulesFile.h"
#include "core/util/AtomicFile.h"
#include "ScopedEnv.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace t740 {
namespace {

// One row of the glob table: the pattern, the text it is tried on, and whether GlobMatches must
// accept it.
struct GlobCase {
    const char* pattern;
    const char* text;
    bool matches;
};

// The rows show the match is anchored at both ends, so "firefox" refuses "firefox-esr" and "a*b*c"
// refuses a trailing "Z". Case is ignored. A backslash makes the next '*' or '?' literal, and a
// lone trailing backslash matches itself.
TEST(Glob, MatchesAsAShellWouldWithoutCase) {
    const GlobCase cases[] = {
        {"firefox", "Firefox", true},
        {"firefox", "firefox-esr", false},
        {"firefox*", "firefox-esr", true},
        {"*", "", true},
        {"", "", true},
        {"", "x", false},
        {"steam_app_*", "STEAM_APP_730", true},
        {"steam_app_?", "steam_app_73", false},
        {"*Counter*", "Playing Counter-Strike", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbYcZ", false},
        {"\\*", "*", true},
        {"\\*", "x", false},
        {"a\\?", "a?", true},
        {"trailing\\", "trailing\\", true},
        // '?' is one character, not one byte.
        {"caf?", "caf\xC3\xA9", true},
        {"caf??", "caf\xC3\xA9", false},
        // Non-ASCII compares byte for byte.
        {"\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9", true},
    };
    // On failure the message names both the pattern and the text, because a bare EXPECT_EQ on two
    // bools would not say which row broke.
    for (const GlobCase& c : cases)
        EXPECT_EQ(GlobMatches(c.pattern, c.text), c.matches) << c.pattern << " on " << c.text;
}

// Both patterns end in 'b', which the 4096-byte all-'a' text never holds, so every way of
// spreading the text over the stars must fail. A matcher that retries each split would take
// exponential time to learn that.
TEST(Glob, HostilePatternStaysCheap) {
    // Exponential for a naive backtracking matcher.
    const std::string pattern = std::string(kMaxPatternBytes / 2, '*') + "b";
    // Each "a*" pair adds another star whose split must be tried, and kMaxPatternBytes / 2 pairs
    // give a pattern of kMaxPatternBytes bytes before the final 'b'.
    const std::string pattern2 = [] {
        std::string p;
        for (size_t i = 0; i < kMaxPatternBytes / 2; ++i) p += "a*";
        return p + "b";
    }();
    const std::string text(4096, 'a');
    // The clock covers only the two calls, so building the patterns and the text does not count
    // against the limit.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(GlobMatches(pattern, text));
    EXPECT_FALSE(GlobMatches(pattern2, text));
    // Generous: a naive matcher would not finish at all.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// The input mixes a comment line, leading and trailing blanks, a blank line, quoted and bare
// words, and one rule with a third word as a title pattern. All of them must parse into exactly
// three rules.
TEST(Rules, FirstMatchingRuleWinsElseTheFallback) {
    const RulesParse parse = ParseRules("# mine\n"
                                        "rule \"steam_app_*\" 3 \"*Counter*\"\n"
                                        "rule steam_app_* 2\n"
                                        "  rule Firefox 1   \n"
                                        "\n");
    ASSERT_TRUE(parse.Ok()) << parse.error;
    const AppRules& rules = parse.rules;
    ASSERT_EQ(rules.rules.size(), 3u);
    // With no 'default' line the fallback stays empty.
    EXPECT_FALSE(rules.fallback);

    // The profile in the file is 1-3 and ChooseProfile returns it 0-based, so "3" gives 2. The
    // Counter-Strike title satisfies rule 0's title pattern. "Other game" fails that title and
    // falls through to rule 1, giving 1. "firefox" meets "Firefox" despite the case, as rule 2
    // with profile 0. "xterm" meets nothing and gets -1 for both.
    const struct {
        const char *app, *title;
        int rule, profile;
    } cases[] = {
        {"steam_app_730", "Counter-Strike 2", 0, 2},
        {"steam_app_730", "Other game", 1, 1},
        {"firefox", "", 2, 0},
        {"xterm", "bash", -1, -1},
    };
    for (const auto& c : cases) {
        const RuleChoice choice = ChooseProfile(rules, c.app, c.title);
        EXPECT_EQ(choice.rule, c.rule) << c.app;
        EXPECT_EQ(choice.profile, c.profile) << c.app;
    }
    // With a fallback, an unmatched application gets the fallback profile while rule stays -1, so
    // a caller can tell a fallback from a matching rule.
    AppRules withFallback = rules;
    withFallback.fallback = 1;
    EXPECT_EQ(ChooseProfile(withFallback, "xterm", "").profile, 1);
    EXPECT_EQ(ChooseProfile(withFallback, "xterm", "").rule, -1);
}

// The first rule holds a blank, quotes, a backslash and a '#', all of which the parser treats
// specially. FormatRules must quote and escape them so ParseRules rebuilds equal rules, fallback
// included.
TEST(Rules, FormatReadsBackAsTheSameRules) {
    AppRules rules;
    rules.fallback = 2;
    rules.rules = {{"with space \"and\" \\ back", "*title #1*", 0},
                   {"plain", "", 1},
                   {"caf\xC3\xA9*", "", 2}};
    const RulesParse back = ParseRules(FormatRules(rules));
    ASSERT_TRUE(back.Ok()) << back.error << "\n" << FormatRules(rules);
    EXPECT_EQ(back.rules, rules);
    // 'stay' is the other accepted 'default' value, besides a profile number.
    EXPECT_TRUE(ParseRules("default stay\n").Ok());
}

TEST(Rules, BadLinesNameTheLineAndGiveNoRules) {
    // An error must start with the given prefix, since rfind(prefix, 0) == 0 is a starts-with test
    // and only pins the start of each message. The NUL case is built with an explicit length of 10
    // so the embedded NUL survives into the string.
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"rule a 1\nrule b 4\n", "2: the profile is 1, 2 or 3, not '4'"},
        {"rule a\n", "1: 'rule' takes"},
        {"rule a 1 t extra\n", "1: 'rule' takes"},
        {"\n\nrul a 1\n", "3: unknown statement 'rul'"},
        {"rule \"open 1\n", "1: a quote is not closed"},
        {"rule \"a\"b 1\n", "1: a blank must follow a closing quote"},
        {"rule a#b 1\n", "1: a word holds '#'"},
        {"rule \"\" 1\n", "1: the application pattern is empty"},
        {"rule \"a\tb\" 1\n", "1: a pattern holds a control character"},
        {"default 2\ndefault stay\n", "2: a second 'default' line"},
        {"default none\n", "1: 'default' is 'stay' or a profile 1-3"},
        {"default\n", "1: 'default' takes one value"},
        {std::string("rule a 1\0\n", 10), "1: the line holds a NUL byte"},
    };
    for (const auto& c : cases) {
        const RulesParse parse = ParseRules(c.text);
        EXPECT_EQ(parse.error.rfind(c.error, 0), 0u) << c.text << " gave: " << parse.error;
        EXPECT_TRUE(parse.rules.rules.empty()) << c.text;
    }
}

// Three limits: a pattern one byte past kMaxPatternBytes, one rule past kMaxRules, and a file one
// byte past kMaxRulesFileBytes. The last is refused even though every byte is a comment character.
TEST(Rules, HostileSizesAreRefused) {
    const std::string longPattern(kMaxPatternBytes + 1, 'a');
    EXPECT_EQ(ParseRules("rule " + longPattern + " 1\n").error.rfind("1: a pattern is longer", 0),
              0u);
    std::string many;
    // The loop runs kMaxRules + 1 times because i goes from 0 up to kMaxRules inclusive. The error
    // then names that last line, number kMaxRules + 1.
    for (size_t i = 0; i <= kMaxRules; ++i) many += "rule a 1\n";
    EXPECT_EQ(ParseRules(many).error,
              std::to_string(kMaxRules + 1) + ": more than " + std::to_string(kMaxRules) +
                  " rules");
    EXPECT_FALSE(ParseRules(std::string(kMaxRulesFileBytes + 1, '#')).Ok());
}

// Members are built in declaration order, so folder_ exists before runtime_ and file_ read its
// path. The rules file sits in a "conf" subfolder of that folder.
class RulesFileTest : public ::testing::Test {
protected:
    TempFolder folder_{"rules"};
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", folder_.path().string()};
    std::filesystem::path file_ = folder_ / "conf" / "app-profiles.conf";

    // Callback body for EditRules: appends the rule and returns true so the edit is accepted and
    // written.
    static bool Add(AppRules& rules, AppRule rule) {
        rules.rules.push_back(std::move(rule));
        return true;
    }
};

// A missing file is not an error; it reads as rules that are not enabled. The first edit then
// succeeds without any file existing beforehand.
TEST_F(RulesFileTest, MissingFileIsNoRulesAndAnEditCreatesIt) {
    const RulesLoad none = LoadRules(file_);
    EXPECT_TRUE(none.Ok());
    EXPECT_FALSE(none.rules.Enabled());

    const RulesEdit edit =
        EditRules(file_, [](AppRules& r, std::string&) { return Add(r, {"game", "", 2}); });
    ASSERT_TRUE(edit.Ok()) << edit.error;
    const RulesLoad load = LoadRules(file_);
    ASSERT_TRUE(load.Ok()) << load.error;
    // EditRules returns the rules it wrote, so a fresh load must equal them.
    EXPECT_EQ(load.rules, edit.rules);
    EXPECT_TRUE(load.rules.Enabled());
}

TEST_F(RulesFileTest, DamagedFileIsNamedNeverOverwrittenAndTheLastGoodRulesStay) {
    ASSERT_TRUE(EditRules(file_, [](AppRules& r, std::string&) { return Add(r, {"a", "", 0}); })
                    .Ok());
    RulesKeeper keeper(file_);
    EXPECT_TRUE(keeper.Reload());
    ASSERT_EQ(keeper.Rules().rules.size(), 1u);

    const std::string damaged = "rule a 1\nrule b 9\n";
    ASSERT_TRUE(WriteFileAtomically(file_, damaged));
    EXPECT_FALSE(keeper.Reload());
    // The keeper prefixes the parser's "line: message" with the file path and a colon.
    EXPECT_EQ(keeper.Error(), file_.string() + ":2: the profile is 1, 2 or 3, not '9'");
    EXPECT_EQ(keeper.Rules().rules.size(), 1u);

    // An edit refuses to write over what it could not read.
    const RulesEdit edit =
        EditRules(file_, [](AppRules& r, std::string&) { return Add(r, {"c", "", 0}); });
    // Refused with the very same message, and the damaged bytes are still on disk unchanged.
    EXPECT_EQ(edit.error, keeper.Error());
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(file_, bytes));
    EXPECT_EQ(bytes, damaged);

    // Mended, it reads again and the error goes.
    ASSERT_TRUE(WriteFileAtomically(file_, "rule b 3\n"));
    EXPECT_TRUE(keeper.Reload());
    EXPECT_TRUE(keeper.Error().empty());
    EXPECT_EQ(keeper.Rules().rules.at(0).app, "b");

    // A folder where the file should be.
    std::filesystem::remove(file_);
    // A directory in the file's place makes the read fail in another way. The error still names
    // the path, and the rules from the last good read remain.
    std::filesystem::create_directory(file_);
    EXPECT_FALSE(keeper.Reload());
    EXPECT_NE(keeper.Error().find(file_.string()), std::string::npos) << keeper.Error();
    EXPECT_EQ(keeper.Rules().rules.at(0).app, "b");
}

// The callback declines with its own message. EditRules passes that message through and does not
// create the file, which did not exist before.
TEST_F(RulesFileTest, AChangeTheCallerDeclinesWritesNothing) {
    const RulesEdit edit = EditRules(file_, [](AppRules&, std::string& error) {
        error = "no such rule";
        return false;
    });
    EXPECT_EQ(edit.error, "no such rule");
    EXPECT_FALSE(std::filesystem::exists(file_));
}

// Each of two forked children makes kEach separate edits, and every edit reads, changes and writes
// the whole file. If two edits could interleave, one would write over the other's addition and
// fewer than 2 * kEach rules would remain.
TEST_F(RulesFileTest, TwoWritersAtOnceKeepEveryChange) {
    constexpr int kEach = 40;
    pid_t children[2];
    for (int w = 0; w < 2; ++w) {
        // The parent's ASSERT catches a failed fork. A child sees 0 and runs the edits on the same
        // file_ it inherited.
        children[w] = fork();
        ASSERT_GE(children[w], 0);
        if (children[w] == 0) {
            bool ok = true;
            for (int i = 0; i < kEach; ++i)
                ok = ok && EditRules(file_, [&](AppRules& r, std::string&) {
                               return Add(r, {"w" + std::to_string(w) + "-" + std::to_string(i),
                                              "", w});
                           }).Ok();
            // _exit ends the child without running the fixture's teardown or gtest's exit path.
            // Only the parent removes the folder, and the exit status alone carries the child's
            // result.
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const RulesLoad load = LoadRules(file_);
    ASSERT_TRUE(load.Ok()) << load.error;
    ASSERT_EQ(load.rules.rules.size(), size_t(2 * kEach));
    // Each writer's rules are all there, in the order it added them.
    for (int w = 0; w < 2; ++w) {
        int next = 0;
        for (const AppRule& r : load.rules.rules) {
            if (r.app.rfind("w" + std::to_string(w) + "-", 0) == 0) {
                EXPECT_EQ(r.app, "w" + std::to_string(w) + "-" + std::to_string(next++));
            }
        }
        EXPECT_EQ(next, kEach);
    }
}

} // namespace
} // namespace t740
