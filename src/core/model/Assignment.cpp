/*
 * Converts assignment records and whole tables between their structs and little-endian bytes,
 * field by field through the le helpers. A table is 512 records laid end to end, 16 bytes each, in
 * row order.
 */
#include "core/model/Assignment.h"

#include "core/model/ByteOrder.h"

namespace t740 {

// The slot rows get their G codes back, e.g. row 257 gets 0x0302; every other row is all zero.
void ClearTable(AssignmentTable& table) {
    for (size_t row = 0; row < table.size(); ++row) table[row] = {0, GCodeOfRow(KeyRow(row))};
}

KeyAssignment ReadKeyAssignment(std::span<const uint8_t, kKeyAssignmentSize> b) {
    const uint8_t* p = b.data();
    // Record layout: kind at byte 0, extra at 2, value at 4, the two reserved words at 8 and 12.
    return {le::U16(p), le::U16(p + 2), le::U32(p + 4), le::U32(p + 8), le::U32(p + 12)};
}

void WriteKeyAssignment(const KeyAssignment& r, std::span<uint8_t, kKeyAssignmentSize> b) {
    uint8_t* p = b.data();
    le::Put16(p, r.kind);
    le::Put16(p + 2, r.extra);
    le::Put32(p + 4, r.value);
    le::Put32(p + 8, r.reserved1);
    le::Put32(p + 12, r.reserved2);
}

void ReadAssignmentTable(std::span<const uint8_t, kAssignmentTableSize> bytes,
                         AssignmentTable& table) {
    // Row r starts at byte r * 16, so row 256 starts at byte 4096.
    for (size_t row = 0; row < table.size(); ++row)
        table[row] =
            ReadKeyAssignment(bytes.subspan(row * kKeyAssignmentSize).first<kKeyAssignmentSize>());
}

void WriteAssignmentTable(const AssignmentTable& table,
                          std::span<uint8_t, kAssignmentTableSize> bytes) {
    for (size_t row = 0; row < table.size(); ++row)
        WriteKeyAssignment(table[row],
                           bytes.subspan(row * kKeyAssignmentSize).first<kKeyAssignmentSize>());
}

} // namespace t740
