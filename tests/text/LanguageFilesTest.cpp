// The four language files as shipped: complete, consistent with each other
// and with the keys the code looks up, and fit for where their texts go.
#include "core/model/KeyTable.h"
#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "core/util/AtomicFile.h"
#include "core/util/IniFile.h"
#include "core/util/Paths.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <strings.h>

using namespace t740;
namespace fs = std::filesystem;

namespace {

// The language files in the source tree, named by the T740_SOURCE_LANG_DIR macro. The fixture
// points the program folder here so lookups read these very files.
const fs::path kSourceFolder = T740_SOURCE_LANG_DIR;

struct Language {
    int index;
    const char* file;
};
void PrintTo(const Language& l, std::ostream* os) {
    *os << l.file;
}

constexpr Language kLanguages[] = {
    {0, "Lang0409.ini"}, {1, "Lang0804.ini"}, {2, "Lang0404.ini"}, {3, "Lang040C.ini"}};

// Decodes UTF-8; false for anything malformed.
bool DecodeUtf8(std::string_view s, std::vector<char32_t>& out) {
    out.clear();
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the number of continuation bytes: 0xxxxxxx none, 110xxxxx one,
        // 1110xxxx two, 11110xxx three. A continuation byte, or 0xF8 and above, as a lead is
        // malformed.
        int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
        // Rejects a sequence that runs past the end; for a single byte the added 1 keeps this from
        // ever being true. Example: a lone 0xC3 at i = 0 of a one-byte string gives 0 + 1 >= 1, so
        // false.
        if (extra < 0 || i + size_t(extra) >= s.size() + (extra == 0 ? 1 : 0)) return false;
        // Keeps only the payload bits of the lead byte: 0x3F >> 1 = 0x1F for two bytes, 0x0F for
        // three, 0x07 for four.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((n & 0xC0) != 0x80) return false;
            c = c << 6 | (n & 0x3F);
        }
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms, values above 0x10FFFF and surrogates are malformed. For example, 0xC0
        // 0x80 decodes to 0, below the two-byte least of 0x80, so it fails.
        if (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        out.push_back(c);
        i += size_t(extra) + 1;
    }
    return true;
}

// Screen columns: CJK and full-width characters take two.
size_t Columns(std::string_view text) {
    std::vector<char32_t> chars;
    // Malformed text counts as SIZE_MAX columns, so it fails every column limit.
    if (!DecodeUtf8(text, chars)) return SIZE_MAX;
    size_t n = 0;
    for (char32_t c : chars) {
        // Characters in these ranges count two columns and all others one. So a 16-column caption
        // holds 8 characters from the 0x2E80 to 0xA4CF range.
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6);
        n += wide ? 2 : 1;
    }
    return n;
}

// Keys of every "key=value" line per section, in file order, repeats kept.
std::map<std::string, std::vector<std::string>> KeyLines(const std::string& text) {
    std::map<std::string, std::vector<std::string>> keys;
    std::string section;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Strips leading spaces, tabs and the byte-order-mark bytes, so a key on the first line
        // after a BOM is still seen. A line of only those bytes becomes empty and is skipped.
        line.erase(0, line.find_first_not_of(" \t\xEF\xBB\xBF"));
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            // The section name runs to the first ']'; with none, npos - 1 takes the rest of the
            // line.
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        // Only the key is kept, trimmed of trailing blanks, with its case as written so the
        // duplicate check can fold it.
        key.erase(key.find_last_not_of(" \t") + 1);
        keys[section].push_back(key);
    }
    return keys;
}

std::set<std::string> AsSet(const std::vector<std::string>& v) {
    return {v.begin(), v.end()};
}

class LanguageFiles : public ::testing::TestWithParam<Language> {
protected:
    // Makes LanguageFilePath and the Lookup functions read the source files; TearDown sets the
    // folder back to empty.
    void SetUp() override { SetProgramFolder(kSourceFolder); }
    void TearDown() override { SetProgramFolder({}); }
    static std::string Text(const char* file) {
        std::string text;
        // The read result is ignored: an unreadable file gives empty text, which the first test
        // asserts against.
        ReadWholeFile(kSourceFolder / file, text);
        return text;
    }
};

TEST_P(LanguageFiles, WellFormedUtf8WithEveryKeyOnce) {
    const std::string text = Text(GetParam().file);
    ASSERT_FALSE(text.empty());
    std::vector<char32_t> chars;
    EXPECT_TRUE(DecodeUtf8(text, chars));
    const IniFile ini = IniFile::Parse(text);
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"TEXT", "LIGHT", "MODE"}));
    for (const auto& [section, keys] : KeyLines(text)) {
        // A key given twice shows only its first text: the second was meant for something.
        std::set<std::string, decltype([](const std::string& a, const std::string& b) {
                     return strcasecmp(a.c_str(), b.c_str()) < 0;
                 })>
            seen;
        for (const auto& k : keys)
            EXPECT_TRUE(seen.insert(k).second) << section << "/" << k << " twice";
    }
}

TEST_P(LanguageFiles, SameKeysAsEnglish) {
    const IniFile english = IniFile::Parse(Text("Lang0409.ini"));
    const IniFile ini = IniFile::Parse(Text(GetParam().file));
    // Only the set of keys per section must match English; order and texts may differ.
    for (const char* section : {"TEXT", "LIGHT", "MODE"})
        EXPECT_EQ(AsSet(ini.Keys(section)), AsSet(english.Keys(section))) << section;
}

TEST_P(LanguageFiles, EveryKeyOfTheCodeHasAFittingText) {
    const int index = GetParam().index;
    auto check = [&](const std::string& what, const std::string& text, size_t maxColumns) {
        EXPECT_FALSE(text.empty()) << what;
        EXPECT_NE(text, kMissingText) << what;
        EXPECT_LE(Columns(text), maxColumns) << what << " = " << text;
    };
    // Loaded whole, without LookupText's cut, so the comparison below fails when a value is longer
    // than what LookupText returns.
    const IniFile raw = IniFile::Load(LanguageFilePath(index));
    for (const auto& [key, use] : kTextKeys) {
        const std::string text = LookupText(key, index);
        const std::string what = std::string(key);
        // Room for the text where it is shown: buttons and labels are small,
        // list entries a little wider, messages get what they need.
        const size_t limit = use == TextUse::Caption ? 16 : use == TextUse::Name ? 24 : 259;
        check(what, text, limit);
        EXPECT_EQ(raw.Get("TEXT", key), text) << what << ": cut at 259 characters";
        // A SettingName text becomes a key under PROFILES, so IniFile must accept it and give it
        // back after a write and parse.
        if (use == TextUse::SettingName) {
            IniFile scratch;
            EXPECT_TRUE(scratch.Set("PROFILES", text, "1")) << what << " = " << text;
            EXPECT_EQ(IniFile::Parse(scratch.Text()).Get("PROFILES", text), "1") << what;
        }
    }
    for (std::string_view key : kLightKeys)
        check(std::string(key), LookupLightText(key, index), 16);
    for (int mode : kModeNumbers)
        check("mode " + std::to_string(mode), LookupModeText(std::to_string(mode), index), 24);
}

TEST_P(LanguageFiles, FormatsTakeTheOneArgumentOfTheirEnglishOriginal) {
    const int index = GetParam().index;
    for (const auto& [key, use] : kTextKeys) {
        if (use != TextUse::NumberFormat && use != TextUse::TextFormat) continue;
        const std::string text = LookupText(key, index);
        // The letters must equal English's, at index 0, and number exactly one, since FormatText
        // fills one argument and copies the rest as written.
        const std::vector<char> conversions = FormatConversions(text);
        EXPECT_EQ(conversions, FormatConversions(LookupText(key, 0))) << key << " = " << text;
        ASSERT_EQ(conversions.size(), 1u) << key << " = " << text;
        // A TextFormat must take %s and show the path; a NumberFormat must take a number
        // conversion and show 40000.
        if (use == TextUse::TextFormat) {
            EXPECT_EQ(conversions[0], 's') << key;
            EXPECT_NE(FormatText(text, "/home/u/b.kbp").find("/home/u/b.kbp"), std::string::npos)
                << key;
        } else {
            EXPECT_NE(conversions[0], 's') << key;
            EXPECT_NE(FormatText(text, 40000).find("40000"), std::string::npos) << key;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFiles, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) {
                             // Names each instance by the four characters after Lang, e.g.
                             // Lang0409.ini gives 0409.
                             return std::string(info.param.file).substr(4, 4);
                         });

// The files hold exactly what the code asks for: no key is forgotten, and no
// text is left over from a key nothing reads.
TEST(LanguageFilesList, EnglishHoldsExactlyTheListedKeys) {
    const IniFile english = IniFile::Load(kSourceFolder / "Lang0409.ini");
    std::set<std::string> text, light, mode;
    for (const auto& k : kTextKeys) text.emplace(k.key);
    for (auto k : kLightKeys) light.emplace(k);
    for (int m : kModeNumbers) mode.insert(std::to_string(m));
    EXPECT_EQ(AsSet(english.Keys("TEXT")), text);
    EXPECT_EQ(AsSet(english.Keys("LIGHT")), light);
    EXPECT_EQ(AsSet(english.Keys("MODE")), mode);
    // The set drops repeats, so a set smaller than the array means kTextKeys lists a key twice.
    EXPECT_EQ(text.size(), std::size(kTextKeys)) << "a key listed twice";
}

// The key tables of the key model name their texts by key too.
TEST(LanguageFilesList, KeyTablesNameOnlyListedKeys) {
    std::vector<const char*> keys;
    for (const auto& row : KeyTable) keys.push_back(row.textKey);
    for (const auto& f : MediaFunctionTable) keys.push_back(f.textKey);
    for (const auto& f : MouseFunctionTable) keys.push_back(f.textKey);
    for (const char* k : DeviceFunctionTable) keys.push_back(k);
    // Rows without a text hold nullptr, which is not a key to check.
    keys.erase(std::remove(keys.begin(), keys.end(), nullptr), keys.end());
    EXPECT_GT(keys.size(), 150u);
    for (const char* k : keys) EXPECT_TRUE(IsTextKey(k)) << k << " is not in kTextKeys";
}

// Keys named in code are checked when it compiles.
static_assert(TextKey("UNKNOWN_KEY") == "UNKNOWN_KEY");
static_assert(LightKey("JColor") == "JColor");
// IsTextKey can be asked at compile time: FUNC_KEY_DESC11 is listed and FUNC_KEY_DESC12 is not.
static_assert(IsTextKey("FUNC_KEY_DESC11") && !IsTextKey("FUNC_KEY_DESC12"));

TEST(LanguageFilesList, CopiedBesideTheProgram) {
    // With the program folder reset, LanguageFilePath names the files beside the program, which
    // must match the source files byte for byte.
    SetProgramFolder({});
    for (const auto& l : kLanguages) {
        std::string shipped, source;
        ASSERT_TRUE(ReadWholeFile(LanguageFilePath(l.index), shipped)) << LanguageFilePath(l.index);
        ASSERT_TRUE(ReadWholeFile(kSourceFolder / l.file, source));
        EXPECT_EQ(shipped, source) << l.file;
    }
}

} // namespace
