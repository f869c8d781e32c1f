// Key names and macro actions as text, shared by the command line and the
// macro editor's Copy and Paste.
#include "core/model/MacroText.h"

#include <gtest/gtest.h>

using namespace t740;

namespace {

// The expectations show that lookup ignores case ("right shift", "NUM 7") and that a hex spelling
// is accepted only when a row has that code ("0x1e" is found, "0x1ff" is not). They also show that
// KeyLabel falls back to lowercase hex for a code with no row.
TEST(KeyWords, MatchTheTableWithoutRegardToCaseAndTakeTheFirstRow) {
    EXPECT_EQ(FindKey("a"), KeyCode(0x01E));
    EXPECT_EQ(FindKey("NUM 7"), KeyCode(0x047));
    // Where two rows share a name, the first row's code is the one returned.
    EXPECT_EQ(FindKey("right shift"), KeyCode(0x036)); // not the second Right Shift row
    EXPECT_EQ(FindKey(","), KeyCode(0x033));
    EXPECT_EQ(FindKey("Up"), KeyCode(0x148));
    EXPECT_EQ(FindKey("0x1e"), KeyCode(0x01E));
    EXPECT_EQ(FindKey("0x1ff"), std::nullopt); // no such key
    EXPECT_EQ(FindKey("Nope"), std::nullopt);
    EXPECT_EQ(KeyLabel(0x047), "Num 7");
    EXPECT_EQ(KeyLabel(0x1FF), "0x1ff");
}

TEST(MacroText, ReadsNamesWithBlanksTheCommaKeyAndRoundsDelays) {
    MacroTextError error;
    // Names may hold blanks ("Num 7", "Roll Up") and direction words ignore case. An item whose
    // name is empty is the comma key. A missing delay reads as 0. Delays drop to a multiple of
    // ten: 15 gives 10 and 9 gives 0.
    const auto actions = ParseMacroActions(
        "A down 120, A up 0,Num 7 DOWN 15 ,  , down 9, , up, Roll Up up 40000", &error);
    ASSERT_TRUE(actions) << error.reason;
    const std::vector<MacroAction> expected = {
        {120, 0x01E, kKeyPress}, {0, 0x01E, kKeyRelease}, {10, 0x047, kKeyPress},
        {0, 0x033, kKeyPress},   {0, 0x033, kKeyRelease}, {40000, 0x161, kKeyRelease},
    };
    EXPECT_EQ(*actions, expected);
    // Formatting writes the comma key as an empty name, and every delay is written out. Parsing
    // that text again gives the same actions.
    EXPECT_EQ(FormatMacroActions(*actions),
              "A down 120, A up 0, Num 7 down 10, , down 0, , up 0, Roll Up up 40000");
    const auto again = ParseMacroActions(FormatMacroActions(*actions), &error);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, expected);
}

TEST(MacroText, RefusesWhatItCannotRead) {
    MacroTextError error;
    // 40001 is over the delay limit, so only this case sets delayTooLong.
    EXPECT_FALSE(ParseMacroActions("A down 40001", &error));
    EXPECT_TRUE(error.delayTooLong);
    for (const char* bad :
         {"", "A", "A sideways 10", "Nope down 1", "A down 10 B up 0", "A down -5"}) {
        error = {};
        EXPECT_FALSE(ParseMacroActions(bad, &error)) << bad;
        EXPECT_FALSE(error.delayTooLong) << bad;
        EXPECT_FALSE(error.reason.empty()) << bad;
    }
    std::string many;
    // A list of 2001 items is refused.
    for (int i = 0; i < 2001; ++i) many += "A down 0,";
    EXPECT_FALSE(ParseMacroActions(many, &error));
}

} // namespace
