// A macro's actions as one line of text: "A down 120, A up 0, Space down 50,
// Space up 0": a key name, down or up, and the delay in milliseconds after
// the action (0 when left out). The command line reads and prints it, and the
// macro editor copies and pastes it.
#pragma once

#include "core/model/KeyCode.h"
#include "core/model/Macro.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace t740 {

// The editor's limit on one delay.
inline constexpr uint32_t kMaxMacroDelay = 40000;
// The keyboard keeps a delay in steps of this many ms.
inline constexpr uint32_t kMacroDelayStep = 10;

// A key of the key table by its built-in name ("A", "Num 7", "Right Shift",
// "Left Button"), the arrows also as Up, Down, Left and Right, or a code
// written "0x1e". The first row with the name wins; case does not matter,
// nor do blanks where that leaves one key ("numlock", "CapsLock").
std::optional<KeyCode> FindKey(std::string_view name);
// "; did you mean 'Caps Lock'?" for a name FindKey does not know, or nothing.
std::string NearestKeyNames(std::string_view name);
// The built-in name of a key, or its code as "0x1e" when it has none.
std::string KeyLabel(KeyCode key);

struct MacroTextError {
    std::string reason;
    bool delayTooLong = false; // the system has a text for this one
};

// A delay as typed and as kept.
struct RoundedDelay {
    uint64_t typed;
    uint32_t kept;
};

// Delays are rounded down to a multiple of 10 ms, as the macro editor does
// (the keyboard counts in 10 ms steps); each one that changed goes to
// *rounded. Empty with the reason in *error.
std::optional<std::vector<MacroAction>>
ParseMacroActions(std::string_view text, MacroTextError* error,
                  std::vector<RoundedDelay>* rounded = nullptr);
std::string FormatMacroActions(std::span<const MacroAction> actions);

} // namespace t740
