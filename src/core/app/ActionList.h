// The actions of the macro being edited, as the macro editor's list shows
// them: rows with their delays, one selected row, and the rules by which an
// action goes in. The delay of a row is the wait after it, so a new row
// takes over the gap before it from the row it follows.
#pragma once

#include "core/model/KeyCode.h"
#include "core/model/Macro.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace t740 {

// The delay recorded between keys while recording delays is off.
inline constexpr uint32_t kPlainRecordedDelay = 50;

struct InsertOptions {
    bool select = false;         // the new row becomes the selection
    bool afterSelection = false; // right after the selected row, else at the end
    bool ownDelay = false;       // keep the action's delay; else the gap rule
    bool recorded = false;       // a recorded action: the record-delays rule applies
    bool recordDelays = false;   // the record-delays option, for recorded actions
};

enum class MoveTarget { Top, Up, Down, Bottom };

// What a delay typed into the list becomes.
struct DelayEdit {
    uint32_t delay = 0;
    bool tooLong = false; // above the limit: the user is told, the limit is kept
};

class ActionList {
public:
    const std::vector<MacroAction>& Rows() const { return rows_; }
    size_t Size() const { return rows_.size(); }
    bool Full() const { return rows_.size() >= kMaxMacroActions; }

    std::optional<size_t> Selection() const { return selection_; }
    // A row past the end selects nothing.
    void Select(std::optional<size_t> row);

    // Puts an action in; its row, or nothing when the list is full. Without
    // its own delay, the row it follows takes the given delay and the new
    // row the gap that row had; a first row gets 0.
    std::optional<size_t> Insert(MacroAction action, const InsertOptions& options);
    // The rows of a macro, with their own delays; nothing selected.
    void Load(std::span<const MacroAction> actions);
    void Clear();

    // Removes the selected row; the next row (or the one before it, at the
    // end) becomes the selection. Its delay goes with it. False when nothing
    // is selected.
    bool DeleteSelected();
    // Moves the selected row with its delay; it stays selected. False when
    // nothing is selected.
    bool MoveSelected(MoveTarget target);

    void SetDelay(size_t row, uint32_t delay);
    void SetKey(size_t row, KeyCode key);
    void SetState(size_t row, uint16_t state);

    // A delay as typed: its first line read as a decimal number (digits up
    // to the first other character), at most the limit, rounded down to
    // 10 ms. Empty text changes nothing.
    static std::optional<DelayEdit> ParseDelay(std::string_view text);

private:
    std::vector<MacroAction> rows_;
    std::optional<size_t> selection_;
};

} // namespace t740
