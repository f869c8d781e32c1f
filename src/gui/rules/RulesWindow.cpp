/*
 * Shows and edits the switcher's ordered list of per-application rules. Every edit goes through
 * Change, which hands a function to the switcher's ChangeRules; the visible list is never edited
 * directly but rebuilt by Refresh when the switcher signals that the rules or its state changed.
 * Edits capture the rule as it was and find it again by value inside the change, so they apply to
 * the current rules even if those moved. The rule editor and window picker are swappable
 * functions, defaulting to EditRuleDialog and PickWindowDialog below, which build modal dialogs on
 * the stack.
 */
#include "gui/rules/RulesWindow.h"

#include "core/rules/RulesFile.h"
#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/rules/AutoSwitcher.h"
#include "gui/rules/DesktopScriptSource.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace t740 {

namespace {

// The skinned windows' colours and fonts, for ordinary widgets.
constexpr const char* kStyle = R"(
QDialog { background: #1c1f24; color: #e8eaed; font-size: 9pt; }
QLabel { color: #e8eaed; }
QLabel#status { color: #ffb060; padding: 4px 0; }
QLabel#hint { color: #aeb3ba; }
QTreeWidget, QListWidget { background: #101215; color: #e4e6e9; border: 1px solid #2c3037;
  outline: 0; }
QTreeWidget::item, QListWidget::item { height: 24px; border-bottom: 1px solid #2c3037; }
QTreeWidget::item:selected, QListWidget::item:selected { background: #4a2d0c; color: #ffffff; }
QHeaderView::section { background: #1c1f24; color: #aeb3ba; border: none;
  border-right: 1px solid #2c3037; padding: 4px; }
QPushButton { background: #2a2e35; color: #e8eaed; border: 1px solid #3c424b;
  border-radius: 3px; padding: 4px 12px; min-width: 72px; }
QPushButton:hover, QPushButton:focus { border-color: #ff8200; }
QPushButton:disabled { color: #6a7078; }
QLineEdit, QComboBox { background: #101215; color: #e8eaed; border: 1px solid #3c424b;
  border-radius: 3px; padding: 3px; selection-background-color: #ff8200; }
QLineEdit:focus, QComboBox:focus { border-color: #ff8200; }
QComboBox QAbstractItemView { background: #1c1f24; color: #e8eaed;
  selection-background-color: #ff8200; selection-color: #101010; }
)";

// Text for a key in the given language, as a QString.
QString Lookup(std::string_view key, int language) {
    return QString::fromStdString(LookupText(key, language));
}

// Profiles are stored from 0 and shown from 1: profile 0 is formatted with 1.
QString ProfileName(int profile, int language) {
    return QString::fromStdString(
        FormatText(LookupText(TextKey("APP_PROFILES_PROFILE"), language), profile + 1));
}

// Auto-default is turned off so pressing Enter in the dialog does not press whichever button last
// had focus.
QPushButton* Button(QWidget* parent, const char* name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The editor and picker start as the real dialogs; SetRuleEditor and SetWindowPicker can replace
// them.
RulesWindow::RulesWindow(AutoSwitcher& switcher, QWidget* parent)
    : QDialog(parent), switcher_(switcher), editRule_(EditRuleDialog),
      pickWindow_(PickWindowDialog) {
    setObjectName("rulesWindow");
    setStyleSheet(kStyle);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(620, 420);

    status_ = new QLabel(this);
    status_->setObjectName("status");
    status_->setWordWrap(true);

    list_ = new QTreeWidget(this);
    list_->setObjectName("rules");
    list_->setColumnCount(3);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &RulesWindow::UpdateButtons);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &RulesWindow::EditSelected);

    add_ = Button(this, "add");
    edit_ = Button(this, "edit");
    remove_ = Button(this, "remove");
    up_ = Button(this, "up");
    down_ = Button(this, "down");
    pick_ = Button(this, "pick");
    close_ = Button(this, "close");
    connect(add_, &QPushButton::clicked, this, &RulesWindow::Add);
    connect(edit_, &QPushButton::clicked, this, &RulesWindow::EditSelected);
    connect(remove_, &QPushButton::clicked, this, &RulesWindow::RemoveSelected);
    connect(up_, &QPushButton::clicked, this, &RulesWindow::MoveUp);
    connect(down_, &QPushButton::clicked, this, &RulesWindow::MoveDown);
    connect(pick_, &QPushButton::clicked, this, &RulesWindow::PickFromWindow);
    connect(close_, &QPushButton::clicked, this, &QDialog::close);

    fallbackLabel_ = new QLabel(this);
    fallback_ = new QComboBox(this);
    fallback_->setObjectName("fallback");
    // Four fixed entries: index 0 keeps the current profile, and indexes 1 to 3 go to profiles 0
    // to 2; their texts are set in OnLanguage.
    for (int i = 0; i < 4; ++i) fallback_->addItem(QString());
    // activated fires only on a user's choice, not when Refresh sets the index, so showing the
    // stored fallback never writes it back.
    connect(fallback_, &QComboBox::activated, this, &RulesWindow::ChooseFallback);
    hint_ = new QLabel(this);
    hint_->setObjectName("hint");
    hint_->setWordWrap(true);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {add_, edit_, remove_, up_, down_, pick_}) buttons->addWidget(b);
    buttons->addStretch();
    auto* middle = new QHBoxLayout;
    middle->addWidget(list_, 1);
    middle->addLayout(buttons);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(fallbackLabel_);
    bottom->addWidget(fallback_);
    bottom->addStretch();
    bottom->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addLayout(middle, 1);
    layout->addWidget(hint_);
    layout->addLayout(bottom);

    connect(&switcher_, &AutoSwitcher::rulesChanged, this, &RulesWindow::Refresh);
    connect(&switcher_, &AutoSwitcher::rulesSaveFailed, this, &RulesWindow::SaveFailed);
    connect(&switcher_, &AutoSwitcher::stateChanged, this, &RulesWindow::Refresh);
    // Runs last because it sets texts on every widget made above and then calls Refresh.
    OnLanguage(0);
}

QString RulesWindow::Text(std::string_view key) const {
    return Lookup(key, language_);
}

void RulesWindow::OnLanguage(int index) {
    language_ = index;
    setWindowTitle(Text(TextKey("APP_PROFILES_TITLE")));
    list_->setHeaderLabels({Text(TextKey("APP_PROFILES_COL_APP")),
                            Text(TextKey("APP_PROFILES_COL_TITLE")),
                            Text(TextKey("APP_PROFILES_COL_PROFILE"))});
    add_->setText(Text(TextKey("APP_PROFILES_ADD")));
    edit_->setText(Text(TextKey("APP_PROFILES_EDIT")));
    remove_->setText(Text(TextKey("APP_PROFILES_REMOVE")));
    up_->setText(Text(TextKey("APP_PROFILES_UP")));
    down_->setText(Text(TextKey("APP_PROFILES_DOWN")));
    pick_->setText(Text(TextKey("APP_PROFILES_PICK")));
    pick_->setToolTip(Text(TextKey("APP_PROFILES_PICK_TITLE")));
    close_->setText(Text(TextKey("APP_PROFILES_CLOSE")));
    fallbackLabel_->setText(Text(TextKey("APP_PROFILES_NO_MATCH")));
    fallback_->setItemText(0, Text(TextKey("APP_PROFILES_STAY")));
    // Item p + 1 names profile p with a 1-based number, matching the index mapping in
    // ChooseFallback and Refresh.
    for (int p = 0; p < 3; ++p)
        fallback_->setItemText(p + 1, QString::fromStdString(FormatText(
                                          LookupText(TextKey("APP_PROFILES_GO_TO"), index), p + 1)));
    hint_->setText(Text(TextKey("APP_PROFILES_PATTERN_HINT")));
    Refresh();
}

QString RulesWindow::StatusText() const {
    QStringList lines;
    // A rules file error is listed first, above whichever single state line follows.
    if (!switcher_.RulesError().empty())
        lines << QString::fromStdString(FormatText(
            LookupText(TextKey("APP_PROFILES_FILE_ERROR"), language_), switcher_.RulesError()));
    // The state lines are tried in this order and only the first that applies is shown: switching
    // off, no front-window source, a GNOME script source not yet heard from, a waiting key, then
    // active.
    if (!switcher_.Rules().Enabled())
        lines << Text(TextKey("APP_PROFILES_OFF"));
    else if (!switcher_.Source())
        lines << Text(TextKey("APP_PROFILES_UNAVAILABLE"));
    else if (const auto* script = qobject_cast<const DesktopScriptSource*>(switcher_.Source());
             script && script->Kind() == DesktopScriptSource::Desktop::Gnome && !script->Heard())
        lines << Text(TextKey("APP_PROFILES_GNOME_HELP"));
    else if (!switcher_.WaitingKey().empty())
        lines << Text(switcher_.WaitingKey());
    else
        lines << Text(TextKey("APP_PROFILES_ACTIVE"));
    return lines.join('\n');
}

void RulesWindow::Refresh() {
    const AppRules& rules = switcher_.Rules();
    // The selection is kept by row index, because clear deletes every item.
    const int selected = Selected();
    list_->clear();
    for (const AppRule& r : rules.rules) {
        auto* item = new QTreeWidgetItem(list_);
        item->setText(0, QString::fromStdString(r.app));
        item->setText(1, r.title.empty() ? Text(TextKey("APP_PROFILES_ANY_TITLE"))
                                         : QString::fromStdString(r.title));
        item->setText(2, ProfileName(r.profile, language_));
    }
    // The old row is selected again only if it still exists; after a removal at the end, nothing
    // is selected.
    if (selected >= 0 && selected < list_->topLevelItemCount())
        list_->setCurrentItem(list_->topLevelItem(selected));
    // No fallback shows entry 0; a fallback of profile 1 shows entry 2.
    fallback_->setCurrentIndex(rules.fallback ? *rules.fallback + 1 : 0);
    status_->setText(StatusText());
    UpdateButtons();
}

int RulesWindow::Selected() const {
    QTreeWidgetItem* item = list_->currentItem();
    // A current item that is not selected counts as no selection and gives -1.
    return item && item->isSelected() ? list_->indexOfTopLevelItem(item) : -1;
}

void RulesWindow::UpdateButtons() {
    const int n = Selected();
    const int count = list_->topLevelItemCount();
    edit_->setEnabled(n >= 0);
    remove_->setEnabled(n >= 0);
    up_->setEnabled(n > 0);
    // With 3 rows, row 2 can move up but not down, and row 0 can move down but not up.
    down_->setEnabled(n >= 0 && n + 1 < count);
    // Only where the desktop says which windows are open.
    pick_->setVisible(switcher_.Source() && switcher_.Source()->Direct());
}

// The callback holds a QPointer, so saved only runs if this window still exists when the switcher
// reports the rules written.
void RulesWindow::Change(std::function<void(AppRules&)> change, std::function<void()> saved) {
    switcher_.ChangeRules(std::move(change), [window = QPointer<RulesWindow>(this),
                                              saved = std::move(saved)] {
        if (window && saved) saved();
    });
}

void RulesWindow::SaveFailed(const QString& error) {
    QMessageBox::warning(this, windowTitle(),
                         QString::fromStdString(FormatText(
                             LookupText(TextKey("APP_PROFILES_SAVE_FAILED"), language_),
                             error.toStdString())));
}

void RulesWindow::Add() {
    AppRule rule;
    if (!editRule_(this, rule, language_)) return;
    Change([rule](AppRules& rules) { rules.rules.push_back(rule); },
           [this] { list_->setCurrentItem(list_->topLevelItem(list_->topLevelItemCount() - 1)); });
}

void RulesWindow::EditSelected() {
    const int n = Selected();
    // Checked against the switcher's rules as well as the list, since the list may show a
    // different number of rows.
    if (n < 0 || size_t(n) >= switcher_.Rules().rules.size()) return;
    const AppRule before = switcher_.Rules().rules[size_t(n)];
    AppRule rule = before;
    if (!editRule_(this, rule, language_)) return;
    // The rule is found again by what it was: another program may have
    // moved it meanwhile.
    Change([before, rule](AppRules& rules) {
        // If the old rule is no longer there, the change does nothing; with equal duplicates, the
        // first is replaced.
        auto it = std::find(rules.rules.begin(), rules.rules.end(), before);
        if (it != rules.rules.end()) *it = rule;
    });
}

void RulesWindow::RemoveSelected() {
    const int n = Selected();
    if (n < 0 || size_t(n) >= switcher_.Rules().rules.size()) return;
    const AppRule gone = switcher_.Rules().rules[size_t(n)];
    Change([gone](AppRules& rules) {
        auto it = std::find(rules.rules.begin(), rules.rules.end(), gone);
        // Removes only the first equal rule; if none is found, nothing changes.
        if (it != rules.rules.end()) rules.rules.erase(it);
    });
}

void RulesWindow::MoveSelected(int by) {
    const int n = Selected();
    const int to = n + by;
    // The bounds check uses the rules as they are now: with 3 rules, moving row 2 down gives 3 and
    // returns.
    if (n < 0 || to < 0 || size_t(to) >= switcher_.Rules().rules.size()) return;
    const AppRule moved = switcher_.Rules().rules[size_t(n)];
    Change(
        [moved, by](AppRules& rules) {
            auto it = std::find(rules.rules.begin(), rules.rules.end(), moved);
            if (it == rules.rules.end()) return;
            const auto from = it - rules.rules.begin();
            // The target is clamped in case the rule was found elsewhere: at index 2 of 3 moving
            // +1, the target is 2 and the swap leaves the order as it was.
            const auto target = std::clamp<long>(from + by, 0, long(rules.rules.size()) - 1);
            std::swap(rules.rules[size_t(from)], rules.rules[size_t(target)]);
        },
        [this, to] { list_->setCurrentItem(list_->topLevelItem(to)); });
}

void RulesWindow::ChooseFallback(int index) {
    Change([index](AppRules& rules) {
        // Entry 0 clears the fallback; entry 2 stores profile 1.
        rules.fallback = index == 0 ? std::nullopt : std::optional<int>(index - 1);
    });
}

void RulesWindow::PickFromWindow() {
    if (!switcher_.Source()) return;
    FrontWindow picked;
    // The picker gets the source's list of open windows; cancelling it, or an empty list, adds
    // nothing.
    if (!pickWindow_(this, switcher_.Source()->OpenWindows(), picked, language_)) return;
    AppRule rule;
    // Only the picked window's application id is copied; the title stays empty and the editor
    // opens on that rule.
    rule.app = picked.appId.toStdString();
    if (!editRule_(this, rule, language_)) return;
    Change([rule](AppRules& rules) { rules.rules.push_back(rule); });
}

bool EditRuleDialog(QWidget* parent, AppRule& rule, int language) {
    // The dialog lives on the stack and owns every widget made with it as parent, so all are
    // deleted on return.
    QDialog dialog(parent);
    dialog.setObjectName("ruleDialog");
    dialog.setStyleSheet(kStyle);
    dialog.setWindowTitle(Lookup(TextKey("APP_PROFILES_RULE_TITLE"), language));
    auto* app = new QLineEdit(QString::fromStdString(rule.app), &dialog);
    app->setObjectName("app");
    auto* title = new QLineEdit(QString::fromStdString(rule.title), &dialog);
    title->setObjectName("title");
    auto* profile = new QComboBox(&dialog);
    profile->setObjectName("profile");
    for (int p = 0; p < 3; ++p) profile->addItem(ProfileName(p, language));
    profile->setCurrentIndex(rule.profile);
    auto* hint = new QLabel(Lookup(TextKey("APP_PROFILES_PATTERN_HINT"), language), &dialog);
    hint->setObjectName("hint");
    hint->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(Lookup(TextKey("APP_PROFILES_OK"), language),
                                         QDialogButtonBox::AcceptRole);
    buttons->addButton(Lookup(TextKey("APP_PROFILES_CANCEL"), language),
                       QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(Lookup(TextKey("APP_PROFILES_APP_LABEL"), language), app);
    form->addRow(Lookup(TextKey("APP_PROFILES_TITLE_LABEL"), language), title);
    form->addRow(Lookup(TextKey("APP_PROFILES_COL_PROFILE"), language), profile);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    // Reads the fields with surrounding spaces trimmed; the references it captures stay valid
    // because exec blocks until the dialog closes.
    const auto edited = [&] {
        return AppRule{app->text().trimmed().toStdString(), title->text().trimmed().toStdString(),
                       profile->currentIndex()};
    };
    // OK only for a rule the file can keep.
    const auto check = [&] { ok->setEnabled(CheckRule(edited()).empty()); };
    QObject::connect(app, &QLineEdit::textChanged, &dialog, check);
    QObject::connect(title, &QLineEdit::textChanged, &dialog, check);
    // Called once before showing, so a rule that starts out unacceptable opens with OK disabled.
    check();
    if (dialog.exec() != QDialog::Accepted) return false;
    rule = edited();
    return true;
}

bool PickWindowDialog(QWidget* parent, const QList<FrontWindow>& windows, FrontWindow& picked,
                      int language) {
    // With nothing to pick from, an information box replaces the list and the answer is false.
    if (windows.isEmpty()) {
        QMessageBox::information(parent, Lookup(TextKey("APP_PROFILES_PICK_TITLE"), language),
                                 Lookup(TextKey("APP_PROFILES_PICK_NONE"), language));
        return false;
    }
    QDialog dialog(parent);
    dialog.setObjectName("pickDialog");
    dialog.setStyleSheet(kStyle);
    dialog.setWindowTitle(Lookup(TextKey("APP_PROFILES_PICK_TITLE"), language));
    auto* list = new QListWidget(&dialog);
    for (const FrontWindow& w : windows)
        list->addItem(w.title.isEmpty() ? w.appId : w.appId + "  —  " + w.title);
    // The first row starts selected, so OK picks something without a click.
    list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(Lookup(TextKey("APP_PROFILES_OK"), language), QDialogButtonBox::AcceptRole);
    buttons->addButton(Lookup(TextKey("APP_PROFILES_CANCEL"), language),
                       QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Double-clicking a row accepts the dialog with that row current.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return false;
    picked = windows[list->currentRow()];
    return true;
}

} // namespace t740
