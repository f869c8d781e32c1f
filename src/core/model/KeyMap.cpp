/*
 * Translates between an assignment table and the keyboard's key map of three-byte entries, one per
 * position. Encoding starts from a default map and gives each position whose default entry decodes
 * to a key the record of that key's row. Decoding clears the table, then refines only the
 * positions whose entry differs from the default. RecordProblem reports the records that encoding
 * would send as the fallback.
 */
#include "core/model/KeyMap.h"

#include "core/device/Commands.h"
#include "core/model/KeyTable.h"

namespace t740 {

// Keeps the command layer's buffer size equal to the size of this model's map spans.
static_assert(kDeviceKeyMapSize == kKeyMapSize);

namespace {

// Positions not listed stay {0, 0, 0}, type none.
constexpr DefaultKeyMap MakeBuiltInDefaultKeyMap() {
    struct Entry {
        int position;
        DeviceKeyCode code;
    };
    constexpr Entry kEntries[] = {
        {0, {5, 0, 0}},     {1, {5, 0, 0}},     {2, {5, 0, 0}},     {3, {5, 0, 0}},
        {4, {5, 0, 0}},     {5, {5, 0, 0}},     {8, {2, 2, 0x29}},  {9, {2, 2, 0x35}},
        {10, {2, 2, 0x2B}}, {11, {2, 2, 0x39}}, {12, {2, 1, 0x02}}, {13, {2, 1, 0x01}},
        {16, {2, 2, 0x3A}}, {17, {2, 2, 0x1E}}, {18, {2, 2, 0x14}}, {19, {2, 2, 0x04}},
        {20, {2, 2, 0x1D}}, {21, {2, 1, 0x08}}, {24, {2, 2, 0x3B}}, {25, {2, 2, 0x1F}},
        {26, {2, 2, 0x1A}}, {27, {2, 2, 0x16}}, {28, {2, 2, 0x1B}}, {29, {2, 1, 0x04}},
        {32, {2, 2, 0x3C}}, {33, {2, 2, 0x20}}, {34, {2, 2, 0x08}}, {35, {2, 2, 0x07}},
        {36, {2, 2, 0x06}}, {37, {2, 2, 0x2C}}, {38, {2, 2, 0x46}}, {40, {2, 2, 0x3D}},
        {41, {2, 2, 0x21}}, {42, {2, 2, 0x15}}, {43, {2, 2, 0x09}}, {44, {2, 2, 0x19}},
        {45, {2, 1, 0x40}}, {46, {2, 2, 0x47}}, {48, {2, 2, 0x3E}}, {49, {2, 2, 0x22}},
        {50, {2, 2, 0x17}}, {51, {2, 2, 0x0A}}, {52, {2, 2, 0x05}}, {53, {5, 2, 0x02}},
        {54, {2, 2, 0x2E}}, {56, {2, 2, 0x3F}}, {57, {2, 2, 0x23}}, {58, {2, 2, 0x1C}},
        {59, {2, 2, 0x0B}}, {60, {2, 2, 0x11}}, {61, {2, 2, 0x65}}, {62, {2, 2, 0x48}},
    };
    DefaultKeyMap map{};
    for (const Entry& e : kEntries) map[e.position] = e.code;
    return map;
}

// Built at compile time; BuiltInDefaultKeyMap hands out a reference to it.
constexpr DefaultKeyMap kBuiltInDefaultKeyMap = MakeBuiltInDefaultKeyMap();

constexpr DeviceKeyCode kNothing{0, 0, 0};

// fallback is the default entry at the position. Kinds 0 and 3 keep it, kinds 1 and 6 send all
// zero, and unknown kinds fall back. A macro sends the lookup's result cut to 8 bits, or 0 when no
// lookup is given.
DeviceKeyCode EncodeRecord(const KeyAssignment& r, DeviceKeyCode fallback,
                           const MacroIndexLookup& macroIndex) {
    switch (r.kind) {
    case kAssignDefault:
    case kAssignProgram:
        return fallback;
    case kAssignDisabled:
    case kAssignText:
        return kNothing;
    case kAssignKey:
        // A value above 16 bits becomes kNoKey instead of being cut down.
        return DeviceKeyCodeOfKey(r.value <= 0xFFFF ? KeyCode(r.value) : kNoKey);
    case kAssignMacro:
        return {kDeviceMacro, 0x01, uint8_t(macroIndex ? macroIndex(r.value) : 0)};
    case kAssignStopMacro:
        return {kDeviceMacro, 0x02, 0x00};
    case kAssignMedia:
        // The range check comes before the indexing.
        if (r.value >= MediaFunctionTable.size()) return fallback;
        // The usage is split low byte into d1 and high byte into d2, e.g. 0x00E9 gives d1 0xE9, d2
        // 0x00.
        return {kDeviceConsumer, uint8_t(MediaFunctionTable[r.value].usage),
                uint8_t(MediaFunctionTable[r.value].usage >> 8)};
    case kAssignDeviceFunction:
        // An index the firmware does not know is never sent.
        if (r.value >= kDeviceFunctionCount) return fallback;
        return {kDeviceMacro, 0x05, uint8_t(r.value)};
    default:
        return fallback;
    }
}

// Refines a disabled record by what the keyboard holds at the position.
void DecodeEntry(DeviceKeyCode m, KeyAssignment& r) {
    // The record starts as disabled with value 0, so an entry that no case below matches reads
    // back as disabled.
    r.kind = kAssignDisabled;
    r.value = 0;
    switch (m.type) {
    case kDeviceMacro:
        if (m.d1 == 0x01) {
            r.kind = kAssignMacro;
            // d2 0 gives id 1.
            r.value = m.d2 + 1u; // macro ids are list places plus one
        } else if (m.d1 == 0x02) {
            r.kind = kAssignStopMacro;
        } else if (m.d1 == 0x05) {
            r.kind = kAssignDeviceFunction;
            r.value = m.d2;
        }
        break;
    case kDeviceConsumer: {
        // Rebuilds the usage little-endian, the reverse of the split in EncodeRecord; the first
        // match in the table wins.
        const uint16_t usage = uint16_t(m.d1 | (m.d2 << 8));
        for (size_t i = 0; i < MediaFunctionTable.size(); ++i) {
            if (MediaFunctionTable[i].usage == usage) {
                r.kind = kAssignMedia;
                r.value = uint32_t(i);
                break;
            }
        }
        break;
    }
    case kDeviceMouse:
        if (const KeyCode key = DecodeDeviceKeyCode(m)) {
            r.kind = kAssignKey;
            r.value = key;
        }
        break;
    case kDeviceKeyboard:
        if (m.d1 == 0x01) {
            r.kind = kAssignKey;
            // d2 holds a modifier mask.
            r.value = KeyCodeOfModifierMask(m.d2);
        } else if (m.d1 == 0x02) {
            // A usage with no key code leaves the record disabled.
            if (const KeyCode key = KeyCodeOfUsage({kPageKeyboard, m.d2})) {
                r.kind = kAssignKey;
                r.value = key;
            }
        }
        break;
    default:
        break;
    }
}

} // namespace

const DefaultKeyMap& BuiltInDefaultKeyMap() {
    return kBuiltInDefaultKeyMap;
}

DeviceKeyMap ReadDeviceKeyMap(std::span<const uint8_t, kDeviceKeyMapSize> bytes) {
    DeviceKeyMap map;
    for (size_t p = 0; p < map.size(); ++p)
        map[p] = {bytes[3 * p], bytes[3 * p + 1], bytes[3 * p + 2]};
    return map;
}

void WriteDeviceKeyMap(const DeviceKeyMap& map, std::span<uint8_t, kDeviceKeyMapSize> bytes) {
    for (size_t p = 0; p < map.size(); ++p) {
        bytes[3 * p] = map[p].type;
        bytes[3 * p + 1] = map[p].d1;
        bytes[3 * p + 2] = map[p].d2;
    }
}

DeviceKeyMap EncodeKeyMap(const AssignmentTable& table, const DefaultKeyMap& defaults,
                          const MacroIndexLookup& macroIndex) {
    // Positions skipped below keep their default entry.
    DeviceKeyMap map = defaults;
    for (size_t p = 0; p < map.size(); ++p) {
        // The key of a position comes from its default entry, not from the record.
        const KeyCode key = DecodeDeviceKeyCode(defaults[p]);
        if (key == kNoKey) continue;
        const KeyRow row = KeyRowOfCode(key);
        // KeyRowOfCode gives 512 or more for codes from 0x300 up, e.g. 0x300 gives 512; such codes
        // are skipped.
        if (row >= table.size()) continue;
        map[p] = EncodeRecord(table[row], defaults[p], macroIndex);
    }
    return map;
}

void DecodeKeyMap(const DeviceKeyMap& map, const DefaultKeyMap& defaults, AssignmentTable& table) {
    // Clearing first makes every row whose position still holds the default read back as kind
    // default, with its G code restored.
    ClearTable(table);
    for (size_t p = 0; p < map.size(); ++p) {
        // A record that encodes to the same entry as the default reads back as kind default.
        if (map[p] == defaults[p]) continue;
        const KeyCode key = DecodeDeviceKeyCode(defaults[p]);
        if (key == kNoKey) continue;
        const KeyRow row = KeyRowOfCode(key);
        if (row >= table.size()) continue;
        DecodeEntry(map[p], table[row]);
    }
}

// Returns an empty string for an acceptable record, otherwise only the first problem found. Kind
// is checked first, so kind 9 is reported whatever its value.
std::string RecordProblem(const KeyAssignment& r) {
    const std::string value = std::to_string(r.value);
    if (r.kind >= kAssignmentKindCount)
        return "kind " + std::to_string(r.kind) + " is none of the kinds 0-" +
               std::to_string(kAssignmentKindCount - 1);
    if (r.kind == kAssignKey && r.value > 0xFFFF)
        return "key code " + value + " has more than 16 bits";
    if (r.kind == kAssignMedia && r.value >= MediaFunctionTable.size())
        return "media function " + value + " does not exist (0-" +
               std::to_string(MediaFunctionTable.size() - 1) + ")";
    // The unsigned cast compares the count with the 32-bit value without mixing signs.
    if (r.kind == kAssignDeviceFunction && r.value >= unsigned(kDeviceFunctionCount))
        return "device function " + value + " does not exist (0-" +
               std::to_string(kDeviceFunctionCount - 1) + ")";
    return {};
}

} // namespace t740
