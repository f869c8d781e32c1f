// Which language the texts are shown in.
//
// The choice is stored once, as the DWORD "dwLanguageId" of the program key;
// until then the system's default language decides, mapped onto the four
// languages the program ships. Nothing is cached: every call reads the
// stored value again.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace t740 {

class SettingsKey;

// The language files' ids, by language index. Only 0-3 are ever chosen;
// index 4 is reachable only as an index passed to a lookup.
inline constexpr std::array<uint32_t, 5> LanguageTable = {1033, 2052, 1028, 1036, 3076};

struct LanguageFallback {
    uint32_t system;
    uint32_t language;
};
// Regional variants of the shipped languages; the first match wins.
inline constexpr std::array<LanguageFallback, 27> LanguageFallbackTable = {{
    {3076, 2052},  {4100, 1028},  {2057, 1033}, {3081, 1033},  {4105, 1033},  {5129, 1033},
    {6153, 1033},  {7177, 1033},  {8201, 1033}, {9225, 1033},  {10249, 1033}, {11273, 1033},
    {2060, 1036},  {11276, 1036}, {3084, 1036}, {9228, 1036},  {12300, 1036}, {15372, 1036},
    {5132, 1036},  {13324, 1036}, {6156, 1036}, {14348, 1036}, {58380, 1036}, {8204, 1036},
    {10252, 1036}, {4108, 1036},  {7180, 1036},
}};

inline constexpr std::string_view kLanguageValueName = "dwLanguageId";

// The language id of a POSIX locale name ("fr_CA.UTF-8", "zh_TW", "C"). The
// C and POSIX locales, and names this table does not know, give 1033.
uint32_t LanguageIdOfLocale(std::string_view locale);
// The language of the messages locale: LC_ALL, else LC_MESSAGES, else LANG.
uint32_t SystemDefaultLanguageId();

// The language in force: the stored value when there is one, else the system
// default mapped onto the shipped languages, then stored.
uint32_t CurrentLanguageId();
uint32_t CurrentLanguageId(const SettingsKey& programKey, uint32_t systemDefault);
// Position of the id among the first four entries of LanguageTable; 0 when
// it is not one of them.
int LanguageIndexOf(uint32_t languageId);
int CurrentLanguageIndex();

} // namespace t740
