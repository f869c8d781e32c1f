// A macro as the model and the profile files keep it: a name, how often the
// keyboard plays it per press, and up to 2000 key and mouse actions.
#pragma once

#include "core/model/KeyCode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace t740 {

inline constexpr size_t kMacroRecordSize = 16512;
inline constexpr size_t kMacroActionSize = 8;
inline constexpr size_t kMacroNameUnits = 250; // with the terminator
inline constexpr size_t kMaxMacroNameLength = kMacroNameUnits - 1;
inline constexpr size_t kMaxMacroActions = 2000;
inline constexpr size_t kMaxMacros = 100;

enum MacroKeyState : uint16_t { kKeyPress = 0, kKeyRelease = 1 };

// Kept as found in profile files; never sent to the keyboard.
enum PlayMode : uint16_t { kPlayOnce = 0, kPlayRepeat = 1, kPlayUntilKeyDownAgain = 2 };

struct MacroAction {
    uint32_t delay = 0; // milliseconds
    KeyCode key = 0;
    uint16_t state = kKeyPress;
    friend bool operator==(const MacroAction&, const MacroAction&) = default;
};

struct MacroRecord {
    std::array<char16_t, kMacroNameUnits> name{}; // terminated
    uint8_t cycles = 1;
    uint8_t reserved = 0;
    uint16_t isNew = 0; // made in the assignment editor and not yet stored
    uint16_t playMode = kPlayOnce;
    uint16_t id = 0;          // 1-100; kind 4 assignments refer to it
    uint16_t actionCount = 0; // 0-2000
    uint16_t reserved2 = 0;
    std::array<MacroAction, kMaxMacroActions> actions{}; // past the count: meaningless
    friend bool operator==(const MacroRecord&, const MacroRecord&) = default;
};

// In the order of the keyboard's macro area; at most kMaxMacros.
using MacroList = std::vector<MacroRecord>;

// Characters before the terminator, at most 249.
size_t MacroNameLength(const MacroRecord& macro);
std::u16string MacroName(const MacroRecord& macro);
// Cut to 249 characters (and at an embedded terminator).
void SetMacroName(MacroRecord& macro, std::u16string_view name);
// The actions that count: the action count, never more than 2000.
std::span<const MacroAction> MacroActions(const MacroRecord& macro);

MacroRecord ReadMacroRecord(std::span<const uint8_t, kMacroRecordSize> bytes);
void WriteMacroRecord(const MacroRecord& macro, std::span<uint8_t, kMacroRecordSize> bytes);

} // namespace t740
