/*
 * Checks the INI parser and the profile-string helpers against one sample text that holds a
 * comment, a key repeated with different case, quoted and empty values, and two sections. Parse
 * builds an in-memory IniFile, and the tests query its Get, GetRaw, Keys and Sections directly.
 * Set and Text cover in-memory edits. WriteProfileString and ReadProfileString work on a file that
 * WriteFileAtomically writes first. Each test parses its own copy, and the write test clears its
 * temporary folder before and after, so no state carries between tests.
 */
#include "core/util/IniFile.h"

#include "core/util/AtomicFile.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace t740;

namespace {

// The lower-case duplicate 'caption' checks that lookups ignore case and that the first occurrence
// wins. The leading comment checks that a write keeps lines it does not touch. 'Caption' has two
// spaces after '=' and two trailing spaces, which Get trims.
const char* kSample = "; a comment that must survive a write\n"
                      "[Text]\n"
                      "Caption =  Hello world  \n"
                      "caption=second, never read\n"
                      "Quoted=\"  padded  \"\n"
                      "Single='x'\n"
                      "Inner=a \"b\" c\n"
                      "Empty=\n"
                      "[Other]\n"
                      "Key=1\n";

// One lookup: the section and key to ask for, and the expected value, which is nullopt where the
// key or the section is absent.
struct GetCase {
    const char* section;
    const char* key;
    std::optional<std::string> value;
};

// Names each parameterised case as section/key in gtest output instead of a byte dump of the
// struct.
void PrintTo(const GetCase& c, std::ostream* os) {
    *os << c.section << '/' << c.key;
}

class IniGet : public ::testing::TestWithParam<GetCase> {};

TEST_P(IniGet, ReadsLikeTheProfileStringFunctions) {
    const IniFile ini = IniFile::Parse(kSample);
    EXPECT_EQ(ini.Get(GetParam().section, GetParam().key), GetParam().value);
}

// 'Quoted' loses only its enclosing pair of quotes and keeps the spaces inside them. 'Inner' keeps
// its quotes because they do not enclose the whole value.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniGet,
    ::testing::Values(GetCase{"Text", "Caption", "Hello world"},
                      GetCase{"TEXT", "CAPTION", "Hello world"}, // names ignore case, first wins
                      GetCase{"text", "Quoted", "  padded  "},   // one pair of quotes dropped
                      GetCase{"Text", "Single", "x"}, GetCase{"Text", "Inner", "a \"b\" c"},
                      GetCase{"Text", "Empty", ""}, // present but empty
                      GetCase{"Text", "Missing", std::nullopt},
                      GetCase{"Nowhere", "Key", std::nullopt}, GetCase{"other", "key", "1"}));

// Writes through WriteProfileString on a real file. It changes an existing key named in other case
// ('OTHER'/'KEY') and adds a whole new section, and both the comment and the unread duplicate line
// must remain.
TEST(IniFile, WriteChangesOnlyItsValue) {
    const auto dir = std::filesystem::temp_directory_path() / "t740-ini-test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "a.ini";
    ASSERT_TRUE(WriteFileAtomically(file, kSample));
    ASSERT_TRUE(WriteProfileString(file, "OTHER", "KEY", "2"));
    ASSERT_TRUE(WriteProfileString(file, "New", "Value", "3"));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(file, text));
    EXPECT_NE(text.find("; a comment that must survive a write"), std::string::npos);
    // The search starts at the duplicate's '=' so that it does not depend on how the key is
    // spelled.
    EXPECT_NE(text.find("=second, never read"), std::string::npos);
    EXPECT_EQ(ReadProfileString(file, "Other", "Key", "?"), "2");
    EXPECT_EQ(ReadProfileString(file, "new", "value", "?"), "3");
    EXPECT_EQ(ReadProfileString(file, "Text", "Caption", "?"), "Hello world");
    // A file that does not exist yields the caller's default instead of an error.
    EXPECT_EQ(ReadProfileString(dir / "missing.ini", "Text", "Caption", "fallback"), "fallback");
    std::filesystem::remove_all(dir);
}

// The duplicate 'caption' is listed once, under its first spelling, and 'text' finds section
// 'Text'.
TEST(IniFile, KeysAndSectionsInFileOrderOnce) {
    const IniFile ini = IniFile::Parse(kSample);
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Text", "Other"}));
    EXPECT_EQ(ini.Keys("text"),
              (std::vector<std::string>{"Caption", "Quoted", "Single", "Inner", "Empty"}));
}

TEST(IniFile, Utf8WithByteOrderMark) {
    // The first three bytes are the UTF-8 byte order mark. Unless the parser skips them, the first
    // section name would not match 'TEXT'.
    const IniFile ini = IniFile::Parse("\xEF\xBB\xBF[TEXT]\nKey=\xE4\xBF\x9D\xE5\xAD\x98\n");
    EXPECT_EQ(ini.Get("TEXT", "Key"), "\xE4\xBF\x9D\xE5\xAD\x98");
}

// GetRaw keeps the enclosing quotes but still trims the spaces around the value, as the Caption
// line shows.
TEST(IniFile, RawValueKeepsItsQuotes) {
    const IniFile ini = IniFile::Parse(kSample);
    EXPECT_EQ(ini.GetRaw("Text", "Quoted"), "\"  padded  \"");
    EXPECT_EQ(ini.GetRaw("Text", "Caption"), "Hello world");
}

// A write that would not read back under the same name and value changes nothing.
TEST(IniFile, RefusesWritesThatWouldChangeTheFileStructure) {
    // The refused cases add a line break, put '=' in a key, start a key like a section, a comment
    // or with whitespace, leave the key empty, or give a bad section name. The text is compared
    // once all of them have run, to show that none was partly applied.
    IniFile ini = IniFile::Parse(kSample);
    const std::string before = ini.Text();
    struct Case {
        const char *section, *key, *value;
    } refused[] = {{"Text", "Key", "line\n[Injected]"},
                   {"Text", "Key", "cr\r"},
                   {"Text", "a=b", "1"},
                   {"Text", "[x", "1"},
                   {"Text", ";x", "1"},
                   {"Text", "#x", "1"},
                   {"Text", " x", "1"},
                   {"Text", "", "1"},
                   {"Te]xt", "Key", "1"},
                   {"", "Key", "1"},
                   {"Text", "two\nlines", "1"}};
    for (const auto& c : refused)
        EXPECT_FALSE(ini.Set(c.section, c.key, c.value)) << c.section << "/" << c.key;
    EXPECT_EQ(ini.Text(), before);
    // Spaces inside a key are allowed, and so is a value that starts with ';' after its padding.
    // Reading it back shows the padding trimmed and the semicolon kept as value text.
    EXPECT_TRUE(ini.Set("Text", "Name with spaces", "  ; not a comment  "));
    EXPECT_EQ(IniFile::Parse(ini.Text()).Get("text", "name with spaces"), "; not a comment");
}

TEST(IniFile, MissingFileIsEmptyAndNotLoaded) {
    // Loading a missing path yields an empty IniFile with Loaded false, so callers can tell a
    // missing file from an empty one.
    const IniFile ini = IniFile::Load("/nonexistent/t740/x.ini");
    EXPECT_FALSE(ini.Loaded());
    EXPECT_EQ(ini.Get("A", "B"), std::nullopt);
}

} // namespace
