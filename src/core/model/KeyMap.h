// The keyboard's key map of one profile (140 device key codes by key
// position) and its translation to and from an assignment table. Which key
// sits at a position comes from the default matrix: position p belongs to
// the key its default entry decodes to.
#pragma once

#include "core/model/Assignment.h"
#include "core/model/KeyButtons.h"
#include "core/model/KeyCode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace t740 {

using DeviceKeyMap = std::array<DeviceKeyCode, kKeyPositionCount>;
// What each position does by default; read from the keyboard on every
// connection, the built-in matrix until then.
using DefaultKeyMap = DeviceKeyMap;
inline constexpr size_t kDeviceKeyMapSize = kKeyPositionCount * 3;

const DefaultKeyMap& BuiltInDefaultKeyMap();

DeviceKeyMap ReadDeviceKeyMap(std::span<const uint8_t, kDeviceKeyMapSize> bytes);
void WriteDeviceKeyMap(const DeviceKeyMap& map, std::span<uint8_t, kDeviceKeyMapSize> bytes);

// The 0-based place in the macro list of the macro with an id (0 when none
// has it), as the keyboard numbers its macros.
using MacroIndexLookup = std::function<int(uint32_t macroId)>;

// The key map the keyboard receives for one profile's table. Records the
// keyboard cannot carry out (programs, unknown kinds, out-of-range media or
// device function indexes) give the position's default entry; text blocks
// disable the key.
DeviceKeyMap EncodeKeyMap(const AssignmentTable& table, const DefaultKeyMap& defaults,
                          const MacroIndexLookup& macroIndex);

// Why the keyboard cannot carry out a record as it stands ("kind 253 is none
// of the kinds 0-8"); empty when it can. Such records encode as the
// position's default entry.
std::string RecordProblem(const KeyAssignment& record);

// The table of one profile from the keyboard's key map: cleared first, then
// every position that differs from its default entry sets its key's record.
void DecodeKeyMap(const DeviceKeyMap& map, const DefaultKeyMap& defaults, AssignmentTable& table);

} // namespace t740
