/*
 * Turns the command line's action words into assignment choices and assignments back into words,
 * finds keyboard keys and G buttons by name, and reads and writes RGB colours as hex text.
 * ParseAction and DescribeAssignment use the same spellings (the shared mouse-word table, key
 * labels, media labels, function numbers from 1), so a description of a key, media or function
 * assignment parses back to the same kind and value. FindKeyTarget and AssignableKeys build their
 * targets from the key button table and the G button table for a given layer. ParseColor and
 * FormatColor are inverses on six hex digits.
 */
#include "cli/Actions.h"

#include "core/model/KeyTable.h"
#include "core/model/MacroText.h"
#include "core/model/TextConvert.h"
#include "core/text/TextSource.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

namespace t740::cli {

namespace {

// Shared by ParseAction and DescribeAssignment, so a mouse assignment is printed with the same
// word it is parsed from.
struct MouseWord {
    const char* word;
    KeyCode key;
};
constexpr std::array<MouseWord, 5> kMouseWords = {{
    {"left", kKeyMouseLeft},
    {"right", kKeyMouseRight},
    {"middle", kKeyMouseMiddle},
    {"wheel-up", kKeyWheelUp},
    {"wheel-down", kKeyWheelDown},
}};

// Accepts only a whole string of digits: empty text, a sign, a trailing character ("12x") or a
// value too large for unsigned gives no number.
std::optional<unsigned> ParseNumber(std::string_view text, int base = 10) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc() || at != end) return std::nullopt;
    return value;
}

// "prefix:rest" with the prefix matched without regard to case.
std::optional<std::string_view> After(std::string_view text, std::string_view prefix) {
    // The length check comes first, so the comparison covers exactly the prefix's length.
    if (text.size() < prefix.size() || !EqualsIgnoringCase(text.substr(0, prefix.size()), prefix))
        return std::nullopt;
    return text.substr(prefix.size());
}

std::string GName(int g) {
    // g counts from zero: g = 0 gives "G1".
    return "G" + std::to_string(g + 1);
}

// A key the keyboard can send in place of another: a keyboard key with a
// usage of its own, or a mouse function.
bool KeyCanBeAssigned(KeyCode key) {
    // A mouse code always qualifies; a keyboard code only with a nonzero d2.
    const DeviceKeyCode code = DeviceKeyCodeOfKey(key);
    return code.type == kDeviceMouse || (code.type == kDeviceKeyboard && code.d2 != 0);
}

} // namespace

std::optional<KeyTarget> FindKeyTarget(std::string_view name, GLayer layer) {
    // G names are tried first and Fn next, so "g1" or "fn" never reaches FindKey; Fn has no key
    // row.
    for (int g = 0; g < kGButtonCount; ++g)
        if (EqualsIgnoringCase(name, GName(g)))
            return KeyTarget{GName(g), GSlotRow(g, layer), GButtonTable[size_t(g)].position};
    if (EqualsIgnoringCase(name, "Fn")) return KeyTarget{"Fn", std::nullopt, kFnPosition};
    const auto key = FindKey(name);
    if (!key) return std::nullopt;
    // A name FindKey knows still gives nothing unless its key appears in the key button table.
    for (const KeyButton& b : KeyButtonTable)
        if (b.key == *key) return KeyTarget{KeyLabel(b.key), KeyRowOfCode(b.key), b.position};
    return std::nullopt;
}

std::vector<KeyTarget> AssignableKeys(GLayer layer) {
    // Key buttons first, then the G buttons for the layer; Fn is not among them.
    std::vector<KeyTarget> keys;
    for (const KeyButton& b : KeyButtonTable)
        keys.push_back({KeyLabel(b.key), KeyRowOfCode(b.key), b.position});
    for (int g = 0; g < kGButtonCount; ++g)
        keys.push_back({GName(g), GSlotRow(g, layer), GButtonTable[size_t(g)].position});
    return keys;
}

std::optional<ActionSpec> ParseAction(std::string_view text, std::string* error) {
    // The reason is stored only when the caller passed somewhere to put it.
    auto fail = [&](std::string why) -> std::optional<ActionSpec> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    ActionSpec spec;
    AssignmentChoice& c = spec.choice;
    if (EqualsIgnoringCase(text, "default")) {
        c.kind = kAssignDefault;
    } else if (EqualsIgnoringCase(text, "disable")) {
        c.kind = kAssignDisabled;
    } else if (EqualsIgnoringCase(text, "stop-macro")) {
        c.kind = kAssignStopMacro;
    } else if (auto name = After(text, "key:")) {
        const auto key = FindKey(*name);
        if (!key) return fail("unknown key '" + std::string(*name) + "'" + NearestKeyNames(*name));
        if (!KeyCanBeAssigned(*key))
            return fail("'" + std::string(*name) +
                        "' is not a key the keyboard can send; media keys are media:NAME");
        c.kind = kAssignKey;
        c.value = *key;
    } else if (auto word = After(text, "mouse:")) {
        const auto it =
            std::find_if(kMouseWords.begin(), kMouseWords.end(),
                         [&](const MouseWord& m) { return EqualsIgnoringCase(m.word, *word); });
        if (it == kMouseWords.end())
            return fail("unknown mouse function '" + std::string(*word) +
                        "' (left, right, middle, wheel-up, wheel-down)");
        c.kind = kAssignKey;
        c.value = it->key;
    } else if (auto macro = After(text, "macro:")) {
        // An empty name is refused; the name goes to spec.macroName, not to c.value.
        if (macro->empty()) return fail("macro: needs a macro name");
        c.kind = kAssignMacro;
        spec.macroName = std::string(*macro);
    } else if (auto media = After(text, "media:")) {
        c.kind = kAssignMedia;
        bool found = false;
        // Stops at the first label that matches and keeps its table index as the value.
        for (size_t i = 0; i < MediaFunctionTable.size() && !found; ++i)
            if (EqualsIgnoringCase(KeyLabel(MediaFunctionTable[i].key), *media)) {
                c.value = uint32_t(i);
                found = true;
            }
        if (!found)
            return fail("unknown media function '" + std::string(*media) + "' (" + MediaNames() +
                        ")");
    } else if (auto number = After(text, "function:")) {
        const auto n = ParseNumber(*number);
        // Numbers count from 1 for the user and from 0 in the value: "function:3" stores 2.
        if (!n || *n < 1 || *n > unsigned(kDeviceFunctionCount))
            return fail("function: takes a number from 1 to 11");
        c.kind = kAssignDeviceFunction;
        c.value = *n - 1;
    } else {
        return fail("unknown action '" + std::string(text) +
                    "' (default, disable, key:NAME, mouse:BUTTON, macro:NAME, stop-macro, "
                    "media:NAME, function:N)");
    }
    return spec;
}

std::string DescribeAssignment(const KeyAssignment& r, const ImageModel& model, int table,
                               KeyRow row) {
    // Read only for the program and text kinds, which keep their words in the string table.
    auto text = [&] { return Utf16ToUtf8(model.strings.Text(StringTable::EntryOf(table, row))); };
    switch (r.kind) {
    case kAssignDefault:
        return "default";
    case kAssignDisabled:
        return "disable";
    case kAssignKey:
        // Mouse keys print as mouse:WORD, the form ParseAction reads them in.
        for (const MouseWord& m : kMouseWords)
            if (r.value == m.key) return std::string("mouse:") + m.word;
        return "key:" + KeyLabel(KeyCode(r.value));
    case kAssignProgram:
        return "program:" + text();
    case kAssignMacro:
        for (const MacroRecord& m : model.macros)
            if (m.id == r.value) return "macro:" + Utf16ToUtf8(MacroName(m));
        return "macro:#" + std::to_string(r.value) + " (no such macro: plays the first)";
    case kAssignStopMacro:
        return "stop-macro";
    case kAssignText:
        return "text:" + text();
    case kAssignMedia:
        // Values outside the table print with '#' and the raw number instead of a label.
        if (r.value < MediaFunctionTable.size())
            return "media:" + KeyLabel(MediaFunctionTable[r.value].key);
        return "media:#" + std::to_string(r.value);
    case kAssignDeviceFunction:
        if (r.value < unsigned(kDeviceFunctionCount))
            return "function:" + std::to_string(r.value + 1);
        return "function:#" + std::to_string(r.value);
    default:
        return "kind:" + std::to_string(r.kind);
    }
}

// Empty for every kind but media and device functions, and for those too when the value is out of
// range.
std::string AssignmentNote(const KeyAssignment& r, const TextSource& texts) {
    if (r.kind == kAssignMedia && r.value < MediaFunctionTable.size())
        return texts.Text(MediaFunctionTable[r.value].textKey);
    if (r.kind == kAssignDeviceFunction && r.value < unsigned(kDeviceFunctionCount))
        return texts.Text(DeviceFunctionTable[r.value]);
    return {};
}

std::string MediaNames() {
    // Labels joined by ", ", as used in the unknown-media error message.
    std::string names;
    for (const MediaFunction& m : MediaFunctionTable) {
        if (!names.empty()) names += ", ";
        names += KeyLabel(m.key);
    }
    return names;
}

std::optional<Color> ParseColor(std::string_view text) {
    // An optional leading '#', then exactly six hex digits in either case: "#FF8000" is 0xff8000,
    // giving red 255, green 128, blue 0.
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    const auto value = ParseNumber(text, 16);
    if (!value) return std::nullopt;
    return MakeColor(uint8_t(*value >> 16), uint8_t(*value >> 8), uint8_t(*value));
}

std::string FormatColor(Color color) {
    char text[8];
    // Eight chars hold six digits and the terminator; the digits are lowercase, so "FF8000" read
    // and written again comes out as "ff8000".
    std::snprintf(text, sizeof text, "%02x%02x%02x", Red(color), Green(color), Blue(color));
    return text;
}

} // namespace t740::cli
