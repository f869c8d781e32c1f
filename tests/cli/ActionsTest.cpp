// The command line's words for keys, actions, macro actions and colours.
#include "cli/Actions.h"

#include "core/model/KeyTable.h"
#include "core/model/TextConvert.h"

#include <gtest/gtest.h>

using namespace t740;
using namespace t740::cli;

namespace {

// Checks the key-name lookup. G keys resolve to a row that depends on the layer. Fn has a light
// position but no assignable row. A key with no button is not found at all.
TEST(KeyTargets, GKeysTakeTheirLayersSlotRowAndFnOnlyHasALight) {
    // Lookup ignores case: "g1" and "G9" both resolve. G1 is row 256 on layer A and row 265 on
    // layer B in the command tests, so each layer's G keys have rows of their own.
    EXPECT_EQ(FindKeyTarget("g1", GLayer::A)->row, KeyRow(256));
    EXPECT_EQ(FindKeyTarget("G9", GLayer::B)->row, KeyRow(273));
    EXPECT_EQ(FindKeyTarget("G2", GLayer::A)->position, 94);
    const auto fn = FindKeyTarget("fn", GLayer::A);
    ASSERT_TRUE(fn);
    // An empty row marks a key that can be lit but not assigned; "assign Fn" is refused as a usage
    // error.
    EXPECT_FALSE(fn->row);
    EXPECT_EQ(fn->position, kFnPosition);
    EXPECT_EQ(FindKeyTarget("Esc", GLayer::A)->row, KeyRow(1));
    // Right Win has a row but no light, which is why "keycolor Right Win" ends with status 1.
    EXPECT_EQ(FindKeyTarget("Right Win", GLayer::A)->position, kNoPosition);
    EXPECT_FALSE(FindKeyTarget("Mute", GLayer::A)); // a key without a button
    // Layer B offers every key button plus every G button, the same count that "keys --all" lists
    // in JSON.
    EXPECT_EQ(AssignableKeys(GLayer::B).size(), size_t(kKeyButtonCount + kGButtonCount));
}

// One row of the round-trip table: the input text, the kind and value ParseAction must give, and
// the text DescribeAssignment gives back for that record.
struct ActionCase {
    const char* text;
    uint16_t kind;
    uint32_t value;
    const char* described; // what listing shows again
};
// Lets gtest name a failing parameter by its input text rather than by the struct's bytes.
void PrintTo(const ActionCase& c, std::ostream* os) {
    *os << c.text;
}

class Actions : public ::testing::TestWithParam<ActionCase> {};

TEST_P(Actions, ReadAndDescribeBothWays) {
    const ActionCase& c = GetParam();
    std::string error;
    const auto spec = ParseAction(c.text, &error);
    ASSERT_TRUE(spec) << error;
    EXPECT_EQ(spec->choice.kind, c.kind);
    EXPECT_EQ(spec->choice.value, c.value);
    ImageModel model;
    // Only kind and value are set. The profile and row passed to DescribeAssignment are used where
    // the text is looked up per key, as in the program case below.
    const KeyAssignment record{c.kind, 0, c.value, 0, 0};
    EXPECT_EQ(DescribeAssignment(record, model, 0, 0x1E), c.described);
}

// Parsing accepts any case in prefixes and names, while describing gives one fixed spelling:
// "Disable" comes back as "disable" and "key:b" as "key:B". "key:Left Button" parses as a key code
// but is described as "mouse:left". function:N stores N-1, so function:1 is 0 and function:11 is
// 10.
INSTANTIATE_TEST_SUITE_P(
    Table, Actions,
    ::testing::Values(ActionCase{"default", kAssignDefault, 0, "default"},
                      ActionCase{"Disable", kAssignDisabled, 0, "disable"},
                      ActionCase{"key:b", kAssignKey, 0x030, "key:B"},
                      ActionCase{"key:Right Ctrl", kAssignKey, 0x11D, "key:Right Ctrl"},
                      ActionCase{"mouse:wheel-down", kAssignKey, 0x162, "mouse:wheel-down"},
                      ActionCase{"key:Left Button", kAssignKey, 0x171, "mouse:left"},
                      ActionCase{"stop-macro", kAssignStopMacro, 0, "stop-macro"},
                      ActionCase{"media:mute", kAssignMedia, 7, "media:Mute"},
                      ActionCase{"MEDIA:Play/Pause", kAssignMedia, 1, "media:Play/Pause"},
                      ActionCase{"function:1", kAssignDeviceFunction, 0, "function:1"},
                      ActionCase{"function:11", kAssignDeviceFunction, 10, "function:11"}));

// Each input must fail and leave a message. The inputs are a key without a button, empty names,
// function numbers outside 1-11, a non-number, an unknown media name, an empty macro name, an
// unknown prefix and empty text.
TEST(ActionErrors, NameWhatIsWrong) {
    for (const char* bad : {"key:Mute", "key:", "mouse:back", "function:0", "function:12",
                            "function:x", "media:Louder", "macro:", "launch:x", ""}) {
        std::string error;
        EXPECT_FALSE(ParseAction(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    std::string error;
    // ParseAction gets no model, so a macro is carried by name in macroName, keeping its inner
    // blank and case, not as an id.
    const auto macro = ParseAction("macro:Fire Ball", &error);
    ASSERT_TRUE(macro);
    EXPECT_EQ(macro->choice.kind, kAssignMacro);
    EXPECT_EQ(macro->macroName, "Fire Ball");
}

// DescribeAssignment looks names up in the model. It falls back to a number for a macro id, media
// value or kind it cannot name.
TEST(ActionDescriptions, NameMacrosTextsAndWhatTheCommandLineCannotSet) {
    ImageModel model;
    MacroRecord m;
    // A macro record's value refers to this id, not to the macro's place in model.macros.
    m.id = 4;
    SetMacroName(m, u"Fire");
    model.macros.push_back(m);
    // A program's text lives in the string table under the profile and row of its key, here
    // profile 1, row 0x1E, as passed below.
    model.strings.Set(StringTable::EntryOf(1, 0x1E), u"/usr/bin/true");
    EXPECT_EQ(DescribeAssignment({kAssignMacro, 1, 4, 0, 0}, model, 1, 0x1E), "macro:Fire");
    // No macro has id 9, so it is shown by number; rfind(..., 0) == 0 checks only that the text
    // starts with "macro:#9".
    EXPECT_EQ(DescribeAssignment({kAssignMacro, 1, 9, 0, 0}, model, 1, 0x1E).rfind("macro:#9", 0),
              0u);
    EXPECT_EQ(DescribeAssignment({kAssignProgram, 0, 0, 0, 0}, model, 1, 0x1E),
              "program:/usr/bin/true");
    // Media functions run 0-17, so 18 has no name and is shown by number.
    EXPECT_EQ(DescribeAssignment({kAssignMedia, 0, 18, 0, 0}, model, 1, 0x1E), "media:#18");
    EXPECT_EQ(DescribeAssignment({12, 0, 0, 0, 0}, model, 1, 0x1E), "kind:12");
}

// A colour is exactly six hex digits in either case, with an optional leading '#'.
TEST(Colors, AreSixHexDigits) {
    EXPECT_EQ(ParseColor("ff8000"), MakeColor(255, 128, 0));
    EXPECT_EQ(ParseColor("#00FF01"), MakeColor(0, 255, 1));
    for (const char* bad : {"", "fff", "ff80001", "gg0000", "+f0000", "0xff00"})
        EXPECT_FALSE(ParseColor(bad)) << bad;
    // Output is lowercase and zero-padded, with no '#': (1, 2, 255) gives "0102ff".
    EXPECT_EQ(FormatColor(MakeColor(1, 2, 255)), "0102ff");
}

} // namespace
