/*
 * Builds the language menu once: one checkable, mutually exclusive action per shipped language
 * carrying its id, then a system action carrying 0. Retranslate refreshes the title, the texts and
 * the check from language_ before each showing, and Choose writes the setting and reports the
 * language index read after that write.
 */
#include "gui/desktop/LanguageMenu.h"

#include "core/text/Language.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "core/util/Settings.h"
#include "gui/skin/ProgramLook.h"

#include <QActionGroup>
#include <QMenu>

namespace t740 {

namespace {

struct LanguageChoice {
    uint32_t id;
    const char* name;
};
// Each name is spelled in its own language and is never translated; the id is what Choose stores
// and what Retranslate compares with LanguageTable.
constexpr LanguageChoice kLanguageChoices[] = {
    {1033, "English"}, {2052, "简体中文"}, {1028, "繁體中文"}, {1036, "Français"}};

} // namespace

LanguageMenu::LanguageMenu(QWidget* parent) {
    menu_ = new QMenu(parent);
    DressMenu(*menu_);
    auto* group = new QActionGroup(menu_);
    group->setExclusive(true);
    for (const LanguageChoice& l : kLanguageChoices) {
        QAction* a = menu_->addAction(QString::fromUtf8(l.name));
        a->setCheckable(true);
        a->setData(l.id);
        group->addAction(a);
        const uint32_t id = l.id;
        connect(a, &QAction::triggered, this, [this, id] { Choose(id); });
    }
    menu_->addSeparator();
    // Not checkable, so Retranslate's loop never checks it, even while the system's choice is in
    // effect.
    system_ = menu_->addAction(QString());
    system_->setData(0);
    connect(system_, &QAction::triggered, this, [this] { Choose(0); });
    // The texts and the check follow the language each time it opens.
    connect(menu_, &QMenu::aboutToShow, this, &LanguageMenu::Retranslate);
    Retranslate();
}

LanguageMenu::~LanguageMenu() = default;

void LanguageMenu::SetLanguage(int index) {
    language_ = index;
    menu_->setTitle(QString::fromStdString(LookupText(TextKey("MENU_LANGUAGE"), language_)));
}

void LanguageMenu::Retranslate() {
    SetLanguage(language_);
    system_->setText(
        QString::fromStdString(LookupText(TextKey("MENU_LANGUAGE_SYSTEM"), language_)));
    // language_ must be a valid index into LanguageTable; an action is checked when its stored id
    // equals that entry.
    const uint32_t current = LanguageTable[size_t(language_)];
    for (QAction* a : menu_->actions())
        if (a->isCheckable()) a->setChecked(a->data().toUInt() == current);
}

void LanguageMenu::Choose(uint32_t languageId) {
    // 0 lets the system's language decide again, and stores what it decides.
    SettingsKey::ProgramKey().WriteDword(kLanguageValueName, languageId);
    emit languageChosen(CurrentLanguageIndex());
}

} // namespace t740
