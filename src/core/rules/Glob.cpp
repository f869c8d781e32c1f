#include "core/rules/Glob.h"

#include <cstddef>

namespace t740 {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Length of the UTF-8 character that starts at text[i]; a stray byte counts
// as one.
size_t CharLength(std::string_view text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    for (size_t k = 1; k < n; ++k)
        if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return k;
    return n;
}

} // namespace

bool GlobMatches(std::string_view pattern, std::string_view text) {
    // The classic two-pointer match: on a mismatch, only the last '*' seen
    // is retried one character further, so the work stays bounded by
    // pattern x text.
    size_t p = 0, t = 0;
    size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starT = t;
            continue;
        }
        if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t += CharLength(text, t);
            continue;
        }
        if (p < pattern.size()) {
            size_t q = p;
            if (pattern[q] == '\\' && q + 1 < pattern.size()) ++q;
            if (Lower(pattern[q]) == Lower(text[t])) {
                p = q + 1;
                ++t;
                continue;
            }
        }
        if (starP == std::string_view::npos) return false;
        p = starP + 1;
        starT += CharLength(text, starT);
        t = starT;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

} // namespace t740
