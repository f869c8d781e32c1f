/*
 * Builds a modal list of the selectable keys. Each key is shown by its name in the given language
 * and carries its KeyCode in the item's user data. Typing in the filter box hides items whose
 * names lack any typed word and selects the first one left. Enter, activating an item, or OK
 * stores the current item in chosen_, emits keyChosen and accepts the dialog. Arrow and page keys
 * are passed to the list, so the selection moves while focus stays in the filter.
 */
#include "gui/editors/KeyPicker.h"

#include "core/model/KeyNames.h"
#include "core/model/KeyTable.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/editors/EditorLook.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace t740 {

namespace {

// The selectable keys: list positions 0-105 (96 is an empty line).
constexpr int kListedKeys = 106;

} // namespace

KeyPicker::KeyPicker(int language, QWidget* parent) : QDialog(parent) {
    setWindowTitle(EditorText(TextKey("KEY_PICKER_TITLE"), language));
    filter_ = new QLineEdit(this);
    filter_->setObjectName("filter");
    filter_->setPlaceholderText(EditorText(TextKey("KEY_PICKER_FILTER"), language));
    filter_->setClearButtonEnabled(true);
    list_ = new QListWidget(this);
    list_->setObjectName("keys");
    list_->setUniformItemSizes(true);
    filter_->setAccessibleName(filter_->placeholderText());
    list_->setAccessibleName(windowTitle());
    const LanguageTexts texts(language);
    // List positions with no key code (code 0) are skipped, so list rows need not match list
    // positions.
    for (int i = 0; i < kListedKeys; ++i) {
        const KeyCode key = KeyCodeOfListIndex(int16_t(i));
        if (key == 0) continue;
        auto* item = new QListWidgetItem(QString::fromStdU16String(KeyName(texts, key)), list_);
        item->setData(Qt::UserRole, int(key));
    }
    // Row 0 starts selected, so OK works before any filtering.
    list_->setCurrentRow(0);
    ok_ = new QPushButton(EditorText(TextKey("MACRO_OK"), language), this);
    // Neither button is auto-default. Enter is handled in keyPressEvent and goes to Choose.
    ok_->setAutoDefault(false);
    auto* cancel = new QPushButton(EditorText(kCancelCaption, language), this);
    cancel->setAutoDefault(false);

    connect(filter_, &QLineEdit::textChanged, this, &KeyPicker::SetFilter);
    connect(list_, &QListWidget::itemActivated, this, &KeyPicker::Choose);
    connect(ok_, &QPushButton::clicked, this, &KeyPicker::Choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(filter_);
    all->addWidget(list_, 1);
    all->addLayout(buttons);
    resize(280, 420);
    // Focus starts in the filter, so typing filters at once.
    filter_->setFocus();
}

void KeyPicker::Select(KeyCode key) {
    // Linear search over all items, hidden ones included. An unlisted key leaves the selection
    // unchanged.
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        if (item->data(Qt::UserRole).toInt() != int(key)) continue;
        list_->setCurrentItem(item);
        list_->scrollToItem(item, QAbstractItemView::PositionAtCenter);
        return;
    }
}

void KeyPicker::SetFilter(const QString& text) {
    // Example: "page up" gives two words, and an item stays shown only if its name contains both,
    // in any case and order. Empty text shows every item.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QListWidgetItem* first = nullptr;
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        bool shown = true;
        for (const QString& w : words)
            shown = shown && item->text().contains(w, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first) first = item;
    }
    if (first) list_->setCurrentItem(first);
    // OK is disabled when the filter leaves nothing shown.
    ok_->setEnabled(first != nullptr);
}

void KeyPicker::Choose() {
    QListWidgetItem* item = list_->currentItem();
    // After a filter that matches nothing, the current item can be a hidden one, so it is refused
    // here.
    if (!item || item->isHidden()) return;
    chosen_ = KeyCode(item->data(Qt::UserRole).toInt());
    emit keyChosen(chosen_);
    accept();
}

void KeyPicker::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Choose(); // the key under the selection, as a double click would
        return;
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        // Typing in the filter and moving in the list at the same time.
        QCoreApplication::sendEvent(list_, event);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace t740
