#include "core/text/Language.h"

#include "core/util/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

namespace t740 {

namespace {

struct LocaleId {
    std::string_view locale; // language, or language_REGION
    uint32_t id;
};

// Locale names and the Windows language ids they stand for. A bare language
// is the fallback for regions not listed. Region codes "029" and "015" are
// the UN area codes for the Caribbean and Northern Africa, which have ids of
// their own.
constexpr LocaleId kLocaleIds[] = {
    {"en", 1033},     {"en_US", 1033},   {"en_GB", 2057},   {"en_AU", 3081},  {"en_CA", 4105},
    {"en_NZ", 5129},  {"en_IE", 6153},   {"en_ZA", 7177},   {"en_JM", 8201},  {"en_029", 9225},
    {"en_AG", 9225},  {"en_BZ", 10249},  {"en_TT", 11273},  {"en_ZW", 12297}, {"en_PH", 13321},
    {"en_HK", 15369}, {"en_IN", 16393},  {"en_MY", 17417},  {"en_SG", 18441},

    {"zh", 2052},     {"zh_CN", 2052},   {"zh_TW", 1028},   {"zh_HK", 3076},  {"zh_SG", 4100},
    {"zh_MO", 5124},  {"zh_Hans", 2052}, {"zh_Hant", 1028},

    {"fr", 1036},     {"fr_FR", 1036},   {"fr_BE", 2060},   {"fr_CA", 3084},  {"fr_CH", 4108},
    {"fr_LU", 5132},  {"fr_MC", 6156},   {"fr_029", 7180},  {"fr_RE", 8204},  {"fr_CD", 9228},
    {"fr_SN", 10252}, {"fr_CM", 11276},  {"fr_CI", 12300},  {"fr_ML", 13324}, {"fr_MA", 14348},
    {"fr_HT", 15372}, {"fr_015", 58380},

    {"ar", 1025},     {"cs", 1029},      {"da", 1030},      {"de", 1031},     {"de_CH", 2055},
    {"de_AT", 3079},  {"el", 1032},      {"es", 3082},      {"es_MX", 2058},  {"fi", 1035},
    {"he", 1037},     {"hu", 1038},      {"id", 1057},      {"it", 1040},     {"ja", 1041},
    {"ko", 1042},     {"nb", 1044},      {"nl", 1043},      {"pl", 1045},     {"pt", 2070},
    {"pt_BR", 1046},  {"ro", 1048},      {"ru", 1049},      {"sk", 1051},     {"sv", 1053},
    {"th", 1054},     {"tr", 1055},      {"uk", 1058},      {"vi", 1066},
};

std::optional<uint32_t> Find(std::string_view name) {
    for (const auto& e : kLocaleIds)
        if (e.locale == name) return e.id;
    return std::nullopt;
}

bool IsWord(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isalpha((unsigned char)c); });
}

std::string Cased(std::string_view s, bool upperFirst, bool upperRest) {
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = (unsigned char)out[i];
        out[i] = char((i == 0 ? upperFirst : upperRest) ? std::toupper(c) : std::tolower(c));
    }
    return out;
}

// Positions 0-3 of LanguageTable: the languages a file ships for.
std::optional<int> ShippedIndex(uint32_t id) {
    for (int i = 0; i < 4; ++i)
        if (LanguageTable[size_t(i)] == id) return i;
    return std::nullopt;
}

} // namespace

uint32_t LanguageIdOfLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]; a script ("zh-Hant-TW") may
    // stand between language and territory.
    locale = locale.substr(0, locale.find('@'));
    locale = locale.substr(0, locale.find('.'));
    std::string language, script, region;
    size_t start = 0;
    for (int part = 0; start <= locale.size(); ++part) {
        const size_t end = std::min(locale.find_first_of("_-", start), locale.size());
        const std::string_view piece = locale.substr(start, end - start);
        if (part == 0)
            language = Cased(piece, false, false);
        else if (piece.size() == 4 && IsWord(piece))
            script = Cased(piece, true, false);
        else if (region.empty())
            region = Cased(piece, true, true);
        start = end + 1;
    }
    if (!IsWord(language)) return 1033; // "", and anything odd
    if (!region.empty())
        if (auto id = Find(language + "_" + region)) return *id;
    if (!script.empty())
        if (auto id = Find(language + "_" + script)) return *id;
    if (auto id = Find(language)) return *id;
    return 1033;
}

uint32_t SystemDefaultLanguageId() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        if (v && *v) return LanguageIdOfLocale(v);
    }
    return LanguageIdOfLocale("C");
}

uint32_t CurrentLanguageId(const SettingsKey& programKey, uint32_t systemDefault) {
    // A value that cannot be read, or that is not a DWORD, is replaced by 0:
    // no language chosen yet.
    uint32_t id = 0;
    if (auto stored = programKey.ReadDword(kLanguageValueName))
        id = *stored;
    else
        programKey.WriteDword(kLanguageValueName, 0);
    if (id != 0) return id; // kept as stored, even when no file has it

    id = systemDefault;
    for (const auto& f : LanguageFallbackTable) {
        if (f.system == id) {
            id = f.language;
            break;
        }
    }
    if (!ShippedIndex(id)) id = 1033;
    programKey.WriteDword(kLanguageValueName, id);
    return id;
}

uint32_t CurrentLanguageId() {
    return CurrentLanguageId(SettingsKey::ProgramKey(), SystemDefaultLanguageId());
}

int LanguageIndexOf(uint32_t languageId) {
    return ShippedIndex(languageId).value_or(0);
}

int CurrentLanguageIndex() {
    return LanguageIndexOf(CurrentLanguageId());
}

} // namespace t740
