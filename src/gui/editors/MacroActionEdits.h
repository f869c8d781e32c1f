// The edits of the current macro's action list from the macro page's
// buttons: delete the selected rows, clear the list (after a question),
// move the selection, and Copy and Paste of the actions as text.
#pragma once

#include "core/app/ActionList.h"

#include <QString>
#include <functional>
#include <string>

namespace t740 {

class ActionListView;

class MacroActionEdits {
public:
    struct Hooks {
        std::function<bool(const QString&)> ask;
        std::function<void(const std::string&)> tell;
        std::function<void()> modified;
    };
    MacroActionEdits(ActionList& actions, ActionListView& view, Hooks hooks)
        : actions_(actions), view_(view), hooks_(std::move(hooks)) {}

    void SetLanguage(int language) { language_ = language; }
    void DeleteSelected();
    void Clear();
    void Move(MoveTarget target);
    void Copy() const;
    // After the selected row, or at the end, with the delays of the text.
    void Paste();

private:
    ActionList& actions_;
    ActionListView& view_;
    Hooks hooks_;
    int language_ = 0;
};

} // namespace t740
