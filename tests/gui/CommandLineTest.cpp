// The program's arguments: the switches in any letter case and order, the
// first kill ending the reading, the simulated keyboard's state file, and
// what neither the program nor Qt knows.
#include "gui/desktop/CommandLine.h"

#include <gtest/gtest.h>

using namespace t740;

namespace {

// Checks ParseCommandLine and UsageText against tables of argument lists. Each Case holds the
// arguments and the kill, quiet-start and simulate flags and the state file they should give, and
// the parameterised suite runs one test per case, named after the case. Further tests cover the
// SDK server switch and its port, the arguments that neither the program nor Qt understands, and
// the help and version switches.
struct Case {
    const char* name;
    std::vector<std::string> args;
    bool kill, quiet, simulate;
    const char* stateFile; // nullptr: none
};

// GoogleTest calls this to print a parameter in failure messages, so a failing case shows its name
// instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Switches : public ::testing::TestWithParam<Case> {};

TEST_P(Switches, ReadAsTheProgramMeansThem) {
    const Case& c = GetParam();
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.kill, c.kill);
    EXPECT_EQ(line.quietStart, c.quiet);
    EXPECT_EQ(line.simulate, c.simulate);
    // A case with a state file needs one parsed with the same text; a case without one needs none.
    if (c.stateFile) {
        ASSERT_TRUE(line.stateFile);
        EXPECT_EQ(*line.stateFile, c.stateFile);
    } else {
        EXPECT_FALSE(line.stateFile);
    }
}

// The cases show that both / and -- prefixes and any letter case are accepted. Kill clears quiet
// start whichever comes first, and Qt's own options with their values pass untouched. An empty
// --simulate= value still turns simulation on but gives no state file, and --simulated is not
// taken for --simulate.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Switches,
    ::testing::Values(Case{"none", {}, false, false, false, nullptr},
                      Case{"start", {"/Start"}, false, true, false, nullptr},
                      Case{"start_capitals", {"/START"}, false, true, false, nullptr},
                      Case{"start_small", {"/start"}, false, true, false, nullptr},
                      Case{"start_long", {"--Start"}, false, true, false, nullptr},
                      Case{"kill_small", {"/kill"}, true, false, false, nullptr},
                      Case{"kill_long", {"--KILL"}, true, false, false, nullptr},
                      Case{"start_then_kill", {"/Start", "/Kill"}, true, false, false, nullptr},
                      Case{"kill_then_start", {"/Kill", "/Start"}, true, false, false, nullptr},
                      Case{"qt_options_left_to_qt",
                           {"-platform", "xcb", "--style=fusion", "-reverse", "/Start"},
                           false,
                           true,
                           false,
                           nullptr},
                      Case{"simulate", {"--simulate"}, false, false, true, nullptr},
                      Case{"simulate_state",
                           {"--simulate=/tmp/k.state", "/Start"},
                           false,
                           true,
                           true,
                           "/tmp/k.state"},
                      Case{"simulate_empty_state", {"--simulate="}, false, false, true, nullptr},
                      Case{"simulate_lookalike", {"--simulated"}, false, false, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, SdkServerForOneRunWithItsPort) {
    struct Row {
        std::vector<std::string> args;
        std::optional<int> port; // -1: the settings' port
    };
    // A port is taken only when it is all digits from 0 to 65535, so 65536, 67x, an empty value
    // and the lookalike --sdk-servers each leave no port.
    const Row rows[] = {
        {{}, std::nullopt},
        {{"--sdk-server"}, -1},
        {{"/Start", "--sdk-server=6743"}, 6743},
        {{"--sdk-server=0"}, 0},
        {{"--sdk-server=65536"}, std::nullopt},
        {{"--sdk-server=67x"}, std::nullopt},
        {{"--sdk-server="}, std::nullopt},
        {{"--sdk-servers"}, std::nullopt},
    };
    for (const Row& r : rows) {
        const CommandLine line = ParseCommandLine(r.args);
        EXPECT_EQ(line.sdkServer, r.port) << (r.args.empty() ? "" : r.args.back());
        // A port that cannot be is named as not understood.
        const bool badPort =
            !r.port && !r.args.empty() && r.args.back().starts_with("--sdk-server");
        EXPECT_EQ(line.unknown.size(), badPort ? 1u : 0u) << r.args.back();
    }
    EXPECT_NE(UsageText("t740lmx").find("--sdk-server[=PORT]"), std::string::npos);
}

TEST(CommandLine, WhatNeitherItNorQtKnowsIsCollected) {
    // Qt's -platform takes offscreen as its value, so only -x is left over; /Open, a bare Start
    // and --simulated are each collected as they stand.
    const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
        {{"--bogus"}, {"--bogus"}},
        {{"-V", "/Start"}, {"-V"}},
        {{"/Open", "Start", "--simulated"}, {"/Open", "Start", "--simulated"}},
        {{"-platform", "offscreen", "-x"}, {"-x"}},
        {{"-style"}, {}},           // Qt says what is missing
        {{"/Kill", "--bogus"}, {}}, // the kill ends the reading
        {{"/help"}, {"/help"}},
    };
    for (const auto& [args, unknown] : cases) {
        SCOPED_TRACE(args.front());
        EXPECT_EQ(ParseCommandLine(args).unknown, unknown);
    }
}

TEST(CommandLine, HelpAndVersionAreAskedForByName) {
    EXPECT_TRUE(ParseCommandLine({"--help"}).help);
    EXPECT_TRUE(ParseCommandLine({"/Start", "--version"}).version);
    // Only --help asks for help; /help is collected as unknown, as the table above shows.
    EXPECT_FALSE(ParseCommandLine({"/help"}).help);
    EXPECT_NE(UsageText("t740lmx").find("/Kill"), std::string::npos);
}

} // namespace
