// The macro page's action list: the rows of an ActionList in three columns
// (key, press or release, delay), edited in place: the delay as digits, the
// key and the action from drop-down lists.
#pragma once

#include "core/app/ActionList.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

namespace t740 {

class ActionListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kKeyColumn, kActionColumn, kDelayColumn };

    explicit ActionListModel(ActionList& list, QObject* parent = nullptr);

    // The texts of this language (key names and column headers).
    void SetLanguage(int index);
    int Language() const { return language_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The list changed under the model.
    void Reload();
    void RowInserted(int row);
    void RowsChanged(int first, int last);

    static QString ArrowText(uint16_t state);

private:
    ActionList& list_;
    int language_ = 0;
    QString headers_[3];
};

class ActionListView : public QTableView {
    Q_OBJECT
public:
    ActionListView(ActionList& list, QWidget* parent = nullptr);

    ActionListModel& Model() { return *model_; }
    ActionList& List() { return list_; }

    // Shows the list again after it changed, its selection included.
    void Refresh();
    // The list's selection shows the core list's.
    void ShowSelection();
    // Ends an edit under way, keeping what was typed.
    void EndEdit();

signals:
    // An edit of a delay is about to start: recording stops first.
    void delayEditStarting();
    // A typed delay was above the limit and became the limit.
    void delayTooLong();
    void modified();

private:
    friend class ActionDelegate;
    void OnDelayEdited(int row, const QString& text);
    void OnKeyChosen(int row, int listIndex);
    void OnStateChosen(int row, int state);

    ActionList& list_;
    ActionListModel* model_;
    bool refreshing_ = false; // a reset of the view is no choice of the user's
};

} // namespace t740
