// The looks and tooltips of the key and G buttons, from the records of the
// current profile and layer.
#include "gui/main/KeyPrompts.h"

#include "FakeTexts.h"
#include "core/model/ImageModel.h"
#include "core/model/KeyNames.h"
#include "core/model/KeyTable.h"

#include <gtest/gtest.h>

using namespace t740;

namespace {

// Fake text table with the prompt fragments and the few names the cases need. Every expected
// tooltip below is built by joining these strings, so changing one changes the expectations. The
// cases expect function values 0 and 10 to come out as FUNC_KEY_DESC1 and FUNC_KEY_DESC11.
test::FakeTexts Texts() {
    test::FakeTexts t;
    t.texts = {{"KEY_PROMPT_SET", " - set"},
               {"KEY_PROMPT_SINGLE", " (key: "},
               {"KEY_PROMPT_MACRO", " (macro: "},
               {"KEY_PROMPT_MEDIA", " (media: "},
               {"KEY_PROMPT_FUNCTION", " (fn: "},
               {"IDS_KEYBOARD_A", "A"},
               {"IDS_KEYBOARD_B", "B"},
               {"FUNC_KEY_DESC1", "Win lock"},
               {"FUNC_KEY_DESC11", "Last function"}};
    return t;
}

// One macro with id 7, so a record with value 7 names it Reload and value 8 matches no macro.
MacroList Macros() {
    MacroRecord m;
    m.id = 7;
    SetMacroName(m, u"Reload");
    return {m};
}

// One prompt case. The name becomes the test's suffix in the instantiation below, so it must stay
// a valid test name.
struct Case {
    const char* name;
    KeyAssignment record;
    bool assigned;
    const char* tooltip;
};

// Printed as its name alone, so a failing parameter reads as the case and not as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Prompt : public ::testing::TestWithParam<Case> {};

TEST_P(Prompt, LookAndTooltipFollowTheRecord) {
    const Case& c = GetParam();
    const ButtonPromptInfo p = ButtonPrompt(Texts(), "A", c.record, Macros());
    EXPECT_EQ(p.assigned, c.assigned);
    EXPECT_EQ(p.tooltip.toStdString(), c.tooltip);
}

// The default kind is the only one left unassigned, and its tooltip is the button's name alone
// even with a value in the record. Every other kind reads as set, including the unknown 42. Of
// these cases only key, macro, media and function add a bracketed name. A value past their table,
// or a macro id not in the list, leaves the brackets empty.
INSTANTIATE_TEST_SUITE_P(
    KeyPrompts, Prompt,
    ::testing::Values(
        Case{"default_is_the_name_alone", {kAssignDefault, 0, 0x030}, false, "A"},
        Case{"disabled_ends_with_the_set_text", {kAssignDisabled}, true, "A - set"},
        Case{"another_key", {kAssignKey, 0, 0x030}, true, "A - set (key: B)"},
        Case{"macro_by_id", {kAssignMacro, 1, 7}, true, "A - set (macro: Reload)"},
        Case{"macro_gone", {kAssignMacro, 1, 8}, true, "A - set (macro: )"},
        Case{"media_past_the_table", {kAssignMedia, 0, 99}, true, "A - set (media: )"},
        Case{"first_function", {kAssignDeviceFunction, 0, 0}, true, "A - set (fn: Win lock)"},
        Case{"last_function", {kAssignDeviceFunction, 0, 10}, true, "A - set (fn: Last function)"},
        Case{"function_past_the_table", {kAssignDeviceFunction, 0, 11}, true, "A - set (fn: )"},
        Case{"program", {kAssignProgram, 0, 40}, true, "A - set"},
        Case{"text", {kAssignText, 0, 40}, true, "A - set"},
        Case{"stop_macro", {kAssignStopMacro}, true, "A - set"},
        Case{"unknown_kind", {42}, true, "A - set"}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected name comes from KeyName of media table entry 2's key, so the test does not fix
// which key that is. The non-empty assert keeps it from passing on empty brackets.
TEST(KeyPrompts, MediaIsNamedByItsTableEntrysKey) {
    const test::FakeTexts texts = Texts();
    const std::u16string name = KeyName(texts, MediaFunctionTable[2].key);
    ASSERT_FALSE(name.empty());
    const ButtonPromptInfo p = ButtonPrompt(texts, "A", {kAssignMedia, 0, 2}, {});
    EXPECT_EQ(p.tooltip, "A - set (media: " + QString::fromStdU16String(name) + ")");
}

// Index into KeyButtonTable, which is the index the keys of a collected prompt set are checked by.
// Returns SIZE_MAX when no entry has the key.
size_t IndexOfKey(KeyCode key) {
    for (size_t i = 0; i < KeyButtonTable.size(); ++i)
        if (KeyButtonTable[i].key == key) return i;
    return SIZE_MAX;
}

TEST(KeyPrompts, TheCurrentProfilesRecordsAndTheLayersSlots) {
    ImageModel model;
    model.macros = Macros();
    model.Record(1, KeyRowOfCode(0x01E)) = {kAssignKey, 0, 0x030};
    // Profile 0 holds a different record for the same row, and it must not show when profile 1 is
    // collected.
    model.Record(0, KeyRowOfCode(0x01E)) = {kAssignDisabled};
    model.Record(1, 256) = {kAssignMacro, 1, 7};          // G1, layer A
    model.Record(1, 265) = {kAssignDeviceFunction, 0, 0}; // G1, layer B
    const test::FakeTexts texts = Texts();

    const KeyPrompts a = CollectKeyPrompts(model, 1, GLayer::A, texts);
    const size_t keyA = IndexOfKey(0x01E);
    EXPECT_EQ(a.keys[keyA].tooltip.toStdString(), "A - set (key: B)");
    EXPECT_EQ(a.g[0].tooltip.toStdString(), "G1 - set (macro: Reload)");
    EXPECT_FALSE(a.g[1].assigned);
    EXPECT_EQ(a.g[1].tooltip.toStdString(), "G2");

    const KeyPrompts b = CollectKeyPrompts(model, 1, GLayer::B, texts);
    EXPECT_EQ(b.g[0].tooltip.toStdString(), "G1 - set (fn: Win lock)");
    // Key prompts come from the profile alone, so switching the G layer leaves them equal.
    EXPECT_EQ(b.keys[keyA], a.keys[keyA]);

    // Unknown profile: every key as it is.
    const KeyPrompts unknown = CollectKeyPrompts(model, -1, GLayer::A, texts);
    EXPECT_FALSE(unknown.keys[keyA].assigned);
    EXPECT_EQ(unknown.keys[keyA].tooltip.toStdString(), "A");
    for (const ButtonPromptInfo& p : unknown.g) EXPECT_FALSE(p.assigned);
}

} // namespace
