// Shell-style patterns for application ids and window titles: '*' any run
// of characters, '?' one character, '\' takes the next character as it is.
// Letters compare without regard to ASCII case; other bytes exactly, with
// '?' taking one whole UTF-8 character. Matching takes at most
// pattern x text steps: no pattern can make it explode.
#pragma once

#include <string_view>

namespace t740 {

bool GlobMatches(std::string_view pattern, std::string_view text);

} // namespace t740
