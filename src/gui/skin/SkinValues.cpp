#include "gui/skin/SkinValues.h"

#include "gui/skin/SkinNames.h"

#include <climits>

namespace t740 {

namespace {

constexpr std::size_t kButtonInfoBuffer = 260;
constexpr std::size_t kScreenBuffer = 2047;
constexpr std::string_view kMissingRect = "1,1,1,1,x";

// What a profile-string read into a buffer of `size` characters returns: at
// most size - 1 of them, the terminator taking the last place.
std::string ReadTruncated(const IniFile& skin, std::string_view section, std::string_view key,
                          std::string_view fallback, std::size_t size) {
    std::string value = skin.Get(section, key, fallback);
    if (value.size() > size - 1) value.resize(size - 1);
    return value;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One "%d": blanks skipped, an optional sign, at least one digit. Values
// beyond the range of int saturate rather than wrap.
bool ReadInt(std::string_view& s, int& out) {
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t digits = i;
    long long value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        value = value * 10 + (s[i++] - '0');
        if (value > INT_MAX) value = INT_MAX + 1LL;
    }
    if (i == digits) return false;
    value = negative ? -value : value;
    out = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
    s.remove_prefix(i);
    return true;
}

} // namespace

SkinRect ParseSkinRect(std::string_view value) {
    int fields[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (value.empty() || value.front() != ',') break;
            value.remove_prefix(1);
        }
        if (!ReadInt(value, fields[i])) break;
    }
    return {fields[0], fields[1], fields[2], fields[3]};
}

SkinRect ReadSkinRect(const IniFile& skin, std::string_view section, std::string_view key) {
    return ParseSkinRect(ReadTruncated(skin, section, key, kMissingRect, kButtonInfoBuffer));
}

std::optional<std::string> ReadScreenValue(const IniFile& skin, std::string_view key) {
    std::string value = ReadTruncated(skin, skin::kScreenSection, key, "", kScreenBuffer);
    if (value.empty()) return std::nullopt;
    return value;
}

} // namespace t740
