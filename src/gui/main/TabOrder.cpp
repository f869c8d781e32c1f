/*
 * Builds one flat list of focus targets and steps through it with NextInOrder, so Tab follows this
 * list and not the order the widgets were created in.
 */
#include "gui/main/TabOrder.h"

#include "gui/main/CommandButtons.h"
#include "gui/skin/Accessible.h"
#include "gui/skin/ImageButton.h"

#include <QWidget>

namespace t740 {

void TabOrder::Set(const CommandButtons& b, const std::vector<QWidget*>& keys,
                   const std::vector<QWidget*>& lighting) {
    order_.assign(b.profiles.begin(), b.profiles.end());
    order_.insert(order_.end(), keys.begin(), keys.end());
    for (QWidget* w : {b.macro, b.profileManager, b.defaults, b.apply, b.ok, b.cancel})
        order_.push_back(w);
    order_.insert(order_.end(), lighting.begin(), lighting.end());
    order_.insert(order_.end(), b.reportRates.begin(), b.reportRates.end());
    for (QWidget* w : {b.link, b.help, b.menu, b.minimize, b.close}) order_.push_back(w);
}

bool TabOrder::Move(QWidget* current, bool next) const {
    QWidget* to = current ? NextInOrder(order_, current, next) : nullptr;
    // With nothing focused, stepping from the opposite end lets one step land on the first control
    // for Tab and on the last one for Shift+Tab.
    if (!current && !order_.empty())
        to = NextInOrder(order_, next ? order_.back() : order_.front(), next);
    // When NextInOrder finds no target the focus stays where it is and the caller learns it
    // through false.
    if (!to) return false;
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace t740
