/*
 * Converts a macro between its fixed-size little-endian byte record and MacroRecord, field by
 * field at fixed offsets. It also gives the name and the action list as views bounded by the
 * record's limits. Read and Write cover every name unit and every action slot, including those
 * past the name's terminator or actionCount. Every byte of the record therefore belongs to some
 * field, and a read followed by a write reproduces it.
 */
#include "core/model/Macro.h"

#include "core/model/ByteOrder.h"

#include <algorithm>

namespace t740 {

namespace offset {
constexpr size_t kName = 0;
constexpr size_t kCycles = 500;
constexpr size_t kReserved = 501;
constexpr size_t kNew = 502;
constexpr size_t kPlayMode = 504;
constexpr size_t kId = 506;
constexpr size_t kActionCount = 508;
constexpr size_t kReserved2 = 510;
constexpr size_t kActions = 512;
} // namespace offset
// The name takes 2 bytes per unit, so this pins kMacroNameUnits at 250, ending exactly where
// cycles begins. The second assert makes the action slots fill the rest of the record.
static_assert(offset::kName + 2 * kMacroNameUnits == offset::kCycles);
static_assert(offset::kActions + kMaxMacroActions * kMacroActionSize == kMacroRecordSize);

// Stops at the first null within kMaxMacroNameLength units. A name with no null there counts as
// full length, and units past that limit are never read.
size_t MacroNameLength(const MacroRecord& macro) {
    const auto end = std::find(macro.name.begin(), macro.name.begin() + kMaxMacroNameLength, u'\0');
    return size_t(end - macro.name.begin());
}

std::u16string MacroName(const MacroRecord& macro) {
    return std::u16string(macro.name.data(), MacroNameLength(macro));
}

void SetMacroName(MacroRecord& macro, std::u16string_view name) {
    // find returns npos when there is no null, so min then applies only the length cap. The name
    // is cut at any embedded null and at kMaxMacroNameLength. Filling with nulls first clears the
    // tail of a longer previous name.
    name = name.substr(0, std::min(name.find(u'\0'), kMaxMacroNameLength));
    macro.name.fill(u'\0');
    std::copy(name.begin(), name.end(), macro.name.begin());
}

std::span<const MacroAction> MacroActions(const MacroRecord& macro) {
    // actionCount comes from the keyboard and can exceed the slot count, so it is clamped; 0xFFFF
    // gives all kMaxMacroActions slots.
    return std::span(macro.actions).first(std::min<size_t>(macro.actionCount, kMaxMacroActions));
}

MacroRecord ReadMacroRecord(std::span<const uint8_t, kMacroRecordSize> bytes) {
    const uint8_t* p = bytes.data();
    MacroRecord m;
    for (size_t i = 0; i < kMacroNameUnits; ++i) m.name[i] = le::U16(p + offset::kName + 2 * i);
    m.cycles = p[offset::kCycles];
    m.reserved = p[offset::kReserved];
    m.isNew = le::U16(p + offset::kNew);
    m.playMode = le::U16(p + offset::kPlayMode);
    m.id = le::U16(p + offset::kId);
    m.actionCount = le::U16(p + offset::kActionCount);
    m.reserved2 = le::U16(p + offset::kReserved2);
    for (size_t i = 0; i < kMaxMacroActions; ++i) {
        const uint8_t* a = p + offset::kActions + i * kMacroActionSize;
        // Each action slot holds a 32-bit delay at +0, the key at +4 and the state at +6.
        m.actions[i] = {le::U32(a), le::U16(a + 4), le::U16(a + 6)};
    }
    return m;
}

void WriteMacroRecord(const MacroRecord& m, std::span<uint8_t, kMacroRecordSize> bytes) {
    uint8_t* p = bytes.data();
    for (size_t i = 0; i < kMacroNameUnits; ++i) le::Put16(p + offset::kName + 2 * i, m.name[i]);
    p[offset::kCycles] = m.cycles;
    p[offset::kReserved] = m.reserved;
    le::Put16(p + offset::kNew, m.isNew);
    le::Put16(p + offset::kPlayMode, m.playMode);
    le::Put16(p + offset::kId, m.id);
    le::Put16(p + offset::kActionCount, m.actionCount);
    le::Put16(p + offset::kReserved2, m.reserved2);
    for (size_t i = 0; i < kMaxMacroActions; ++i) {
        uint8_t* a = p + offset::kActions + i * kMacroActionSize;
        le::Put32(a, m.actions[i].delay);
        le::Put16(a + 4, m.actions[i].key);
        le::Put16(a + 6, m.actions[i].state);
    }
}

} // namespace t740
