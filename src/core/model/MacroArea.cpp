/*
 * Builds and decodes the keyboard's macro area and plans an upload against the keyboard's
 * capacity. MacroAreaSizes counts the bytes with and without names. PlanMacroUpload and
 * BuildMacroArea both rely on that count, so the builder's layout and the count must stay in step.
 * BuildMacroArea writes the header, one offset slot per macro, then each entry with its packed
 * actions and, if asked, its name. DecodeMacroArea walks the same layout back and bounds every
 * read by the declared size and the bytes given.
 */
#include "core/model/MacroArea.h"

#include "core/model/ByteOrder.h"
#include "core/model/KeyTable.h"
#include "core/model/TextConvert.h"
#include "core/text/TextKeys.h"
#include "core/text/TextSource.h"

#include <algorithm>
#include <string>

namespace t740 {

namespace {

namespace header {
// Byte offsets of the header's 16-bit little-endian fields. Bytes 8 to 15 of the 16-byte header
// are never written, so the builder leaves them zero.
constexpr size_t kMagic = 0;
constexpr size_t kSize = 2;
constexpr size_t kCount = 4;
constexpr size_t kNames = 6;
} // namespace header

// An entry starts with a 16-bit action count, a cycles byte and a name-length byte. Each action is
// a control word plus the device key code's two data bytes.
constexpr size_t kEntryHeaderSize = 4;
constexpr size_t kAreaActionSize = 4;

// Control word: the delay in 10 ms steps in the low 12 bits (at most 4095 steps, 40950 ms), the
// device code type in bits 12 to 14, and the press flag in bit 15.
constexpr uint16_t kDelayMask = 0x0FFF;
constexpr unsigned kTypeShift = 12;
constexpr uint16_t kTypeMask = 0x7;
constexpr uint16_t kPressBit = 0x8000;

// Macros past the hundredth are neither sized nor written, the same cap DecodeMacroArea applies.
size_t CountedMacros(const MacroList& macros) {
    return std::min(macros.size(), kMaxMacros);
}

// A device key code for a macro action: keys and mouse functions as a key
// map sends them, consumer and desktop keys by their usage.
DeviceKeyCode ActionCode(KeyCode key) {
    // Keyboard and mouse-function keys take the key map's device code. Consumer and desktop usages
    // are split into low byte d1 and high byte d2, so usage 0x00E9 gives d1 0xE9 and d2 0x00. Any
    // other page gives a default-constructed code.
    const HidUsage u = UsageOfKeyCode(key);
    switch (u.page) {
    case kPageKeyboard:
    case kPageMouseFunction:
        return DeviceKeyCodeOfKey(key);
    case kPageConsumer:
        return {kDeviceConsumer, uint8_t(u.usage), uint8_t(u.usage >> 8)};
    case kPageDesktop:
        return {kDeviceDesktop, uint8_t(u.usage), uint8_t(u.usage >> 8)};
    default:
        return {};
    }
}

// Appends the decimal digits as UTF-16 units, one per ASCII digit, so number 7 appends "7".
std::u16string NumberedName(std::u16string prefix, size_t number) {
    const std::string digits = std::to_string(number);
    prefix.append(digits.begin(), digits.end());
    return prefix;
}

} // namespace

// Two bytes per offset slot, then per macro a 4-byte entry header and 4 bytes per counted action;
// names add 2 bytes per character and no terminator. Example: one macro with 3 actions and a
// 5-character name gives 16+2+4+12 = 34 bytes without names and 44 with them.
MacroSizes MacroAreaSizes(const MacroList& macros) {
    const size_t count = CountedMacros(macros);
    MacroSizes sizes;
    sizes.withoutNames = kMacroAreaHeaderSize + 2 * count;
    size_t nameBytes = 0;
    for (size_t i = 0; i < count; ++i) {
        sizes.withoutNames += kEntryHeaderSize + kAreaActionSize * MacroActions(macros[i]).size();
        nameBytes += 2 * MacroNameLength(macros[i]);
    }
    sizes.withNames = sizes.withoutNames + nameBytes;
    return sizes;
}

// A size above 0xFFFF is refused because the size field and the offsets are 16-bit. A size below
// the needed bytes is refused so no write runs past the buffer.
MacroArea BuildMacroArea(const MacroList& macros, size_t size, bool names) {
    const MacroSizes sizes = MacroAreaSizes(macros);
    if (size > kMaxMacroAreaSize || size < (names ? sizes.withNames : sizes.withoutNames))
        return {};
    const size_t count = CountedMacros(macros);
    MacroArea area(size, 0);
    uint8_t* p = area.data();
    le::Put16(p + header::kMagic, kMacroAreaMagic);
    le::Put16(p + header::kSize, uint16_t(size));
    le::Put16(p + header::kCount, uint16_t(count));
    le::Put16(p + header::kNames, names ? 1 : 0);

    // The walk below advances in the same order MacroAreaSizes counts, so with a size that passed
    // the check it never leaves the buffer.
    size_t at = kMacroAreaHeaderSize + 2 * count;
    for (size_t i = 0; i < count; ++i) {
        const MacroRecord& m = macros[i];
        const auto actions = MacroActions(m);
        const size_t nameLength = names ? MacroNameLength(m) : 0;
        // The slot holds the entry's absolute offset, which fits 16 bits because size is at most
        // kMaxMacroAreaSize.
        le::Put16(p + kMacroAreaHeaderSize + 2 * i, uint16_t(at));
        le::Put16(p + at, uint16_t(actions.size()));
        p[at + 2] = m.cycles;
        // MacroNameLength is at most 249, so the length fits the single byte; without names it is
        // 0 and no name follows.
        p[at + 3] = uint8_t(nameLength);
        at += kEntryHeaderSize;
        for (const MacroAction& a : actions) {
            const DeviceKeyCode code = ActionCode(a.key);
            // Delays are stored as truncated 10 ms steps: 125 ms is stored as 12 and decodes as
            // 120.
            uint16_t word = uint16_t((a.delay / 10) & kDelayMask);
            word |= uint16_t(code.type << kTypeShift);
            // Only kKeyPress sets the bit; any other state is written as a release.
            if (a.state == kKeyPress) word |= kPressBit;
            le::Put16(p + at, word);
            p[at + 2] = code.d1;
            p[at + 3] = code.d2;
            at += kAreaActionSize;
        }
        for (size_t c = 0; c < nameLength; ++c, at += 2) le::Put16(p + at, m.name[c]);
    }
    return area;
}

MacroList DecodeMacroArea(std::span<const uint8_t> area, const TextSource& texts, bool* intact) {
    MacroList macros;
    bool whole = true;
    // The destructor copies whole to *intact on every return path, so each early return reports
    // the state reached so far.
    struct Report {
        bool* to;
        const bool& whole;
        ~Report() {
            if (to) *to = whole;
        }
    } report{intact, whole};
    // Tells an erased or never-written area from other bytes when the magic is missing; such an
    // area still counts as intact.
    const auto blank = [&] {
        return std::all_of(area.begin(), area.end(), [](uint8_t b) { return b == 0; }) ||
               std::all_of(area.begin(), area.end(), [](uint8_t b) { return b == 0xFF; });
    };
    if (area.size() < kMacroAreaHeaderSize) {
        whole = blank();
        return macros;
    }
    const uint8_t* p = area.data();
    if (le::U16(p + header::kMagic) != kMacroAreaMagic) {
        whole = blank();
        return macros;
    }
    const size_t declared = le::U16(p + header::kSize);
    // Reads stay within the smaller of the declared size and the bytes given. A declared size that
    // disagrees with the bytes, or a count above 100, marks the result not whole, but decoding
    // goes on.
    const size_t size = std::min<size_t>(declared, area.size());
    const size_t declaredCount = le::U16(p + header::kCount);
    const size_t count = std::min<size_t>(declaredCount, kMaxMacros);
    if (declared < kMacroAreaHeaderSize || declared > area.size() || count != declaredCount)
        whole = false;
    macros.reserve(count);

    std::u16string prefix;
    for (size_t i = 0; i < count; ++i) {
        const size_t slot = kMacroAreaHeaderSize + 2 * i;
        // Each bound check ends the list and keeps the earlier macros; the shortfall against count
        // then marks the result not whole.
        if (slot + 2 > size) break;
        const size_t entry = le::U16(p + slot);
        if (entry + kEntryHeaderSize > size) break;
        const size_t actionCount = le::U16(p + entry);
        const size_t nameLength = p[entry + 3];
        const size_t actionsAt = entry + kEntryHeaderSize;
        const size_t nameAt = actionsAt + kAreaActionSize * actionCount;
        // The whole entry, actions and name, must lie inside size before any of it is read. The
        // check uses the uncapped action count, so an entry claiming more than 2000 actions must
        // still fit.
        if (nameAt + 2 * nameLength > size) break;
        if (actionCount > kMaxMacroActions) whole = false;

        MacroRecord& m = macros.emplace_back();
        m.cycles = p[entry + 2];
        // Ids follow the slot order from 1, so id n is the n-th macro of the area.
        m.id = uint16_t(i + 1);
        m.actionCount = uint16_t(std::min(actionCount, kMaxMacroActions));
        for (size_t j = 0; j < m.actionCount; ++j) {
            const uint8_t* a = p + actionsAt + kAreaActionSize * j;
            const uint16_t word = le::U16(a);
            const DeviceKeyCode code{uint8_t((word >> kTypeShift) & kTypeMask), a[2], a[3]};
            // Inverts the builder: the 12-bit step count times 10 gives milliseconds, and a set
            // bit 15 gives a press.
            m.actions[j] = {uint32_t(word & kDelayMask) * 10, DecodeDeviceKeyCode(code),
                            (word & kPressBit) ? kKeyPress : kKeyRelease};
        }
        if (nameLength != 0) {
            // Names over 249 units are cut. The record starts zeroed, so the name stays
            // terminated.
            const size_t kept = std::min(nameLength, kMaxMacroNameLength);
            for (size_t c = 0; c < kept; ++c) m.name[c] = le::U16(p + nameAt + 2 * c);
        } else {
            // The prefix is fetched once, and only when some macro lacks a name; an unnamed third
            // macro gets the prefix followed by "3".
            if (prefix.empty()) prefix = Utf8ToUtf16(texts.Text(TextKey("MACRO_NEW_PREFIX")));
            SetMacroName(m, NumberedName(prefix, i + 1));
        }
    }
    if (macros.size() != count) whole = false;
    return macros;
}

// Returns the first macro with the id; an unknown id, or an empty list, gives 0.
int DeviceMacroIndex(const MacroList& macros, uint32_t id) {
    for (size_t i = 0; i < macros.size(); ++i)
        if (macros[i].id == id) return int(i);
    return 0;
}

// Capacity is capped at 0xFFFF so the chosen size can always be built. Example: 34 bytes without
// names and 44 with them, on a keyboard of 40 bytes, give WithoutNames and size 34.
MacroUploadPlan PlanMacroUpload(const MacroList& macros, size_t capacity) {
    capacity = std::min(capacity, kMaxMacroAreaSize);
    const MacroSizes sizes = MacroAreaSizes(macros);
    if (sizes.withoutNames > capacity) return {MacroUpload::TooLong, 0};
    if (sizes.withNames <= capacity) return {MacroUpload::WithNames, sizes.withNames};
    return {MacroUpload::WithoutNames, sizes.withoutNames};
}

} // namespace t740
