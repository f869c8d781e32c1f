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

} // namespace t740
