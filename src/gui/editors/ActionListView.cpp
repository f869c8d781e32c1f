/*
 * Shows and edits a macro's action list as a three-column table of key, action and delay.
 * ActionListModel reads the rows straight from the ActionList and is told by the view when they
 * change. ActionDelegate supplies a key or action combo box or a digits-only line edit, and hands
 * the user's choice to the view's OnKeyChosen, OnStateChosen or OnDelayEdited, which write it into
 * the list, refresh the row and emit modified. Selection goes both ways: the view's current row is
 * passed to ActionList::Select, and Refresh and ShowSelection copy the list's selection back with
 * feedback suppressed.
 */
#include "gui/editors/ActionListView.h"

#include "core/model/KeyNames.h"
#include "core/model/KeyTable.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/editors/EditorLook.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPalette>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace t740 {

namespace {

// The key column's list: positions 0-105 of the selectable keys.
constexpr int kListedKeys = 106;
// Visible rows of the open key list; the action list shows at most 6.
constexpr int kKeyListRows = 20;
constexpr int kActionListRows = 6;

} // namespace

ActionListModel::ActionListModel(ActionList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {}

void ActionListModel::SetLanguage(int language) {
    // Only the key column's names depend on the language, so only column 0 is redrawn; arrows and
    // delays stay.
    language_ = language;
    headers_[kKeyColumn] = EditorText(TextKey("MACRO_KEYS_TISHI"), language);
    headers_[kActionColumn] = EditorText(TextKey("MACRO_ACTION_TISHI"), language);
    headers_[kDelayColumn] = EditorText(TextKey("MACRO_DELAY_MS"), language);
    emit headerDataChanged(Qt::Horizontal, 0, 2);
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

int ActionListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no index has children.
    return parent.isValid() ? 0 : int(list_.Size());
}

int ActionListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QString ActionListModel::ArrowText(uint16_t state) {
    // Any state other than release shows the down arrow; the release arrow is indented by two
    // spaces.
    return state == kKeyRelease ? QStringLiteral("  \u2191") : QStringLiteral("\u2193");
}

QVariant ActionListModel::data(const QModelIndex& index, int role) const {
    // Rows are read from the list at each call, so an index past its end gives no data.
    if (!index.isValid() || size_t(index.row()) >= list_.Size()) return {};
    const MacroAction& a = list_.Rows()[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case kKeyColumn:
            return QString::fromStdU16String(KeyName(LanguageTexts(language_), a.key));
        case kActionColumn:
            return ArrowText(a.state);
        default:
            return QString::number(a.delay);
        }
    case Qt::EditRole:
        switch (index.column()) {
        case kKeyColumn:
            // The edit value of the key column is its place in the key list, used as the combo
            // index; the action column gives the state the same way.
            return int(ListIndexOfKeyCode(a.key));
        case kActionColumn:
            return int(a.state);
        default:
            return QString::number(a.delay);
        }
    case Qt::ForegroundRole:
        // Key and action in the grey of text that is not typed.
        if (index.column() != kDelayColumn)
            return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
        return {};
    default:
        return {};
    }
}

QVariant ActionListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 3)
        return headers_[section];
    // Everything other than the three horizontal titles is left to the base model.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ActionListModel::flags(const QModelIndex& index) const {
    // Every cell is editable; the delegate decides which editor each column gets.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

// An empty reset makes views read everything again after the list changed elsewhere.
void ActionListModel::Reload() {
    beginResetModel();
    endResetModel();
}

void ActionListModel::RowInserted(int row) {
    beginInsertRows({}, row, row);
    endInsertRows();
    // The row before took over the gap.
    if (row > 0) RowsChanged(row - 1, row - 1);
}

void ActionListModel::RowsChanged(int first, int last) {
    // Redraws all three columns of rows first to last.
    emit dataChanged(index(first, 0), index(last, 2));
}

// ---------------------------------------------------------------- editing

class ActionDelegate : public QStyledItemDelegate {
public:
    explicit ActionDelegate(ActionListView& view) : QStyledItemDelegate(&view), view_(view) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const int language = view_.Model().Language();
        switch (index.column()) {
        case ActionListModel::kDelayColumn: {
            // Tells the owner before the delay editor opens.
            emit view_.delayEditStarting();
            auto* edit = new QLineEdit(parent);
            // Digits only; the empty text is accepted here and left to ParseDelay.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
            return edit;
        }
        case ActionListModel::kKeyColumn:
        case ActionListModel::kActionColumn: {
            auto* combo = new QComboBox(parent);
            combo->setFont(option.font);
            if (index.column() == ActionListModel::kKeyColumn) {
                const LanguageTexts texts(language);
                for (int i = 0; i < kListedKeys; ++i)
                    combo->addItem(QString::fromStdU16String(ListIndexName(texts, int16_t(i))));
                combo->setMaxVisibleItems(kKeyListRows);
            } else {
                combo->addItem(ActionListModel::ArrowText(kKeyPress));
                combo->addItem(ActionListModel::ArrowText(kKeyRelease));
                combo->setMaxVisibleItems(kActionListRows);
            }
            // A choice ends the edit at once; closing the list without one
            // leaves the row as it was.
            QObject::connect(combo, &QComboBox::activated, combo, [this, combo] {
                // createEditor is const, while emitting the delegate's signals needs a non-const
                // object.
                auto* self = const_cast<ActionDelegate*>(this);
                emit self->commitData(combo);
                emit self->closeEditor(combo);
            });
            // Deferred to the event loop, so the list opens once the editor is in place over the
            // cell.
            QTimer::singleShot(0, combo, [combo] { combo->showPopup(); });
            return combo;
        }
        default:
            return nullptr;
        }
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            combo->setCurrentIndex(index.data(Qt::EditRole).toInt());
            // The starting index is kept, so picking the same entry again changes nothing.
            combo->setProperty("initial", combo->currentIndex());
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(index.data(Qt::EditRole).toString());
            edit->selectAll();
        }
    }

    // The model is not written directly: every change goes through the view, which updates the
    // list and emits modified.
    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const int chosen = combo->currentIndex();
            // No choice, or the one the cell already had, leaves the row and the modified signal
            // untouched.
            if (chosen < 0 || chosen == combo->property("initial").toInt()) return;
            if (index.column() == ActionListModel::kKeyColumn)
                view_.OnKeyChosen(index.row(), chosen);
            else
                view_.OnStateChosen(index.row(), chosen);
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            // The text always goes to the view; an invalid or unchanged text is sorted out there.
            view_.OnDelayEdited(index.row(), edit->text());
        }
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        // The editor covers exactly the cell.
        editor->setGeometry(option.rect);
    }

private:
    ActionListView& view_;
};

ActionListView::ActionListView(ActionList& list, QWidget* parent)
    : QTableView(parent), list_(list), model_(new ActionListModel(list, this)) {
    setModel(model_);
    setItemDelegate(new ActionDelegate(*this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    // Rows are the font's height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    // Headers do not react to clicks, so the order of rows never changes from the view.
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // A model reset clears the current index; without this guard that would clear the
                // list's selection.
                if (refreshing_) return;
                list_.Select(current.isValid() ? std::optional<size_t>(size_t(current.row()))
                                               : std::nullopt);
            });
}

void ActionListView::Refresh() {
    refreshing_ = true;
    model_->Reload();
    // The reset has lost the selection, so ShowSelection puts the list's back.
    refreshing_ = false;
    ShowSelection();
}

void ActionListView::ShowSelection() {
    const auto row = list_.Selection();
    // Blocked so that setting the current row here does not come back into ActionList::Select.
    QSignalBlocker block(selectionModel());
    if (!row) {
        selectionModel()->clearSelection();
        // With no selection the current index is cleared too, so no stale row stays current.
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex at = model_->index(int(*row), 0);
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                              QItemSelectionModel::Rows);
    scrollTo(at);
}

void ActionListView::EndEdit() {
    // Nothing is open when the view is not editing.
    if (state() != EditingState) return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    } else if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        commitData(focused);
        closeEditor(focused, QAbstractItemDelegate::NoHint);
    }
}

void ActionListView::OnDelayEdited(int row, const QString& text) {
    const auto edit = ActionList::ParseDelay(text.toStdString());
    // Text that does not parse leaves the delay as it was and sends no signal.
    if (!edit) return;
    // The owner is warned when the delay was too long, and the parsed delay is still stored.
    if (edit->tooLong) emit delayTooLong();
    list_.SetDelay(size_t(row), edit->delay);
    model_->RowsChanged(row, row);
    emit modified();
}

void ActionListView::OnKeyChosen(int row, int listIndex) {
    // Indexes past the listed keys are ignored.
    if (listIndex >= kListedKeys) return;
    const KeyCode key = KeyCodeOfListIndex(int16_t(listIndex));
    if (key == 0) return; // the empty line
    list_.SetKey(size_t(row), key);
    model_->RowsChanged(row, row);
    emit modified();
}

void ActionListView::OnStateChosen(int row, int state) {
    // States above release are ignored; negative ones never arrive, since setModelData drops them.
    if (state > kKeyRelease) return;
    list_.SetState(size_t(row), uint16_t(state));
    model_->RowsChanged(row, row);
    emit modified();
}

} // namespace t740
