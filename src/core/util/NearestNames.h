// What a person probably meant by a name the program does not know: the
// built-in names closest to it, for "did you mean" hints.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace t740 {

// Lower case, without blanks, '-' and '_': "Caps Lock", "capslock" and
// "caps-lock" all read "capslock".
std::string CompactName(std::string_view name);

// The names nearest to `word` by edit distance between their compact forms,
// best first, at most `count` and each within a third of the word's length
// (at least 2) edits. Names equal to one already taken are left out.
std::vector<std::string> NearestNames(std::string_view word, const std::vector<std::string>& names,
                                      size_t count = 3);

// "; did you mean 'A' or 'B'?", or nothing without a near name.
std::string DidYouMean(std::string_view word, const std::vector<std::string>& names);

} // namespace t740
