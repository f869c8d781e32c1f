#include "core/text/FormatText.h"

#include <cstdio>
#include <optional>
#include <variant>

namespace t740 {

namespace {

struct Conversion {
    size_t length; // of the whole "%...c"
    std::string flags;
    int width;
    char letter;
};

// A conversion at the start of s (which begins with '%'), or nothing when
// the text there is not one the formatter fills.
std::optional<Conversion> ParseConversion(std::string_view s) {
    Conversion c{0, {}, 0, 0};
    size_t i = 1;
    while (i < s.size() && std::string_view("-+ #0").find(s[i]) != std::string_view::npos) {
        if (c.flags.find(s[i]) == std::string::npos) c.flags += s[i];
        ++i;
    }
    const size_t widthStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        // Wider than the formatter fills: read no further, so no width overflows.
        if (i - widthStart == 3) return std::nullopt;
        c.width = c.width * 10 + (s[i++] - '0');
    }
    if (i >= s.size()) return std::nullopt;
    c.letter = s[i];
    if (std::string_view("duxXs").find(c.letter) == std::string_view::npos) return std::nullopt;
    c.length = i + 1;
    return c;
}

size_t CountCharacters(std::string_view utf8) {
    size_t n = 0;
    for (unsigned char b : utf8)
        if ((b & 0xC0) != 0x80) ++n;
    return n;
}

std::string FormatNumber(const Conversion& c, int number) {
    // Only the flags that printf defines for this conversion reach it.
    const std::string_view allowed = c.letter == 'd' ? "-+ 0" : c.letter == 'u' ? "-0" : "-#0";
    std::string spec = "%";
    for (char f : c.flags)
        if (allowed.find(f) != std::string_view::npos) spec += f;
    spec += std::to_string(c.width);
    spec += c.letter;
    char buffer[1024]; // width is at most 999
    if (c.letter == 'd')
        std::snprintf(buffer, sizeof buffer, spec.c_str(), number);
    else
        std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<unsigned>(number));
    return buffer;
}

std::string FormatString(const Conversion& c, std::string_view text) {
    const size_t length = CountCharacters(text);
    if (size_t(c.width) <= length) return std::string(text);
    const std::string pad(size_t(c.width) - length, ' ');
    const bool left = c.flags.find('-') != std::string::npos;
    return left ? std::string(text) + pad : pad + std::string(text);
}

// Walks a format: conversions go to take(), which says whether it used
// one; everything else, and every conversion it did not use, goes to plain()
// one character at a time, with "%%" as one "%".
template <typename Plain, typename Take>
void Walk(std::string_view format, Plain&& plain, Take&& take) {
    size_t i = 0;
    while (i < format.size()) {
        if (format[i] == '%') {
            if (i + 1 < format.size() && format[i + 1] == '%') {
                plain('%');
                i += 2;
                continue;
            }
            if (const auto c = ParseConversion(format.substr(i)); c && take(*c)) {
                i += c->length;
                continue;
            }
        }
        plain(format[i++]);
    }
}

using Argument = std::variant<int, std::string_view>;

std::string Format(std::string_view format, const Argument& argument) {
    std::string out;
    out.reserve(format.size() + 16);
    bool used = false;
    Walk(
        format, [&](char ch) { out += ch; },
        [&](const Conversion& c) {
            const bool isText = std::holds_alternative<std::string_view>(argument);
            if (used || (c.letter == 's') != isText) return false;
            if (isText)
                out += FormatString(c, std::get<std::string_view>(argument));
            else
                out += FormatNumber(c, std::get<int>(argument));
            used = true;
            return true;
        });
    return out;
}

} // namespace

std::string FormatText(std::string_view format, int number) {
    return Format(format, number);
}

std::string FormatText(std::string_view format, std::string_view text) {
    return Format(format, text);
}

std::vector<char> FormatConversions(std::string_view format) {
    std::vector<char> letters;
    Walk(
        format, [](char) {},
        [&](const Conversion& c) {
            letters.push_back(c.letter);
            return true;
        });
    return letters;
}

} // namespace t740
