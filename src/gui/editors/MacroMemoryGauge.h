// Beside the macro page's repeat count: how much of the keyboard's macro
// memory the macros take as the page shows them, in red once they no
// longer fit.
#pragma once

#include "core/model/Macro.h"

#include <cstddef>

class QLabel;
class QRect;
class QWidget;

namespace t740 {

class ActionList;

class MacroMemoryGauge {
public:
    // The label goes on `dialog`.
    explicit MacroMemoryGauge(QWidget& dialog);

    // The keyboard's macro memory, in bytes.
    void SetCapacity(size_t bytes) { capacity_ = bytes; }
    // Right of `beside`, up to `right`.
    void Place(const QRect& beside, int right);
    // The macro at `current` (none: -1) counts with the actions on show.
    void Show(const MacroList& macros, int current, const ActionList& actions, int language);

private:
    QLabel* label_;
    size_t capacity_ = 0;
};

} // namespace t740
