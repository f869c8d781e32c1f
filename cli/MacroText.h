// A macro's actions as one line of text: "A down 120, A up 0, Space down 50,
// Space up 0": a key name, down or up, and the delay in milliseconds after
// the action (0 when left out). The same text `macro show` prints.
#pragma once

#include "core/model/Macro.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace t740::cli {

// The editor's limit on one delay.
inline constexpr uint32_t kMaxMacroDelay = 40000;

struct MacroTextError {
    std::string reason;
    bool delayTooLong = false; // the system has a text for this one
};

// Delays are rounded down to a multiple of 10 ms, as the macro editor does
// (the keyboard counts in 10 ms steps). Empty with the reason in *error.
std::optional<std::vector<MacroAction>> ParseMacroActions(std::string_view text,
                                                          MacroTextError* error);
std::string FormatMacroActions(std::span<const MacroAction> actions);

} // namespace t740::cli
