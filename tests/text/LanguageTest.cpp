/*
 * Checks how the program picks its language. CurrentLanguageId keeps a stored nonzero dwLanguageId
 * dword; otherwise it maps the system default to a supported id and stores that. LanguageIndexOf
 * turns an id into a language file index. SystemDefaultLanguageId reads the locale environment,
 * and LanguageIdOfLocale maps locale names to ids. Tests work in temporary folders, with ScopedEnv
 * setting the variables they need.
 */
#include "core/text/Language.h"

#include "../util/ScopedEnv.h"
#include "../util/TempFolder.h"
#include "core/text/TextTables.h"
#include "core/util/AtomicFile.h"
#include "core/util/Settings.h"

#include <gtest/gtest.h>

using namespace t740;

namespace {

// What is stored before, what the system says, what comes out and is stored.
struct ChoiceCase {
    const char* name;
    std::optional<std::string> storedLine; // the whole "dwLanguageId=..." line, or none
    uint32_t systemDefault;
    uint32_t id;
    int index;
    const char* file;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << (c.storedLine ? *c.storedLine : "absent") << ", system " << c.systemDefault;
}

class LanguageChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(LanguageChoice, StoresAndKeepsTheLanguage) {
    const ChoiceCase& c = GetParam();
    TempFolder dir("language");
    const SettingsKey key(dir / "T740LMX.ini", "T740LMX");
    // With no stored line, the settings file does not exist before the call.
    if (c.storedLine) {
        ASSERT_TRUE(WriteFileAtomically(key.File(), "[T740LMX]\n" + *c.storedLine + "\n"));
    }

    EXPECT_EQ(CurrentLanguageId(key, c.systemDefault), c.id);
    // Afterwards a dword of the chosen id is always stored, so a string or garbled value is
    // replaced.
    EXPECT_EQ(key.TypeOf(kLanguageValueName), SettingType::Dword);
    EXPECT_EQ(key.ReadDword(kLanguageValueName), c.id);
    EXPECT_EQ(LanguageIndexOf(c.id), c.index);
    EXPECT_EQ(LanguageFilePath(c.index).filename(), c.file);
    // Later runs take the stored value, whatever the system says now.
    EXPECT_EQ(CurrentLanguageId(key, 2052), c.id);
}

// Traced: system 3076 with nothing stored maps to 2052, index 1. A stored 0x00000c04 = 3076 is
// kept as it stands, yet LanguageIndexOf gives 0, English. A stored 0 counts as not chosen, and
// 1031 with nothing stored falls back to 1033.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageChoice,
    ::testing::Values(
        ChoiceCase{"AbsentCanadianFrench", std::nullopt, 3084, 1036, 3, "Lang040C.ini"},
        ChoiceCase{"AbsentGerman", std::nullopt, 1031, 1033, 0, "Lang0409.ini"},
        ChoiceCase{"AbsentHongKong", std::nullopt, 3076, 2052, 1, "Lang0804.ini"},
        ChoiceCase{"AbsentTaiwan", std::nullopt, 1028, 1028, 2, "Lang0404.ini"},
        ChoiceCase{"StringOverwritten", "dwLanguageId=1036", 2057, 1033, 0, "Lang0409.ini"},
        ChoiceCase{"GarbledOverwritten", "dwLanguageId=dword:xyz", 4100, 1028, 2, "Lang0404.ini"},
        ChoiceCase{"ZeroMeansNotChosen", "dwLanguageId=dword:00000000", 2052, 2052, 1,
                   "Lang0804.ini"},
        ChoiceCase{"GermanByHandKept", "dwLanguageId=dword:00000407", 1036, 1031, 0,
                   "Lang0409.ini"},
        ChoiceCase{"HongKongByHandKept", "dwLanguageId=dword:00000c04", 1036, 3076, 0,
                   "Lang0409.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Language, UnwritableSettingsMapTheSystemDefaultEachTime) {
    TempFolder dir("language");
    // A plain file stands where the settings folder must be, so the settings can never be written.
    ASSERT_TRUE(WriteFileAtomically(dir / "file", "in the way"));
    const SettingsKey key(dir / "file" / "T740LMX.ini", "T740LMX");
    // Nothing is stored, so each call maps its own system default: 3084 to 1036 and 1028 to 1028.
    EXPECT_EQ(CurrentLanguageId(key, 3084), 1036u);
    EXPECT_EQ(CurrentLanguageId(key, 1028), 1028u);
    EXPECT_EQ(key.TypeOf(kLanguageValueName), SettingType::Missing);
}

TEST(Language, FromTheEnvironmentToTheSettingsFile) {
    TempFolder dir("language");
    ScopedEnv config("XDG_CONFIG_HOME", dir.path().string());
    ScopedEnv all("LC_ALL", std::nullopt);
    ScopedEnv messages("LC_MESSAGES", "fr_CA.UTF-8");
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    // LC_ALL is unset, so LC_MESSAGES decides: fr_CA gives 3084, which is stored as 1036, hex
    // 0000040c, index 3.
    EXPECT_EQ(SystemDefaultLanguageId(), 3084u);
    EXPECT_EQ(CurrentLanguageIndex(), 3);
    std::string text;
    // The settings file lands under XDG_CONFIG_HOME in a T740LMX folder.
    ASSERT_TRUE(ReadWholeFile(dir / "T740LMX" / "T740LMX.ini", text));
    EXPECT_EQ(text, "[T740LMX]\ndwLanguageId=dword:0000040c\n");
}

// LC_ALL wins over LC_MESSAGES, which wins over LANG. An empty LC_ALL counts as unset, and with
// none set the result is 1033.
TEST(Language, MessagesLocaleOrder) {
    ScopedEnv all("LC_ALL", "zh_TW.UTF-8");
    ScopedEnv messages("LC_MESSAGES", "fr_FR.UTF-8");
    ScopedEnv lang("LANG", "en_GB.UTF-8");
    EXPECT_EQ(SystemDefaultLanguageId(), 1028u);
    {
        ScopedEnv empty("LC_ALL", "");
        EXPECT_EQ(SystemDefaultLanguageId(), 1036u);
        ScopedEnv noMessages("LC_MESSAGES", std::nullopt);
        EXPECT_EQ(SystemDefaultLanguageId(), 2057u);
        ScopedEnv noLang("LANG", std::nullopt);
        EXPECT_EQ(SystemDefaultLanguageId(), 1033u);
    }
}

// Every id of both tables has a locale, and the usual spellings of locale
// names are understood.
TEST(Language, LocaleNames) {
    // Codesets and @ modifiers are ignored, and hyphens, script names and any letter case are
    // understood. C, POSIX, empty and unknown languages give 1033, an unknown French country gives
    // 1036, and de_DE gives 1031.
    const std::pair<const char*, uint32_t> cases[] = {
        {"en_US.UTF-8", 1033}, {"zh_CN.GB18030", 2052}, {"zh_TW.Big5", 1028}, {"fr_FR@euro", 1036},
        {"zh_HK", 3076},       {"zh_SG", 4100},         {"en_GB", 2057},      {"en_AU", 3081},
        {"en_CA", 4105},       {"en_NZ", 5129},         {"en_IE", 6153},      {"en_ZA", 7177},
        {"en_JM", 8201},       {"en_029", 9225},        {"en_BZ", 10249},     {"en_TT", 11273},
        {"fr_BE", 2060},       {"fr_CM", 11276},        {"fr_CA", 3084},      {"fr_CD", 9228},
        {"fr_CI", 12300},      {"fr_HT", 15372},        {"fr_LU", 5132},      {"fr_ML", 13324},
        {"fr_MC", 6156},       {"fr_MA", 14348},        {"fr_015", 58380},    {"fr_RE", 8204},
        {"fr_SN", 10252},      {"fr_CH", 4108},         {"fr_029", 7180},     {"zh_MO", 5124},
        {"C", 1033},           {"POSIX", 1033},         {"C.UTF-8", 1033},    {"", 1033},
        {"de_DE.UTF-8", 1031}, {"fr_XX", 1036},         {"zh-Hant-TW", 1028}, {"zh_Hant", 1028},
        {"ZH_tw", 1028},       {"xx_YY", 1033},         {"@", 1033},          {"_", 1033},
    };
    for (const auto& [locale, id] : cases) EXPECT_EQ(LanguageIdOfLocale(locale), id) << locale;
}

} // namespace
