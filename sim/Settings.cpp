/*
 * Turns a settings line into a Settings value in which only the named items are set, and writes
 * the fault counters back in the same syntax. The line is cut into items at separators, each item
 * is split at its first = and matched by key, and numbers go through ParseNumber with a ceiling
 * per key. Any bad item stops parsing with a reason, so no partial result is returned.
 */
#include "sim/Settings.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <type_traits>
#include <vector>

namespace t740::sim {

namespace {

constexpr uint32_t kMaxCount = 1000000;
constexpr uint32_t kMaxTimingUs = 1000000; // a second per report is already absurd

bool ParseNumber(const std::string& text, uint32_t max, uint32_t& out) {
    // A sign is refused up front because strtoull would accept a minus and wrap it. Base 0 takes
    // 0x hexadecimal and reads a leading 0 as octal; trailing text or a value above max fails.
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (errno || *end || v > max) return false;
    out = uint32_t(v);
    return true;
}

std::vector<std::string> Items(const std::string& text) {
    std::vector<std::string> items;
    std::string current;
    for (char c : text) {
        // Runs of separators give no empty items: "drop=1,, busy=2" yields two.
        if (c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n') {
            if (!current.empty()) items.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) items.push_back(current);
    return items;
}

} // namespace

std::optional<Settings> ParseSettings(const std::string& text, std::string* error) {
    Settings s;
    auto fail = [&](const std::string& why) -> std::optional<Settings> {
        if (error) *error = why;
        return std::nullopt;
    };
    for (const std::string& item : Items(text)) {
        const size_t eq = item.find('=');
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        if (eq == std::string::npos) {
            // absent is the only item without a value; "absent=1" falls to the unknown-key error
            // below.
            if (key == "absent") {
                s.absent = true;
                continue;
            }
            return fail("\"" + item + "\" is not a known setting");
        }
        auto number = [&](uint32_t max, auto& field) -> bool {
            uint32_t v = 0;
            if (!ParseNumber(value, max, v)) return false;
            // field is a std::optional, so the cast targets its value type; each ceiling fits that
            // type, e.g. 0xFF for the uint8_t capacity.
            field = static_cast<std::remove_reference_t<decltype(*field)>>(v);
            return true;
        };
        bool ok = true;
        if (key == "drop")
            ok = number(kMaxCount, s.drop);
        else if (key == "wrong-command")
            ok = number(kMaxCount, s.wrongCommand);
        else if (key == "busy")
            ok = number(kMaxCount, s.busy);
        else if (key == "busy-fe")
            ok = number(kMaxCount, s.busyFE);
        else if (key == "refuse")
            ok = number(kMaxCount, s.refuse);
        else if (key == "unplug-after")
            ok = number(kMaxCount, s.unplugAfter);
        else if (key == "corrupt-keymap")
            ok = number(kMaxCount, s.corruptKeyMap);
        else if (key == "timing")
            ok = number(kMaxTimingUs, s.timingUs);
        else if (key == "firmware")
            ok = number(0xFFFF, s.firmware);
        else if (key == "macro-capacity")
            ok = number(0xFF, s.macroCapacity);
        else if (key == "state") {
            if (value.empty()) return fail("state= needs a file name");
            s.stateFile = value;
        } else if (key == "socket") {
            if (value.empty()) return fail("socket= needs a path or off");
            // off is stored as an empty string, meaning no socket.
            s.socket = value == "off" ? "" : value;
        } else {
            return fail("\"" + key + "\" is not a known setting");
        }
        // A key with an empty value, as in "drop=", fails here as not a number.
        if (!ok) return fail("\"" + item + "\" has a value out of range or not a number");
    }
    return s;
}

std::string DescribeFaults(const Faults& f) {
    // Uses the same keys as ParseSettings and blanks as separators, so the text parses back; every
    // count is listed, zeros included.
    return "drop=" + std::to_string(f.drop) + " wrong-command=" + std::to_string(f.wrongCommand) +
           " busy=" + std::to_string(f.busy) + " busy-fe=" + std::to_string(f.busyFE) +
           " refuse=" + std::to_string(f.refuse) +
           " unplug-after=" + std::to_string(f.unplugAfter) +
           " corrupt-keymap=" + std::to_string(f.corruptKeyMap);
}

} // namespace t740::sim
