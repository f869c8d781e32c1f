// What the user made of a key in one profile: one 16-byte record per key
// row, 512 to a table. Rows 256-273 are the G-key slots.
#pragma once

#include "core/model/KeyCode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace t740 {

enum AssignmentKind : uint16_t {
    kAssignDefault = 0,        // the key keeps its own function
    kAssignDisabled = 1,       // the key does nothing
    kAssignKey = 2,            // value: another key or a mouse function
    kAssignProgram = 3,        // value: offset of the path in a profile file's strings
    kAssignMacro = 4,          // value: macro id; extra: the cycles entered with it
    kAssignStopMacro = 5,      // stop the macro that is playing
    kAssignText = 6,           // value: as kind 3, for a text block
    kAssignMedia = 7,          // value: index into MediaFunctionTable
    kAssignDeviceFunction = 8, // value: index into DeviceFunctionTable
};
inline constexpr uint16_t kAssignmentKindCount = 9;

struct KeyAssignment {
    uint16_t kind = kAssignDefault;
    uint16_t extra = 0; // slot rows: the slot's G code; kind 4: cycles
    uint32_t value = 0;
    uint32_t reserved1 = 0; // kept as found, so files round-trip
    uint32_t reserved2 = 0;
    friend bool operator==(const KeyAssignment&, const KeyAssignment&) = default;
};
inline constexpr size_t kKeyAssignmentSize = 16;

using AssignmentTable = std::array<KeyAssignment, kAssignmentRows>;
inline constexpr size_t kAssignmentTableSize = kAssignmentRows * kKeyAssignmentSize;
static_assert(kAssignmentTableSize == 8192);

// G code carried in the extra field of a slot row: 0x0301-0x0309 for layer
// A, 0x1301-0x1309 for layer B; 0 for every other row. It plays no part in
// what the keyboard receives.
constexpr uint16_t GCodeOfRow(KeyRow row) {
    if (row >= kFirstSlotRow && row < kFirstLayerBSlotRow)
        return uint16_t(0x0301 + (row - kFirstSlotRow));
    if (row >= kFirstLayerBSlotRow && row < kFirstLayerBSlotRow + kSlotsPerLayer)
        return uint16_t(0x1301 + (row - kFirstLayerBSlotRow));
    return 0;
}

// All records zero except the slot rows' G codes.
void ClearTable(AssignmentTable& table);

KeyAssignment ReadKeyAssignment(std::span<const uint8_t, kKeyAssignmentSize> bytes);
void WriteKeyAssignment(const KeyAssignment& record, std::span<uint8_t, kKeyAssignmentSize> bytes);
void ReadAssignmentTable(std::span<const uint8_t, kAssignmentTableSize> bytes,
                         AssignmentTable& table);
void WriteAssignmentTable(const AssignmentTable& table,
                          std::span<uint8_t, kAssignmentTableSize> bytes);

} // namespace t740
