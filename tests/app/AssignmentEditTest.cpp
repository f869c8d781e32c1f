// The assignment editor's Apply on the working model: the record it writes
// and the sweep of assignments whose macro is gone.
#include "core/app/AssignmentEdit.h"

#include "RecordingFrontEnd.h"
#include "core/app/AppContext.h"
#include "core/text/TextSource.h"

#include <gtest/gtest.h>

using namespace t740;

namespace {

// Turns each text key back into itself and each mode into its number, so front-end calls can be
// checked as raw keys, such as "error: APPLY_PROMPT".
struct KeyTexts : TextSource {
    std::string Text(std::string_view key) const override { return std::string(key); }
    std::string LightText(std::string_view key) const override { return std::string(key); }
    std::string ModeText(int mode) const override { return std::to_string(mode); }
};

// Sets only the id and the new flag; every other field keeps its default.
MacroRecord Macro(uint16_t id, uint16_t isNew = 0) {
    MacroRecord m;
    m.id = id;
    m.isNew = isNew;
    return m;
}

// Each test starts with profile 1 current and an empty shared working model, and leaves it empty,
// so no test sees records written by another.
class AssignmentEdit : public ::testing::Test {
protected:
    void SetUp() override {
        context.frontEnd = &frontEnd;
        context.texts = &texts;
        context.currentProfile = 1;
        std::lock_guard lock(ModelLock());
        WorkingModel() = ImageModel{};
    }
    void TearDown() override {
        std::lock_guard lock(ModelLock());
        WorkingModel() = ImageModel{};
    }
    // Returns a reference into the shared working model, so callers hold ModelLock while they use
    // it.
    KeyAssignment& Record(int table, KeyRow row) { return WorkingModel().Record(table, row); }

    KeyTexts texts;
    fake::RecordingFrontEnd frontEnd;
    AppContext context;
};

// One row of the BuildAssignment table: the key row, the editor's choice, how many macros exist,
// and the record expected; PrintTo puts the case name in a failure message.
struct BuildCase {
    const char* name;
    KeyRow row;
    AssignmentChoice choice;
    size_t macros;
    KeyAssignment expected;
};
void PrintTo(const BuildCase& c, std::ostream* os) {
    *os << c.name;
}
class Build : public ::testing::TestWithParam<BuildCase> {};

TEST_P(Build, WritesTheRecordTheEditorWrites) {
    const BuildCase& c = GetParam();
    EXPECT_EQ(BuildAssignment(c.row, c.choice, c.macros), c.expected);
}

// The choice's second field lands in the record's third: {kAssignKey, 0x030, 1} becomes
// {kAssignKey, 0, 0x030, 0, 0}. A macro also moves its cycles, 3, into the second field. A key
// given to itself, no key, or a macro with zero macros gives an empty record. Rows 257 and 266 get
// a nonzero second field even for a key or a default.
INSTANTIATE_TEST_SUITE_P(
    Table, Build,
    ::testing::Values(
        BuildCase{"key", 0x1E, {kAssignKey, 0x030, 1}, 0, {kAssignKey, 0, 0x030, 0, 0}},
        BuildCase{"key given to itself", 0x1E, {kAssignKey, 0x01E, 1}, 0, {}},
        BuildCase{"no key", 0x1E, {kAssignKey, 0, 1}, 0, {}},
        BuildCase{
            "mouse on a G slot", 257, {kAssignKey, 0x171, 1}, 0, {kAssignKey, 0x0302, 0x171, 0, 0}},
        BuildCase{"default on a layer B slot", 266, {}, 0, {kAssignDefault, 0x1302, 0, 0, 0}},
        BuildCase{
            "macro carries its cycles", 0x1E, {kAssignMacro, 4, 3}, 2, {kAssignMacro, 3, 4, 0, 0}},
        BuildCase{"macro without macros", 0x1E, {kAssignMacro, 4, 3}, 0, {}},
        BuildCase{"media", 0x1E, {kAssignMedia, 7, 1}, 0, {kAssignMedia, 0, 7, 0, 0}},
        BuildCase{"function",
                  0x1E,
                  {kAssignDeviceFunction, 10, 1},
                  0,
                  {kAssignDeviceFunction, 0, 10, 0, 0}},
        BuildCase{"disable", 0x1E, {kAssignDisabled, 0, 1}, 0, {kAssignDisabled, 0, 0, 0, 0}}));

TEST_F(AssignmentEdit, MacroListSweepsAssignmentsOfMacrosThatAreGone) {
    {
        std::lock_guard lock(ModelLock());
        WorkingModel().macros = {Macro(1), Macro(2), Macro(3)};
        Record(0, 0x10) = {kAssignMacro, 1, 1, 7, 0}; // stays
        Record(2, 0x11) = {kAssignMacro, 1, 2, 0, 0}; // macro 2 deleted
        Record(3, 0x12) = {kAssignMacro, 1, 0, 0, 0}; // no id: the first macro's
        Record(1, 0x13) = {kAssignMacro, 1, 3, 0, 0}; // id 3 is a new macro now
        Record(1, 0x14) = {kAssignKey, 0, 2, 0, 0};   // not a macro
    }
    // Macro 2 is missing from the stored list and macro 3 is flagged new, so only assignments to
    // macro 1 survive. The one with id 0 is given macro 1's id, and the others revert to default
    // with their remaining fields kept.
    StoreMacroList(context, {Macro(1), Macro(3, 1)});
    std::lock_guard lock(ModelLock());
    EXPECT_EQ(Record(0, 0x10), (KeyAssignment{kAssignMacro, 1, 1, 7, 0}));
    EXPECT_EQ(Record(2, 0x11), (KeyAssignment{kAssignDefault, 1, 2, 0, 0}));
    EXPECT_EQ(Record(3, 0x12), (KeyAssignment{kAssignMacro, 1, 1, 0, 0}));
    EXPECT_EQ(Record(1, 0x13).kind, kAssignDefault);
    EXPECT_EQ(Record(1, 0x14), (KeyAssignment{kAssignKey, 0, 2, 0, 0}));
    ASSERT_EQ(WorkingModel().macros.size(), 2u);
    EXPECT_EQ(WorkingModel().macros[1].isNew, 0); // stored now
    EXPECT_TRUE(context.SettingsModified());
}

TEST_F(AssignmentEdit, ApplyWritesTheCurrentProfilesRecordAndClearsItsText) {
    {
        std::lock_guard lock(ModelLock());
        Record(1, 0x1E) = {kAssignText, 0, 0, 5, 6};
        WorkingModel().strings.Set(StringTable::EntryOf(1, 0x1E), u"hello");
        WorkingModel().strings.Set(StringTable::EntryOf(0, 0x1E), u"other profile");
    }
    // The media choice {3, 1} becomes {kAssignMedia, 0, 3, 0, 0} in profile 1's table. The old
    // text fields are zeroed and only profile 1's string entry is emptied. One front-end refresh
    // follows.
    ASSERT_TRUE(ApplyAssignment(context, 0x1E, {kAssignMedia, 3, 1}, {}));
    std::lock_guard lock(ModelLock());
    EXPECT_EQ(Record(1, 0x1E), (KeyAssignment{kAssignMedia, 0, 3, 0, 0}));
    EXPECT_TRUE(WorkingModel().strings.Text(StringTable::EntryOf(1, 0x1E)).empty());
    EXPECT_EQ(WorkingModel().strings.Text(StringTable::EntryOf(0, 0x1E)), u"other profile");
    EXPECT_EQ(frontEnd.Calls(), std::vector<std::string>{"refresh"});
}

TEST_F(AssignmentEdit, ApplyWithoutAProfileWritesNothing) {
    context.currentProfile = -1; // and no keyboard to ask
    // With no current profile, Apply returns false before touching the record or the macro list.
    // It leaves settings unmodified and only reports the prompt through the front end.
    EXPECT_FALSE(ApplyAssignment(context, 0x1E, {kAssignDisabled, 0, 1}, {Macro(1)}));
    std::lock_guard lock(ModelLock());
    EXPECT_EQ(Record(0, 0x1E), KeyAssignment{});
    EXPECT_TRUE(WorkingModel().macros.empty());
    EXPECT_FALSE(context.SettingsModified());
    EXPECT_EQ(frontEnd.Calls(), std::vector<std::string>{"error: APPLY_PROMPT"});
}

// Ids 1 to 100 are the range: an empty list gives 1, {1, 3} gives the gap 2, and a full range
// gives 0. A record counts as using a macro only while its kind is macro.
TEST(MacroIds, FreeIdIsTheSmallestUnusedAndUseIsSeenInEveryTable) {
    EXPECT_EQ(FreeMacroId({}), 1);
    EXPECT_EQ(FreeMacroId({Macro(1), Macro(3)}), 2);
    MacroList all;
    for (uint16_t id = 1; id <= 100; ++id) all.push_back(Macro(id));
    EXPECT_EQ(FreeMacroId(all), 0);

    ImageModel model;
    EXPECT_FALSE(MacroInUse(model, 5));
    model.Record(3, 300) = {kAssignMacro, 0, 5, 0, 0};
    EXPECT_TRUE(MacroInUse(model, 5));
    model.Record(3, 300).kind = kAssignKey;
    EXPECT_FALSE(MacroInUse(model, 5));
}

} // namespace
