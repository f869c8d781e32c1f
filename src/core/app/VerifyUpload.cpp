/*
 * Checks an upload by reading back what was written and comparing it with the bytes sent. The
 * macro area is checked first, then each listed key map in the order given, and the check stops at
 * the first failed read or the first differing byte. DescribeVerifyFailure turns that result into
 * one line for the user.
 */
#include "core/app/VerifyUpload.h"

#include <algorithm>
#include <cstdio>

namespace t740 {

namespace {

std::optional<UploadMismatch> FirstDifference(int profile, std::span<const uint8_t> sent,
                                              std::span<const uint8_t> found) {
    // found must be at least as long as sent; both callers size it to match.
    const auto [s, f] = std::mismatch(sent.begin(), sent.end(), found.begin());
    if (s == sent.end()) return std::nullopt;
    // The offset counts from the start of the span. A difference at the sixth byte gives offset 5.
    return UploadMismatch{profile, size_t(s - sent.begin()), *s, *f};
}

} // namespace

VerifyResult VerifyUpload(DeviceLink& link, std::span<const uint8_t> macroArea,
                          std::span<const std::pair<int, KeyMapBytes>> maps) {
    VerifyResult v;
    if (!macroArea.empty()) {
        std::vector<uint8_t> found(macroArea.size());
        v.result = ReadMacroArea(link, found);
        // When a read fails, no mismatch is recorded; the result code alone says what went wrong.
        if (v.result != kResultOk) return v;
        v.mismatch = FirstDifference(-1, macroArea, found);
        if (v.mismatch) return v;
    }
    for (const auto& [profile, map] : maps) {
        KeyMapBytes found{};
        v.result = ReadKeyMap(link, found, profile);
        if (v.result != kResultOk) return v;
        v.mismatch = FirstDifference(profile, map, found);
        if (v.mismatch) return v;
    }
    return v;
}

std::string DescribeVerifyFailure(const VerifyResult& v) {
    if (v.result != kResultOk)
        return std::string("the upload could not be read back (") + DeviceResultName(v.result) +
               ")";
    // A result that is Ok describes as an empty string.
    if (!v.mismatch) return {};
    const UploadMismatch& m = *v.mismatch;
    char bytes[64];
    std::snprintf(bytes, sizeof bytes, " (0x%02X written, 0x%02X read)", m.sent, m.found);
    // Profiles numbered as the windows show them, 1-3.
    const std::string what = m.profile < 0
                                 ? std::string("the macro area")
                                 : "the key map of profile " + std::to_string(m.profile + 1);
    // For example, with m.profile 1: "the key map of profile 2 differs first at byte 5 (0x1A
    // written, 0x00 read)".
    return "the keyboard does not hold what was written: " + what + " differs first at byte " +
           std::to_string(m.offset) + bytes;
}

} // namespace t740
