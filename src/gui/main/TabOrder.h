// Tab's way round the main window: the profiles, the keyboard, the commands
// under it, the lighting, and the window's own buttons last, whatever order
// the widgets were made in.
#pragma once

#include <vector>

class QWidget;

namespace t740 {

class CommandButtons;

class TabOrder {
public:
    void Set(const CommandButtons& buttons, const std::vector<QWidget*>& keys,
             const std::vector<QWidget*>& lighting);
    // Moves the focus on from `current`; with nothing focused yet Tab starts
    // at the first control, Shift+Tab at the last. False when the order
    // has nowhere to go.
    bool Move(QWidget* current, bool next) const;

private:
    std::vector<QWidget*> order_;
};

} // namespace t740
