/*
 * Tests SettingsKey, which stores named values in one section of an INI file, either as DWORDs
 * written as 'dword:' plus eight hex digits or as strings. Each test gets a fresh TempFolder and a
 * key whose file sits in a subfolder that does not exist yet, so the first write must create it.
 * FileText reads the raw file to check the stored form. Reads keep the two types apart, so a
 * string that looks like a DWORD stays a string, and refused or failed writes leave the file
 * unchanged. ProgramKey and AppSection place their files under XDG_CONFIG_HOME.
 */
#include "core/util/Settings.h"

#include "ScopedEnv.h"
#include "TempFolder.h"
#include "core/util/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace t740;
namespace fs = std::filesystem;

namespace {

class Settings : public ::testing::Test {
protected:
    // Declared before key, because members are initialised in declaration order and key builds its
    // path from this folder.
    TempFolder dir{"settings"};
    SettingsKey key{dir / "sub" / "store.ini", "T740LMX"};

    // If the read fails, text stays empty and the tests see the expected lines as missing.
    std::string FileText() const {
        std::string text;
        ReadWholeFile(key.File(), text);
        return text;
    }
};

TEST_F(Settings, DwordKeepsItsType) {
    EXPECT_EQ(key.TypeOf("dwLanguageId"), SettingType::Missing);
    ASSERT_TRUE(key.WriteDword("dwLanguageId", 0x40C)); // creates the folder
    EXPECT_EQ(key.TypeOf("DWLANGUAGEID"), SettingType::Dword);
    EXPECT_EQ(key.ReadDword("dwLanguageId"), 0x40Cu);
    EXPECT_EQ(key.ReadString("dwLanguageId"), std::nullopt);
    // 0x40C is stored as lower-case hex padded to eight digits under the section header. The
    // lookups above match the name regardless of case.
    EXPECT_NE(FileText().find("[T740LMX]\ndwLanguageId=dword:0000040c\n"), std::string::npos)
        << FileText();
    // The largest 32-bit value round-trips, so the whole unsigned range fits.
    ASSERT_TRUE(key.WriteDword("dwLanguageId", 0xFFFFFFFF));
    EXPECT_EQ(key.ReadDword("dwLanguageId"), 0xFFFFFFFFu);
}

// Strings read back exactly, however they look; none of them reads as a DWORD.
struct StringCase {
    // Gives the generated test its name suffix, while value is the text that is written and read
    // back.
    const char* name;
    const char* value;
};

// Prints the value in quotes so that leading and trailing spaces show up in failure messages.
void PrintTo(const StringCase& c, std::ostream* os) {
    *os << '"' << c.value << '"';
}

class SettingsString : public Settings, public ::testing::WithParamInterface<StringCase> {};

// Each value must come back exactly, including those that a plain INI reader would trim or
// unquote.
TEST_P(SettingsString, ReadsBackUnchanged) {
    const std::string value = GetParam().value;
    ASSERT_TRUE(key.WriteString("Value", value));
    EXPECT_EQ(key.TypeOf("Value"), SettingType::String);
    EXPECT_EQ(key.ReadString("Value"), value);
    EXPECT_EQ(key.ReadDword("Value"), std::nullopt);
}

// The last argument builds each test name from StringCase::name, because the values themselves
// hold characters a test name cannot.
INSTANTIATE_TEST_SUITE_P(Values, SettingsString,
                         ::testing::Values(StringCase{"Empty", ""}, StringCase{"Plain", "plain"},
                                           StringCase{"Padded", "  padded  "},
                                           StringCase{"Quoted", "\"quoted\""},
                                           StringCase{"SingleQuoted", "'single'"},
                                           StringCase{"OneQuote", "\""},
                                           StringCase{"LooksLikeDword", "dword:00000409"},
                                           StringCase{"LooksLikeDwordUpper", "DWORD:1"},
                                           StringCase{"Separators", "a=b;c"},
                                           StringCase{"Path", "/home/u/T740LMX/$Profile0.kbp"},
                                           StringCase{"Chinese", "录制延时"}),
                         [](const auto& info) { return std::string(info.param.name); });

// This file is written by hand. The 'dword:' prefix is read in either case and with fewer than
// eight digits, so '1f' gives 31. Non-hex digits, more than eight digits, a quoted form or a bare
// decimal number each read as a string.
TEST_F(Settings, HandWrittenValues) {
    fs::create_directories(key.File().parent_path());
    ASSERT_TRUE(WriteFileAtomically(key.File(), "[t740lmx]\n"
                                                "upper=DWORD:0000000A\n"
                                                "short=dword:1f\n"
                                                "garbled=dword:zz\n"
                                                "long=dword:123456789\n"
                                                "quoted=\"dword:00000001\"\n"
                                                "number=1036\n"));
    EXPECT_EQ(key.ReadDword("upper"), 10u);
    EXPECT_EQ(key.ReadDword("short"), 0x1Fu);
    for (const char* name : {"garbled", "long", "quoted", "number"}) {
        EXPECT_EQ(key.TypeOf(name), SettingType::String) << name;
        EXPECT_EQ(key.ReadDword(name), std::nullopt) << name;
    }
    // The quoted form reads as a string with its quotes removed.
    EXPECT_EQ(key.ReadString("quoted"), "dword:00000001");
}

// Each refused name or value would change the file's line structure. The file text must stay
// byte-identical afterwards.
TEST_F(Settings, RefusesWhatAnIniFileCannotHold) {
    ASSERT_TRUE(key.WriteString("Kept", "1"));
    const std::string before = FileText();
    EXPECT_FALSE(key.WriteString("a=b", "1"));
    EXPECT_FALSE(key.WriteString(" padded", "1"));
    EXPECT_FALSE(key.WriteString("[Section]", "1"));
    EXPECT_FALSE(key.WriteString(";comment", "1"));
    EXPECT_FALSE(key.WriteString("Name", "two\nlines"));
    EXPECT_FALSE(key.WriteDword("", 1));
    EXPECT_EQ(FileText(), before);
}

TEST_F(Settings, UnreadableFileIsNotReplaced) {
    // Skipped as root, because permission bits do not stop root from reading.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    ASSERT_TRUE(key.WriteString("Kept", "1"));
    // With mode 0 the file cannot be read, so the key looks missing and the write fails instead of
    // replacing the file. Restoring the mode then shows that 'Kept' survived.
    ASSERT_EQ(chmod(key.File().c_str(), 0), 0);
    EXPECT_EQ(key.TypeOf("Kept"), SettingType::Missing);
    EXPECT_FALSE(key.WriteDword("dwLanguageId", 0));
    ASSERT_EQ(chmod(key.File().c_str(), 0600), 0);
    EXPECT_EQ(key.ReadString("Kept"), "1");
}

TEST_F(Settings, TwoPlacesUnderTheConfigFolder) {
    ScopedEnv config("XDG_CONFIG_HOME", dir.path().string());
    const SettingsKey program = SettingsKey::ProgramKey();
    const SettingsKey profiles = SettingsKey::AppSection("PROFILES");
    // ProgramKey has a folder and file of its own. AppSection uses one shared file with a section
    // per name, and names that differ only in case reach the same section.
    EXPECT_EQ(program.File(), dir / "T740LMX" / "T740LMX.ini");
    EXPECT_EQ(program.Section(), "T740LMX");
    EXPECT_EQ(profiles.File(),
              dir / "Brisvane_Quorell" / "Ardenfel T740LMX Mechanical Keyboard.ini");
    EXPECT_EQ(profiles.Section(), "PROFILES");
    ASSERT_TRUE(profiles.WriteString("Flip", "1"));
    ASSERT_TRUE(SettingsKey::AppSection("profiles").WriteString("PROFILE00", "3"));
    EXPECT_EQ(profiles.ReadString("flip"), "1");
    EXPECT_EQ(profiles.ReadString("PROFILE00"), "3");
}

} // namespace
