/*
 * Matches windows against an ordered rule list and converts rule lists to and from their
 * line-based text. ParseRules goes line by line, splitting fields with SplitFields and checking
 * each rule with CheckRule, and any failure discards everything parsed so far. FormatRules writes
 * a header, the default line and one quoted line per rule, so the text splits back into the same
 * fields. ChooseProfile is the lookup used at run time.
 */
#include "core/rules/Rules.h"

#include "core/rules/Glob.h"

namespace t740 {

RuleChoice ChooseProfile(const AppRules& rules, std::string_view appId, std::string_view title) {
    for (size_t i = 0; i < rules.rules.size(); ++i) {
        const AppRule& r = rules.rules[i];
        // Rules are tried in list order; the first whose app pattern matches, and whose title
        // pattern matches when it has one, wins.
        if (GlobMatches(r.app, appId) && (r.title.empty() || GlobMatches(r.title, title)))
            return {int(i), r.profile};
    }
    // With no match the rule index is -1 and the profile is the fallback, or -1 to stay.
    return {-1, rules.fallback.value_or(-1)};
}

std::string CheckRule(const AppRule& rule) {
    if (rule.app.empty()) return "the application pattern is empty";
    if (rule.profile < 0 || rule.profile > 2) return "the profile is not 1, 2 or 3";
    for (const std::string* pattern : {&rule.app, &rule.title}) {
        // Both patterns share the byte limit and the control-character test, which keeps tabs and
        // newlines out, so a formatted rule stays on one line.
        if (pattern->size() > kMaxPatternBytes)
            return "a pattern is longer than " + std::to_string(kMaxPatternBytes) + " bytes";
        for (char c : *pattern)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return "a pattern holds a control character";
    }
    return {};
}

namespace {

bool IsBlank(char c) {
    // The carriage return counts as a blank, so CRLF lines split the same as LF lines.
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits one line into fields; an error says what is wrong.
bool SplitFields(std::string_view line, std::vector<std::string>& fields, std::string& error) {
    size_t i = 0;
    while (true) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i == line.size()) return true;
        std::string field;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    field += line[i++];
                    continue;
                }
                field += c;
            }
            if (!closed) {
                error = "a quote is not closed";
                return false;
            }
            if (i < line.size() && !IsBlank(line[i])) {
                error = "a blank must follow a closing quote";
                return false;
            }
        } else {
            while (i < line.size() && !IsBlank(line[i])) {
                // A bare '#' inside a word is refused rather than starting a comment, since
                // comments exist only as whole lines.
                if (line[i] == '"' || line[i] == '#') {
                    error = std::string("a word holds '") + line[i] + "'; put it in quotes";
                    return false;
                }
                field += line[i++];
            }
        }
        fields.push_back(std::move(field));
    }
}

std::optional<int> ProfileNumber(const std::string& field) {
    if (field.size() == 1 && field[0] >= '1' && field[0] <= '3') return field[0] - '1';
    return std::nullopt;
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Escapes exactly the two characters SplitFields unescapes, so the output reads back
        // unchanged.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

} // namespace

RulesParse ParseRules(std::string_view text) {
    RulesParse parse;
    if (text.size() > kMaxRulesFileBytes) {
        parse.error = "1: the file is larger than " + std::to_string(kMaxRulesFileBytes / 1024) +
                      " KiB";
        return parse;
    }
    bool sawDefault = false;
    size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // With no newline left the rest is the last line; a trailing newline leaves an empty view
        // and adds no extra line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        const auto fail = [&](const std::string& what) {
            // Any error empties the rules gathered so far, so a caller never gets part of a file.
            parse.rules = {};
            parse.error = std::to_string(lineNumber) + ": " + what;
            return parse;
        };
        size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) ++first;
        if (first == line.size() || line[first] == '#') continue;
        if (line.find('\0') != std::string_view::npos) return fail("the line holds a NUL byte");

        std::vector<std::string> fields;
        std::string error;
        if (!SplitFields(line, fields, error)) return fail(error);
        // The line holds a non-blank character that is not '#', so a successful split gives at
        // least one field.
        const std::string& word = fields[0];
        if (word == "default") {
            if (fields.size() != 2) return fail("'default' takes one value: stay or 1-3");
            if (sawDefault) return fail("a second 'default' line");
            sawDefault = true;
            if (fields[1] == "stay") continue;
            const std::optional<int> profile = ProfileNumber(fields[1]);
            if (!profile) return fail("'default' is 'stay' or a profile 1-3, not '" + fields[1] + "'");
            parse.rules.fallback = *profile;
        } else if (word == "rule") {
            if (fields.size() < 3 || fields.size() > 4)
                return fail("'rule' takes an application pattern, a profile 1-3 and "
                            "optionally a title pattern");
            const std::optional<int> profile = ProfileNumber(fields[2]);
            if (!profile) return fail("the profile is 1, 2 or 3, not '" + fields[2] + "'");
            AppRule rule{fields[1], fields.size() == 4 ? fields[3] : std::string{}, *profile};
            if (std::string why = CheckRule(rule); !why.empty()) return fail(why);
            // The limit is tested before adding, so the 1001st rule line fails.
            if (parse.rules.rules.size() == kMaxRules)
                return fail("more than " + std::to_string(kMaxRules) + " rules");
            parse.rules.rules.push_back(std::move(rule));
        } else {
            return fail("unknown statement '" + word.substr(0, 40) + "'; expected 'rule' or 'default'");
        }
    }
    return parse;
}

std::string FormatRules(const AppRules& rules) {
    std::string text =
        "# Per-application profiles of t740lmx, tried in order: the first rule that\n"
        "# matches the window in front picks the keyboard's profile.\n"
        "#   rule APP_PATTERN PROFILE [TITLE_PATTERN]   patterns: * any text, ? one character\n"
        "#   default stay|PROFILE                       when no rule matches\n";
    text += "default ";
    // Stored profiles 0-2 are written as 1-3, as ProfileNumber reads them back.
    text += rules.fallback ? std::to_string(*rules.fallback + 1) : std::string("stay");
    text += '\n';
    for (const AppRule& r : rules.rules) {
        text += "rule " + Quoted(r.app) + ' ' + std::to_string(r.profile + 1);
        if (!r.title.empty()) text += ' ' + Quoted(r.title);
        text += '\n';
    }
    return text;
}

} // namespace t740
