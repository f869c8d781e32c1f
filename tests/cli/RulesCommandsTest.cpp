// t740ctl rules: what each command writes to the rules file, prints and
// ends with. No keyboard takes part.
#include "TempFolder.h"
#include "cli/Cli.h"
#include "cli/Failure.h"
#include "cli/ProfileJson.h"
#include "core/rules/RulesFile.h"
#include "core/util/AtomicFile.h"

#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

using namespace t740;
using namespace t740::cli;

namespace {

// Exit status plus everything one in-process run wrote to standard output and standard error.
struct Result {
    int status;
    std::string out, err;
};

class CliRules : public ::testing::Test {
protected:
    // Points the XDG config, data and runtime folders into the test's own temporary folder, so
    // RulesFilePath and every command in the test use files there. The runtime folder is created
    // first and limited to its owner (0700).
    void SetUp() override {
        std::filesystem::create_directories(dir / "runtime");
        chmod((dir / "runtime").c_str(), 0700);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    }
    // Puts "t740ctl" in front as the program name and runs the command line in-process, capturing
    // both streams in string streams.
    Result Run(std::vector<std::string> args) {
        std::ostringstream out, err;
        Environment env{out, err, nullptr, false};
        args.insert(args.begin(), "t740ctl");
        const int status = RunCli(args, env);
        return {status, out.str(), err.str()};
    }
    // Reads the rules file back from disk. A failed load is recorded with EXPECT, not ASSERT, so
    // the test goes on with whatever rules the load returned.
    AppRules Saved() {
        const RulesLoad load = LoadRules(RulesFilePath());
        EXPECT_TRUE(load.Ok()) << load.error;
        return load.rules;
    }
    TempFolder dir{"cli-rules"};
};

// Traces the edits: adding firefox*, steam_app_* and code gives rules 1 to 3; moving rule 3 to 1
// gives code, firefox*, steam_app_*; removing rule 2 then drops firefox*, leaving code and
// steam_app_*.
TEST_F(CliRules, AddMoveRemoveAndDefaultEditTheFileInOrder) {
    EXPECT_EQ(Run({"rules", "list"}).out,
              "no rules: automatic switching is off\nno match: stay\n");
    Result r = Run({"rules", "add", "firefox*", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "added rule 1: 'firefox*' -> profile 2\n");
    ASSERT_EQ(Run({"rules", "add", "steam_app_*", "3", "--title", "*Counter*"}).status, 0);
    ASSERT_EQ(Run({"rules", "add", "code", "1"}).status, 0);
    EXPECT_EQ(Run({"rules", "move", "3", "1"}).out, "moved rule 3 to 1\n");
    EXPECT_EQ(Run({"rules", "remove", "2"}).out, "removed rule 2: 'firefox*' -> profile 2\n");
    EXPECT_EQ(Run({"rules", "default", "2"}).out, "no match: profile 2\n");

    const AppRules saved = Saved();
    // The file keeps profiles zero-based: "profile 1" is stored as 0 and "profile 3" as 2. The
    // fallback of 1 below is the "profile 2" set by the default command.
    EXPECT_EQ(saved.rules,
              (std::vector<AppRule>{{"code", "", 0}, {"steam_app_*", "*Counter*", 2}}));
    EXPECT_EQ(saved.fallback, 1);
    EXPECT_EQ(Run({"rules", "list"}).out,
              "1. 'code' -> profile 1\n2. 'steam_app_*' with title '*Counter*' -> profile 3\n"
              "no match: profile 2\n");

    // JSON keeps the printed one-based profile numbers ("default" is 2), while the rules array is
    // zero-based, so index 1 is the second rule, steam_app_*.
    const Json json = Json::parse(Run({"--json", "rules", "list"}).out);
    EXPECT_EQ(json["default"], 2);
    EXPECT_EQ(json["enabled"], true);
    EXPECT_EQ(json["file"], RulesFilePath().string());
    EXPECT_EQ(json["rules"][1]["title"], "*Counter*");
    EXPECT_EQ(json["rules"][1]["profile"], 3);
    // An edit in JSON answers with the list as it is now.
    const Json after = Json::parse(Run({"--json", "rules", "default", "stay"}).out);
    EXPECT_EQ(after["default"], "stay");
    EXPECT_EQ(after["rules"].size(), 2u);
}

// Rule order decides the answer. steam_app_730 with a Counter title matches rule 1. Without a
// title, rule 1's title pattern fails and rule 2, 'STEAM_APP_*', matches, so the application
// pattern matches regardless of case.
TEST_F(CliRules, TestSaysWhichRuleAndProfileApply) {
    ASSERT_EQ(Run({"rules", "add", "steam_app_*", "3", "--title", "*Counter*"}).status, 0);
    ASSERT_EQ(Run({"rules", "add", "STEAM_APP_*", "2"}).status, 0);
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"rules", "test", "steam_app_730", "Counter-Strike"},
         "rule 1: 'steam_app_*' with title '*Counter*' -> profile 3\n"},
        {{"rules", "test", "steam_app_730"}, "rule 2: 'STEAM_APP_*' -> profile 2\n"},
        {{"rules", "test", "xterm"}, "no rule matches: stay\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.args).out, c.out) << c.args[2];
    // In JSON, "rule" is the one-based rule number. When nothing matches, "rule" is null and
    // "profile" holds the fallback, "stay".
    const Json hit = Json::parse(Run({"--json", "rules", "test", "steam_app_1"}).out);
    EXPECT_EQ(hit["rule"], 2);
    EXPECT_EQ(hit["profile"], 2);
    const Json miss = Json::parse(Run({"--json", "rules", "test", "xterm"}).out);
    EXPECT_TRUE(miss["rule"].is_null());
    EXPECT_EQ(miss["profile"], "stay");
}

// Each case checks the exit status and a fragment of the error text. "add a 4" fails because
// profiles run from 1 to 3. Afterwards the file still holds only the one rule added first.
TEST_F(CliRules, WrongUseAndABadFileEndWithTheirStatusAndChangeNothing) {
    ASSERT_EQ(Run({"rules", "add", "a", "1"}).status, 0);
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"rules", "remove", "2"}, kExitUsage, "There is no rule 2"},
        {{"rules", "move", "1", "0"}, kExitUsage, "There is no rule 0"},
        {{"rules", "add", "a", "4"}, kExitUsage, "PROFILE"},
        {{"rules", "add", "", "1"}, kExitUsage, "The application pattern is empty"},
        {{"rules", "default", "none"}, kExitUsage, "CHOICE"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1];
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_EQ(Saved().rules.size(), 1u);

    const std::string damaged = "rule a 1\nrule b x\n";
    ASSERT_TRUE(WriteFileAtomically(RulesFilePath(), damaged));
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"rules", "list"}, {"rules", "add", "c", "1"}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, kExitFile);
        EXPECT_NE(r.err.find(RulesFilePath().string() + ":2: the profile is 1, 2 or 3"),
                  std::string::npos)
            << r.err;
    }
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(RulesFilePath(), bytes));
    EXPECT_EQ(bytes, damaged);
}

} // namespace
