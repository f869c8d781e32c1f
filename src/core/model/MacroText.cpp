/*
 * Converts between key names and key codes, and between a macro's actions and their one-line text
 * form. FindKey tries exact names, then the arrow aliases, then names without blanks, then a hex
 * code, in that order. NearestKeyNames offers suggestions from the same names when the lookup
 * fails. ParseMacroActions reads the line one item at a time with a regex anchored at the current
 * position and looks up each name with FindKey. FormatMacroActions writes items with KeyLabel.
 */
#include "core/model/MacroText.h"

#include "core/model/KeyTable.h"
#include "core/util/AsciiCase.h"
#include "core/util/NearestNames.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <regex>

namespace t740 {

namespace {

// Extra spellings checked after the key table, so a table row with the same name wins.
struct Alias {
    const char* name;
    KeyCode key;
};
// The arrows' names are arrows; these spell them out.
constexpr Alias kAliases[] = {{"Up", 0x148}, {"Down", 0x150}, {"Left", 0x14B}, {"Right", 0x14D}};

} // namespace

// Rows with code 0 or no name are skipped; the first row whose name matches, ignoring case, is
// returned.
std::optional<KeyCode> FindKey(std::string_view name) {
    for (const KeyInfo& info : KeyTable)
        if (info.code != 0 && info.name && EqualsIgnoringCase(info.name, name)) return info.code;
    for (const Alias& a : kAliases)
        if (EqualsIgnoringCase(a.name, name)) return a.key;
    // Without blanks, when that names one key only.
    const std::string compact = CompactName(name);
    // Collects the one code the compact name maps to. A row with a different code clears it and
    // stops the loop, so an ambiguous compact name falls through to the hex form. Several rows
    // with the same code do not count as ambiguous.
    std::optional<KeyCode> only;
    for (const KeyInfo& info : KeyTable)
        if (!compact.empty() && info.code != 0 && info.name && CompactName(info.name) == compact) {
            if (only && *only != info.code) {
                only.reset();
                break;
            }
            only = info.code;
        }
    if (only) return only;
    // The hex form needs at least one digit after "0x", nothing but hex digits, a value from 1 to
    // 0xFFFF, and a table row whose code is exactly that value.
    if (name.size() > 2 && EqualsIgnoringCase(name.substr(0, 2), "0x")) {
        unsigned code = 0;
        const char* end = name.data() + name.size();
        const auto [at, ec] = std::from_chars(name.data() + 2, end, code, 16);
        if (ec == std::errc() && at == end && code > 0 && code <= 0xFFFF) {
            const KeyInfo& info = KeyInfoOfCode(KeyCode(code));
            if (info.code == code) return info.code;
        }
    }
    return std::nullopt;
}

std::string NearestKeyNames(std::string_view name) {
    // Built once, on the first call, from the same named rows FindKey accepts plus the aliases;
    // rows with an empty name are left out.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const KeyInfo& info : KeyTable)
            if (info.code != 0 && info.name && *info.name) all.push_back(info.name);
        for (const Alias& a : kAliases) all.push_back(a.name);
        return all;
    }();
    return DidYouMean(name, names);
}

std::string KeyLabel(KeyCode key) {
    const KeyInfo& info = KeyInfoOfCode(key);
    // The name is used only when the row found has exactly this code. Otherwise the code is
    // printed in hex with at least three digits, so 0x1e becomes "0x01e".
    if (info.code == key && key != 0 && info.name) return info.name;
    char text[16];
    std::snprintf(text, sizeof text, "0x%03x", unsigned(key));
    return text;
}

std::optional<std::vector<MacroAction>> ParseMacroActions(std::string_view text,
                                                          MacroTextError* error,
                                                          std::vector<RoundedDelay>* rounded) {
    // Stores the reason only when error was passed, and always yields an empty result, so each
    // check can return it directly.
    auto fail = [&](std::string why,
                    bool delay = false) -> std::optional<std::vector<MacroAction>> {
        if (error) *error = MacroTextError{std::move(why), delay};
        return std::nullopt;
    };
    // The key name is the shortest text before " down" or " up", so names
    // with blanks ("Num 7") and the comma key itself both read.
    static const std::regex item(R"(\s*(.+?)\s+(down|up)(?:\s+(\d{1,10}))?\s*(?:,|$))",
                                 std::regex::icase | std::regex::optimize);
    std::vector<MacroAction> actions;
    auto at = text.begin();
    std::match_results<std::string_view::const_iterator> m;
    while (at != text.end()) {
        // Stops when only blanks and tabs remain, so trailing blanks are allowed; any other
        // unreadable rest fails, quoted in the reason.
        if (std::all_of(at, text.end(), [](char c) { return c == ' ' || c == '\t'; })) break;
        // match_continuous anchors the match at the current position, so text between items cannot
        // be skipped.
        if (!std::regex_search(at, text.end(), m, item, std::regex_constants::match_continuous))
            return fail("cannot read the actions from '" + std::string(at, text.end()) +
                        "' (expected KEY down|up DELAY, ...)");
        const std::string name = m[1].str();
        const auto key = FindKey(name);
        if (!key) return fail("unknown key '" + name + "' in the actions" + NearestKeyNames(name));
        uint64_t delay = 0;
        if (m[3].matched) {
            const std::string digits = m[3].str();
            // At most ten digits are matched, which fit uint64_t. A delay over 40000 is refused
            // with the delay flag set.
            std::from_chars(digits.data(), digits.data() + digits.size(), delay);
        }
        if (delay > kMaxMacroDelay)
            return fail("a delay of " + std::to_string(delay) + " ms is too long", true);
        // The count is checked before adding, so the 2001st item fails.
        if (actions.size() == kMaxMacroActions)
            return fail("a macro holds at most " + std::to_string(kMaxMacroActions) + " actions");
        // The regex matched down or up ignoring case, and down is the only four-letter choice.
        const bool down = m[2].str().size() == 4;
        // Delays round down to 10 ms steps: 125 is kept as 120 and reported as typed 125, kept
        // 120. A delay of 120 is not reported.
        if (rounded && delay % 10 != 0) rounded->push_back({delay, uint32_t(delay / 10 * 10)});
        actions.push_back(MacroAction{uint32_t(delay / 10 * 10), *key,
                                      down ? uint16_t(kKeyPress) : uint16_t(kKeyRelease)});
        // The next item starts where this match ended, after its comma or at the end.
        at = m[0].second;
    }
    // Empty or blank text yields no actions and fails here.
    if (actions.empty()) return fail("a macro needs at least one action");
    return actions;
}

// Items are joined with ", ", and the delay is always printed, even when it is 0.
std::string FormatMacroActions(std::span<const MacroAction> actions) {
    std::string text;
    for (const MacroAction& a : actions) {
        if (!text.empty()) text += ", ";
        text += KeyLabel(a.key);
        text += a.state == kKeyPress ? " down " : " up ";
        text += std::to_string(a.delay);
    }
    return text;
}

} // namespace t740
