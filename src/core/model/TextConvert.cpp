/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, putting U+FFFD in place of
 * anything malformed instead of failing: the decoder rejects overlong forms, surrogates and values
 * above U+10FFFF, and the encoder joins surrogate pairs.
 */
#include "core/model/TextConvert.h"

namespace t740 {

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Each UTF-8 byte gives at most one UTF-16 unit, so the input size is an upper bound.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const uint8_t b = uint8_t(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            // A continuation byte with no lead, or a lead of 0xF8 or more, becomes one U+FFFD and
            // only that byte is skipped.
            out += u'\uFFFD';
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool valid = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= text.size() || (uint8_t(text[j]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (uint8_t(text[j]) & 0x3F);
        }
        // The smallest code point each length may encode; anything lower is an overlong form, e.g.
        // C0 80 decodes to 0 and is replaced.
        static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (!valid || cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // Resume at the byte that broke the sequence, or after a whole bad one.
            out += u'\uFFFD';
            i = j;
            continue;
        }
        // Above the BMP the value is split into a surrogate pair: U+1F600 less 0x10000 is 0xF600,
        // giving 0xD83D then 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i = j;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // Only a high surrogate directly followed by a low one is joined; any other surrogate
        // becomes U+FFFD, written as three bytes.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

} // namespace t740
