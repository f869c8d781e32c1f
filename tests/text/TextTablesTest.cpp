/*
 * Checks the text lookups against small language files the fixture writes into a temporary program
 * folder. LookupText, LookupLightText and LookupModeText read the TEXT, LIGHT and MODE sections of
 * the file for a language index. They give "#Error" for a missing key or file, cut long values at
 * 259 characters and see a changed file on the next call. LanguageTexts binds those lookups to the
 * stored language or to a given index.
 */
#include "core/text/TextTables.h"

#include "../util/ScopedEnv.h"
#include "../util/TempFolder.h"
#include "core/util/AtomicFile.h"
#include "core/util/Paths.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace t740;

namespace {

class TextTables : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolder(dir.path());
        Write("Lang0409.ini", "[TEXT]\n"
                              "CAPTION=English\n"
                              "EMPTY=\n"
                              "QUOTED=\" (Key: \"\n"
                              "[LIGHT]\nSpeed=Speed\n"
                              "[MODE]\n1=Wave\n");
        // The French file has no LIGHT section, so its light texts are #Error.
        Write("Lang040C.ini", "[TEXT]\nCAPTION=Français\n[MODE]\n1=Vague\n");
    }
    void TearDown() override { SetProgramFolder({}); }
    void Write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(WriteFileAtomically(dir / name, text));
    }

    TempFolder dir{"texts"};
};

TEST_F(TextTables, Lookups) {
    EXPECT_EQ(LookupText("CAPTION", 0), "English");
    // Keys match without case, and index 3 reads Lang040C.ini.
    EXPECT_EQ(LookupText("caption", 3), "Français");
    EXPECT_EQ(LookupText("EMPTY", 0), "");         // present but empty: not "#Error"
    EXPECT_EQ(LookupText("QUOTED", 0), " (Key: "); // quotes keep the blanks
    EXPECT_EQ(LookupText("MISSING", 0), "#Error");
    EXPECT_EQ(LookupText("Speed", 0), "#Error"); // sections are kept apart
    EXPECT_EQ(LookupLightText("Speed", 0), "Speed");
    EXPECT_EQ(LookupModeText("1", 3), "Vague");
    EXPECT_EQ(LookupLightText("Speed", 3), "#Error");
    EXPECT_EQ(LookupText("CAPTION", 1), "#Error"); // no Lang0804.ini here
}

TEST_F(TextTables, IndexBound) {
    // Indexes outside 0 to 4 fall back to 0, English. Index 4 is in range and names Lang0C04.ini,
    // so it gives #Error until that file exists rather than falling back.
    EXPECT_EQ(LookupText("CAPTION", 7), "English");
    EXPECT_EQ(LookupText("CAPTION", -1), "English");
    EXPECT_EQ(LanguageFilePath(4).filename(), "Lang0C04.ini");
    EXPECT_EQ(LookupText("CAPTION", 4), "#Error");
    Write("Lang0C04.ini", "[TEXT]\nCAPTION=香港\n");
    EXPECT_EQ(LookupText("CAPTION", 4), "香港");
}

TEST_F(TextTables, LongValuesAreCutAfter259Characters) {
    const std::string ascii(300, 'a');
    std::string chinese;
    for (int i = 0; i < 300; ++i) chinese += "字";
    Write("Lang0409.ini", "[TEXT]\nASCII=" + ascii + "\nCJK=" + chinese +
                              "\nEXACT=" + std::string(259, 'b') + "\n");
    EXPECT_EQ(LookupText("ASCII", 0), std::string(259, 'a'));
    // Each of these characters is three UTF-8 bytes, so a cut at 259 characters keeps 777 bytes
    // and splits none.
    EXPECT_EQ(LookupText("CJK", 0), chinese.substr(0, 259 * 3)); // whole characters
    EXPECT_EQ(LookupText("EXACT", 0), std::string(259, 'b'));
}

TEST_F(TextTables, ChangedFileIsReadAgain) {
    EXPECT_EQ(LookupText("CAPTION", 0), "English");
    // Whether the file is replaced or truncated and rewritten under the same name, the next lookup
    // sees the new text; once removed, lookups give #Error.
    Write("Lang0409.ini", "[TEXT]\nCAPTION=Changed\n"); // replaced
    EXPECT_EQ(LookupText("CAPTION", 0), "Changed");
    {
        std::ofstream inPlace(dir / "Lang0409.ini", std::ios::trunc); // rewritten in place
        inPlace << "[TEXT]\nCAPTION=Rewritten\n";
    }
    EXPECT_EQ(LookupText("CAPTION", 0), "Rewritten");
    std::filesystem::remove(dir / "Lang0409.ini");
    EXPECT_EQ(LookupText("CAPTION", 0), "#Error");
}

TEST_F(TextTables, LanguageTextsFollowTheStoredLanguage) {
    TempFolder config("config");
    ScopedEnv home("XDG_CONFIG_HOME", config.path().string());
    // With settings in a temporary folder and LC_ALL set to fr_BE, the stored language resolves to
    // index 3. So a default-built LanguageTexts reads French, while LanguageTexts(0) stays on
    // English.
    ScopedEnv all("LC_ALL", "fr_BE.UTF-8");
    const LanguageTexts current;
    const LanguageTexts english(0);
    EXPECT_EQ(current.Text("CAPTION"), "Français");
    EXPECT_EQ(current.ModeText(1), "Vague");
    EXPECT_EQ(english.Text("CAPTION"), "English");
    EXPECT_EQ(english.LightText("Speed"), "Speed");
}

} // namespace
