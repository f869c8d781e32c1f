// The keyboard as one SDK controller: its keys as a matrix zone laid out
// as on the keyboard, its firmware effects as modes with their real
// ranges, and the per-key colouring as the mode a client's "custom mode"
// selects. Also the way back: what a client's mode means for the
// keyboard's lighting block.
#pragma once

#include "core/lighting/Lighting.h"
#include "core/sdk/SdkController.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace t740::sdk {

// The name clients give the per-key mode; their "custom mode" finds it.
inline constexpr const char* kDirectModeName = "Direct";

struct KeyboardIdentity {
    std::string name, vendor, description, serial, location;
    uint16_t firmwareVersion = 0;
};

// The keyboard's light position of each LED, in zone order (row by row
// as the keys sit).
const std::vector<int>& LedPositions();
int LedCount();
// The LED of a light position, -1 when none has it.
int LedOfPosition(int position);

// The modes in the keyboard's mode list order; the current mode carries
// the state's values.
std::vector<Mode> KeyboardModes(const LightingState& state);
Controller KeyboardController(const KeyboardIdentity& identity, const LightingState& state,
                              std::span<const Color> ledColors);

// The firmware mode behind a mode index of KeyboardModes, 0 when out of range.
LightingMode ModeOfIndex(const LightingState& state, int32_t index);
// The index of the per-key mode, -1 when the keyboard has none.
int32_t DirectModeIndex(const LightingState& state);

// The lighting block fields that give the keyboard what `mode` says,
// values kept to the effect's ranges; nothing for an index out of range.
std::optional<std::vector<BlockField>> ModeWrite(const LightingState& state, int32_t index,
                                                 const Mode& mode);

// "Profile 1" to "Profile 3", and back to 0-2 (-1 for another name).
std::vector<std::string> ProfileNames();
int ProfileOfName(const std::string& name);

} // namespace t740::sdk
