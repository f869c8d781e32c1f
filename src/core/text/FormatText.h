// Formats a text from a language file with the one argument its caller has.
//
// A language file is outside input, so its texts never reach printf. The
// formatter looks for conversions of the form
//     % [flags -+ #0] [width, up to three digits] d | u | x | X | s
// and substitutes the argument into the first one that fits it: a number
// into d, u, x or X, a text into s. Everything else is written as it stands:
// later conversions, conversions of another kind ("%n", "%p", "%ld", "%*d",
// "%.2f"), and a lone "%". "%%" is written as one "%", as printf would, so a
// translator may write "100%%" in a format text; texts that are only looked
// up and never formatted keep "%%" unchanged.
//
// Flags that mean nothing for the conversion are dropped; the width of a
// text counts characters, not bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace t740 {

std::string FormatText(std::string_view format, int number);
std::string FormatText(std::string_view format, std::string_view text);

// The conversion letters the formatter recognises in a format, in order.
std::vector<char> FormatConversions(std::string_view format);

} // namespace t740
