// The "Per-application profiles" window: the rules in the order they are
// tried, with add, edit, remove and move, a helper that takes a rule from a
// window open on the desktop (where the desktop tells), the choice when no
// rule matches, and what automatic switching is doing. Every change is
// written to the rules file at once, as t740ctl writes it, and a change
// made elsewhere shows at once.
#pragma once

#include "core/rules/Rules.h"

#include <QDialog>
#include <string_view>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace t740 {

class AutoSwitcher;
struct FrontWindow;

class RulesWindow : public QDialog {
    Q_OBJECT
public:
    RulesWindow(AutoSwitcher& switcher, QWidget* parent = nullptr);

    void OnLanguage(int index);
    // The rule dialog's answer, replaceable for tests: the rule as edited,
    // false when cancelled.
    using RuleEditor = std::function<bool(QWidget* parent, AppRule& rule, int language)>;
    void SetRuleEditor(RuleEditor editor) { editRule_ = std::move(editor); }
    // The window picked from the open ones; replaceable for tests.
    using WindowPicker = std::function<bool(QWidget* parent, const QList<FrontWindow>& windows,
                                            FrontWindow& picked, int language)>;
    void SetWindowPicker(WindowPicker picker) { pickWindow_ = std::move(picker); }

    QTreeWidget* List() const { return list_; }

public slots:
    void Add();
    void EditSelected();
    void RemoveSelected();
    void MoveUp() { MoveSelected(-1); }
    void MoveDown() { MoveSelected(+1); }
    void PickFromWindow();
    // The rules or the switcher's state changed.
    void Refresh();

private:
    // Applies `change` to the file's rules, off this thread; `saved` runs
    // once they are on disk. A failure is shown, nothing lost.
    void Change(std::function<void(AppRules&)> change, std::function<void()> saved = {});
    void SaveFailed(const QString& error);
    void MoveSelected(int by);
    void ChooseFallback(int index);
    void UpdateButtons();
    int Selected() const;
    QString Text(std::string_view key) const;
    QString StatusText() const;

    AutoSwitcher& switcher_;
    int language_ = 0;
    RuleEditor editRule_;
    WindowPicker pickWindow_;

    QLabel* status_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QPushButton *add_ = nullptr, *edit_ = nullptr, *remove_ = nullptr, *up_ = nullptr,
                *down_ = nullptr, *pick_ = nullptr, *close_ = nullptr;
    QLabel* fallbackLabel_ = nullptr;
    QComboBox* fallback_ = nullptr;
    QLabel* hint_ = nullptr;
};

// The dialog that edits one rule; false when cancelled.
bool EditRuleDialog(QWidget* parent, AppRule& rule, int language);
// The list of open windows to take a rule from; false when cancelled.
bool PickWindowDialog(QWidget* parent, const QList<FrontWindow>& windows, FrontWindow& picked,
                      int language);

} // namespace t740
