/*
 * Shows how much of the macro area the macros would use, against capacity_, in a label to the
 * right of a given rectangle. Show counts a copy of the macro list in which the current macro's
 * actions are replaced by the rows being edited, so unapplied edits are counted. The text takes a
 * warning colour when use exceeds capacity_.
 */
#include "gui/editors/MacroMemoryGauge.h"

#include "core/app/ActionList.h"
#include "core/model/MacroArea.h"
#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/editors/EditorLook.h"

#include <QLabel>
#include <algorithm>
#include <string>

namespace t740 {

MacroMemoryGauge::MacroMemoryGauge(QWidget& dialog) : label_(new QLabel(&dialog)) {
    label_->setObjectName(QStringLiteral("macroMemory"));
    label_->setFont(EditorFont(9));
}

void MacroMemoryGauge::Place(const QRect& beside, int right) {
    // Example: a rectangle whose right() is 199 with right at 400 gives x 215 and width 185. The
    // width never goes below 0.
    label_->setGeometry(beside.right() + 16, beside.top(), std::max(0, right - beside.right() - 16),
                        beside.height());
}

void MacroMemoryGauge::Show(const MacroList& shown, int current, const ActionList& actions,
                            int language) {
    MacroList macros = shown;
    // An index out of range counts the shown list unchanged.
    if (current >= 0 && current < int(macros.size())) {
        MacroRecord& m = macros[size_t(current)];
        const auto& rows = actions.Rows();
        m.actionCount = uint16_t(rows.size());
        // actionCount takes the row count, and the rows overwrite the start of the actions array.
        std::copy(rows.begin(), rows.end(), m.actions.begin());
    }
    const size_t used = MacroAreaSizes(macros).withoutNames;
    const std::string amount = std::to_string(used) + " / " + std::to_string(capacity_);
    label_->setText(QString::fromStdString(
        FormatText(LookupText(TextKey("MACRO_MEMORY_USE"), language), amount)));
    label_->setStyleSheet(used > capacity_ ? QStringLiteral("color: #ff5a4a;")
                                           : QStringLiteral("color: #9aa0a8;"));
}

} // namespace t740
