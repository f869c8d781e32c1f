/*
 * Keeps the rows of the macro being edited and a selection that always points inside them or is
 * empty. Insert enforces the limit on the number of actions, rounds recorded delays, clamps states
 * to press or release, and moves gaps so each delay stays the wait after its own row. Deletes and
 * moves shift the selection so the same row, or the nearest one left, stays selected. ParseDelay
 * turns typed text into a delay without touching the list.
 */
#include "core/app/ActionList.h"

#include "core/model/MacroText.h"

#include <algorithm>
#include <cctype>

namespace t740 {

void ActionList::Select(std::optional<size_t> row) {
    selection_ = row && *row < rows_.size() ? row : std::nullopt;
}

std::optional<size_t> ActionList::Insert(MacroAction action, const InsertOptions& options) {
    if (Full()) return std::nullopt;
    if (options.recorded && !options.recordDelays) action.delay = kPlainRecordedDelay;
    // A recorded gap shows as the keyboard keeps it: in its steps, up to its most.
    if (options.recorded)
        action.delay = std::min(action.delay, kMaxMacroDelay) / kMacroDelayStep * kMacroDelayStep;
    // Any state above release is stored as a press, so rows only ever hold press or release.
    if (action.state > kKeyRelease) action.state = kKeyPress;
    const size_t at = options.afterSelection && selection_ ? *selection_ + 1 : rows_.size();
    if (!options.ownDelay) {
        if (at == 0) {
            action.delay = 0;
        } else {
            // Example: rows with delays [100, 30] and a new action with delay 70 added at the end
            // give [100, 70, 30]. The row before the new one takes 70, and the new row inherits
            // the 30.
            std::swap(action.delay, rows_[at - 1].delay);
        }
    }
    rows_.insert(rows_.begin() + ptrdiff_t(at), action);
    // Inserting at or before the selected row shifts that row down, so the index moves with it.
    if (selection_ && *selection_ >= at) ++*selection_;
    if (options.select) selection_ = at;
    return at;
}

void ActionList::Load(std::span<const MacroAction> actions) {
    rows_.assign(actions.begin(),
                 actions.begin() + ptrdiff_t(std::min(actions.size(), kMaxMacroActions)));
    for (MacroAction& a : rows_)
        if (a.state > kKeyRelease) a.state = kKeyPress;
    selection_.reset();
}

void ActionList::Clear() {
    rows_.clear();
    selection_.reset();
}

bool ActionList::DeleteSelected() {
    if (!selection_) return false;
    const size_t row = *selection_;
    rows_.erase(rows_.begin() + ptrdiff_t(row));
    if (rows_.empty())
        selection_.reset();
    else
        selection_ = std::min(row, rows_.size() - 1);
    return true;
}

bool ActionList::MoveSelected(MoveTarget target) {
    if (!selection_) return false;
    const size_t from = *selection_;
    // A selection exists only while rows_ is non-empty, so this cannot wrap.
    const size_t last = rows_.size() - 1;
    size_t to = from;
    switch (target) {
    case MoveTarget::Top:
        to = 0;
        break;
    case MoveTarget::Up:
        to = from == 0 ? 0 : from - 1;
        break;
    case MoveTarget::Down:
        to = std::min(from + 1, last);
        break;
    case MoveTarget::Bottom:
        to = last;
        break;
    }
    // The row is copied before it is erased. Inserting at the post-erase index `to` puts it at
    // final index `to`. For example, from 1 to Bottom in 4 rows: after the erase 3 rows remain,
    // and the insert at 3 puts it last.
    const MacroAction moved = rows_[from];
    rows_.erase(rows_.begin() + ptrdiff_t(from));
    rows_.insert(rows_.begin() + ptrdiff_t(to), moved);
    selection_ = to;
    return true;
}

void ActionList::SetDelay(size_t row, uint32_t delay) {
    if (row < rows_.size()) rows_[row].delay = delay;
}

void ActionList::SetKey(size_t row, KeyCode key) {
    if (row < rows_.size()) rows_[row].key = key;
}

void ActionList::SetState(size_t row, uint16_t state) {
    if (row < rows_.size() && state <= kKeyRelease) rows_[row].state = state;
}

std::optional<DelayEdit> ActionList::ParseDelay(std::string_view text) {
    // Only the first line counts. Text that starts with a non-digit still yields a delay of 0, not
    // nothing.
    text = text.substr(0, std::min(text.find('\n'), text.find('\r')));
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        // The value is capped at the limit + 1, so a long run of digits cannot overflow and is
        // still reported as too long.
        value = std::min<uint64_t>(value * 10 + uint64_t(c - '0'), uint64_t(kMaxMacroDelay) + 1);
    }
    DelayEdit edit;
    edit.tooLong = value > kMaxMacroDelay;
    edit.delay =
        uint32_t(std::min<uint64_t>(value, kMaxMacroDelay)) / kMacroDelayStep * kMacroDelayStep;
    return edit;
}

} // namespace t740
