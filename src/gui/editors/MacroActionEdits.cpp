/*
 * Applies the macro page's edit buttons to the shared ActionList and its ActionListView. Each edit
 * ends any in-place edit in the view, changes the list, refreshes the view and reports through the
 * modified hook. Questions and error texts go out through the ask and tell hooks in the set
 * language.
 */
#include "gui/editors/MacroActionEdits.h"

#include "core/model/MacroText.h"
#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/editors/ActionListView.h"
#include "gui/editors/EditorLook.h"

#include <QClipboard>
#include <QGuiApplication>

namespace t740 {

void MacroActionEdits::DeleteSelected() {
    view_.EndEdit();
    // When the list deletes nothing, the view is not refreshed and no change is reported.
    if (!actions_.DeleteSelected()) return;
    view_.Refresh();
    hooks_.modified();
}

void MacroActionEdits::Clear() {
    // An empty list asks nothing.
    if (actions_.Size() == 0) return;
    if (!hooks_.ask(EditorText(TextKey("MACRO_ACTION_CLEAR_CONFIRM"), language_))) return;
    actions_.Clear();
    view_.Refresh();
    hooks_.modified();
}

void MacroActionEdits::Move(MoveTarget target) {
    view_.EndEdit();
    if (actions_.MoveSelected(target)) view_.Refresh();
    view_.setFocus();
    // The change is reported even when MoveSelected moved nothing.
    hooks_.modified();
}

void MacroActionEdits::Copy() const {
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(FormatMacroActions(actions_.Rows())));
}

void MacroActionEdits::Paste() {
    view_.EndEdit();
    MacroTextError error;
    const auto pasted =
        ParseMacroActions(QGuiApplication::clipboard()->text().toStdString(), &error);
    // The paste is all or nothing. If the current rows plus the pasted ones exceed
    // kMaxMacroActions, nothing is inserted and the limit is told.
    if (pasted && actions_.Size() + pasted->size() > kMaxMacroActions)
        error.reason = "a macro holds at most " + std::to_string(kMaxMacroActions) + " actions";
    if (!pasted || !error.reason.empty()) {
        hooks_.tell(FormatText(LookupText(TextKey("MACRO_PASTE_ERROR"), language_), error.reason));
        return;
    }
    InsertOptions options;
    // Each parsed action is inserted in turn with afterSelection, select and ownDelay all set.
    options.afterSelection = options.select = options.ownDelay = true;
    for (const MacroAction& a : *pasted) actions_.Insert(a, options);
    view_.Refresh();
    hooks_.modified();
}

} // namespace t740
