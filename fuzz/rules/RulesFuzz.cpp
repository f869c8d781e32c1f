// Any text as a rules file: it parses without fault, good rules write out
// and read back as the same rules, and matching them stays bounded.
#include "core/rules/Glob.h"
#include "core/rules/Rules.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace t740;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const RulesParse parse = ParseRules(text);
    if (!parse.Ok()) {
        if (!parse.rules.rules.empty() || parse.error.find(": ") == std::string::npos) std::abort();
        return 0;
    }
    const RulesParse back = ParseRules(FormatRules(parse.rules));
    if (!back.Ok() || !(back.rules == parse.rules)) std::abort();
    // The input's own bytes as the window in front.
    const std::string_view half = text.substr(0, size / 2);
    ChooseProfile(parse.rules, half, text.substr(size / 2));
    for (const AppRule& r : parse.rules.rules) GlobMatches(r.app, text);
    return 0;
}
