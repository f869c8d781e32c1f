// Small text helpers of the model: language texts are UTF-8, the model's
// names and texts are UTF-16.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace t740 {

// Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Formats a language text that takes one number: the first integer
// conversion (%d, %i, %u, %x, %X, %o with flags, width, precision and length
// modifiers) receives `value`; "%%" gives "%"; every other character,
// including further conversions, is written as it stands. A file can thus
// never make the program read arguments that are not there.
std::string FormatOneNumber(std::string_view format, uint64_t value);

} // namespace t740
