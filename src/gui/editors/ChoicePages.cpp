/*
 * Builds the key, media and function pages of the assignment editor as widgets on the dialog, and
 * reads the chosen value back. Each control is named after its skin key, so Place can position it
 * and the style sheet can match it by name. SetLanguage sets the texts and refills the three
 * lists, so it must run before Show can select a stored entry: an empty list's count makes Show
 * ignore the stored index. Show seeds the page from the record, TakeKey, ForgetKey and ClearKey
 * change the remembered key, and Value returns either that key or a list position. Which one Value
 * returns depends on the state of the two check boxes.
 */
#include "gui/editors/ChoicePages.h"

#include "core/model/Assignment.h"
#include "core/model/KeyNames.h"
#include "core/model/KeyTable.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/editors/EditorLook.h"
#include "gui/skin/Accessible.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <array>

namespace t740 {

namespace {

// The mouse functions in the order of their list.
constexpr std::array<KeyCode, 5> kMouseCodes = {kKeyMouseLeft, kKeyMouseRight, kKeyMouseMiddle,
                                                kKeyWheelUp, kKeyWheelDown};

} // namespace

// Every control is parented to the dialog, which deletes them. This object is the dialog's child
// too. The lists stay empty until SetLanguage fills them.
ChoicePages::ChoicePages(QWidget& dialog)
    : QObject(&dialog), keyPrompt_(MakeLabel(dialog, "TISHI_SINGLE_STATIC")),
      keyBox_(Named(new QLineEdit(&dialog), "FUNC_KEY_INPUT")),
      keyboardCheck_(MakeCheck(dialog, "FUNC_KEY_RADIO_KB")),
      keyboardLabel_(MakeLabel(dialog, "FUNC_KEY_RADIO_KB_STATIC")),
      mouseCheck_(MakeCheck(dialog, "FUNC_KEY_RADIO_MOU")),
      mouseLabel_(MakeLabel(dialog, "FUNC_KEY_RADIO_MOU_STATIC")),
      mouseCombo_(MakeCombo(dialog, "FUNC_MOUSE_SELECT")),
      mediaPrompt_(MakeLabel(dialog, "MEDIA_SETTING_TISHI")),
      mediaCombo_(MakeCombo(dialog, "FUNC_MEDIA_SELECT")),
      functionPrompt_(MakeLabel(dialog, "FUNCTION_KEY_SETTING_TISHI")),
      functionCombo_(MakeCombo(dialog, "FUNC_FUNCTION_SELECT")) {
    // The box only shows a name written by ShowKeyName. Keys reach it through TakeKey, never by
    // typing.
    keyBox_->setReadOnly(true);
    keyBox_->setFont(EditorFont(18));
    keyBox_->setContextMenuPolicy(Qt::NoContextMenu);

    // clicked fires on a user's click only, not on the setChecked calls in SetKeyBoxMode, so
    // switching modes in code never emits keyModeChosen.
    connect(keyboardCheck_, &QCheckBox::clicked, this, [this] {
        SetKeyBoxMode(true);
        keyBox_->setFocus(); // the box takes the keys again
        emit keyModeChosen();
    });
    connect(mouseCheck_, &QCheckBox::clicked, this, [this] {
        SetKeyBoxMode(false);
        emit keyModeChosen();
    });
    // activated fires on a user's choice only, so setCurrentIndex in Show and FillLists never
    // reports a modification.
    for (QComboBox* c : {mouseCombo_, mediaCombo_, functionCombo_})
        connect(c, &QComboBox::activated, this, &ChoicePages::modified);
    mediaCombo_->setMaxVisibleItems(18);
    functionCombo_->setMaxVisibleItems(11);
    // A prompt too long for one line takes the second its place leaves.
    for (QLabel* prompt : {keyPrompt_, mediaPrompt_, functionPrompt_}) {
        prompt->setWordWrap(true);
        prompt->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void ChoicePages::Place(const IniFile& skin) {
    // Each widget is placed from the skin under the object name the constructor gave it.
    for (QWidget* w : std::initializer_list<QWidget*>{
             keyPrompt_, keyBox_, keyboardCheck_, keyboardLabel_, mouseCheck_, mouseLabel_,
             mouseCombo_, mediaPrompt_, mediaCombo_, functionPrompt_, functionCombo_})
        PlaceNamed(*w, skin);
}

void ChoicePages::SetLanguage(int language) {
    language_ = language;
    const std::pair<QLabel*, std::string_view> labels[] = {
        {keyPrompt_, TextKey("SINGLE_STATIC")},       {keyboardLabel_, TextKey("IDS_MACRO_KB_KEY")},
        {mouseLabel_, TextKey("IDS_MACRO_MOU_KEY")},  {mediaPrompt_, TextKey("MEDIA_EDIT_TISHI")},
        {functionPrompt_, TextKey("FUNCTION_TISHI")},
    };
    for (const auto& [label, key] : labels) label->setText(EditorText(key, language));
    // The inputs are called what their labels say.
    SetAccessibleText(*keyBox_, EditorText(TextKey("ACC_NEW_KEY"), language), keyPrompt_->text());
    SetAccessibleText(*keyboardCheck_, keyboardLabel_->text());
    SetAccessibleText(*mouseCheck_, mouseLabel_->text());
    SetAccessibleText(*mouseCombo_, mouseLabel_->text());
    SetAccessibleText(*mediaCombo_, mediaPrompt_->text());
    SetAccessibleText(*functionCombo_, functionPrompt_->text());
    FillLists();
    // The key name is drawn in the new language. In mouse mode the box keeps its old text.
    if (keyCode_ != 0 && keyboardCheck_->isChecked()) ShowKeyName();
}

void ChoicePages::FillLists() {
    const LanguageTexts texts(language_);
    // Keeps the selected position across a refill, clamped to the new list. For example, index 7
    // in a list now 5 long becomes 4. An unselected list (-1) starts at 0.
    const auto fill = [](QComboBox* c, const QStringList& items) {
        const int at = std::max(0, c->currentIndex());
        c->clear();
        c->addItems(items);
        c->setCurrentIndex(std::min(at, int(items.size()) - 1));
    };
    QStringList mouse, media, functions;
    // The list order is kMouseCodes' order, so entry i stands for kMouseCodes[i] in Show and
    // Value.
    for (KeyCode key : kMouseCodes) mouse << QString::fromStdU16String(KeyName(texts, key));
    // The entry's position in this table is the value Value returns for the media page.
    for (const MediaFunction& m : MediaFunctionTable)
        media << QString::fromStdU16String(KeyName(texts, m.key));
    for (const char* key : DeviceFunctionTable) functions << EditorText(key, language_);
    fill(mouseCombo_, mouse);
    fill(mediaCombo_, media);
    fill(functionCombo_, functions);
}

void ChoicePages::Show(EditorPage page, uint16_t kind, std::optional<uint32_t> stored) {
    // Opened on a key: each list starts at its first entry unless the key's
    // own assignment picks another, never at an earlier key's choice.
    if (stored)
        for (QComboBox* c : {mouseCombo_, mediaCombo_, functionCombo_}) c->setCurrentIndex(0);
    switch (page) {
    case EditorPage::Media:
        // A stored value past the list's end leaves the entry at 0, the reset above. For example,
        // 20 with 18 entries stays at 0.
        if (stored && *stored < uint32_t(mediaCombo_->count()))
            mediaCombo_->setCurrentIndex(int(*stored));
        break;
    case EditorPage::Function:
        if (stored && *stored < uint32_t(functionCombo_->count()))
            functionCombo_->setCurrentIndex(int(*stored));
        break;
    case EditorPage::Key: {
        // Without a stored value the key kept from TakeKey or an earlier opening stays.
        if (stored) keyCode_ = KeyCode(*stored);
        const auto mouse = std::find(kMouseCodes.begin(), kMouseCodes.end(), keyCode_);
        // A mouse code selects its list entry in mouse mode: kKeyWheelUp is index 3. Another key
        // shows its name. No key, or another kind, leaves the keyboard box on without touching its
        // text.
        if (kind == kAssignKey && keyCode_ != 0 && mouse != kMouseCodes.end()) {
            mouseCombo_->setCurrentIndex(int(mouse - kMouseCodes.begin()));
            SetKeyBoxMode(false);
        } else if (kind == kAssignKey && keyCode_ != 0) {
            ShowKeyName();
            SetKeyBoxMode(true);
        } else {
            SetKeyBoxMode(true);
        }
        break;
    }
    case EditorPage::Macro:
        break;
    }

    const auto show = [](std::initializer_list<QWidget*> controls, bool on) {
        for (QWidget* w : controls) w->setVisible(on);
    };
    // On the macro page all three groups are hidden, and no control takes the focus.
    show({keyPrompt_, keyBox_, keyboardLabel_, mouseLabel_, keyboardCheck_, mouseCheck_,
          mouseCombo_},
         page == EditorPage::Key);
    show({mediaPrompt_, mediaCombo_}, page == EditorPage::Media);
    show({functionPrompt_, functionCombo_}, page == EditorPage::Function);

    // The page's input takes the keyboard focus.
    if (page == EditorPage::Key)
        keyBox_->setFocus();
    else if (page == EditorPage::Media)
        mediaCombo_->setFocus();
    else if (page == EditorPage::Function)
        functionCombo_->setFocus();
}

void ChoicePages::TakeKey(KeyCode key) {
    // A key arriving while the mouse list is on switches the page to keyboard mode.
    if (!keyboardCheck_->isChecked()) {
        SetKeyBoxMode(true);
        keyBox_->setFocus(); // it takes the next key pressed, too
    }
    keyCode_ = key;
    ShowKeyName();
}

bool ChoicePages::TakesKeys() const {
    return keyboardCheck_->isChecked();
}

bool ChoicePages::HoldsFocus() const {
    // The dialog's own focus widget, which stays while another window is active.
    return keyBox_->isVisible() && keyBox_->window()->focusWidget() == keyBox_;
}

void ChoicePages::ForgetKey() {
    // The keyboard or mouse mode is left as it is. ClearKey also turns the keyboard box on.
    keyCode_ = 0;
    keyBox_->clear();
}

void ChoicePages::ClearKey() {
    ForgetKey();
    SetKeyBoxMode(true);
}

uint32_t ChoicePages::Value(EditorPage page) const {
    switch (page) {
    case EditorPage::Key:
        // Keyboard mode returns the key, 0 for none. Mouse mode returns the mouse code at the
        // selected index, index 0 when nothing is selected.
        return keyboardCheck_->isChecked()
                   ? keyCode_
                   : kMouseCodes[size_t(std::max(0, mouseCombo_->currentIndex()))];
    case EditorPage::Media:
        // The media and function pages store the list position itself.
        return uint32_t(std::max(0, mediaCombo_->currentIndex()));
    case EditorPage::Function:
        return uint32_t(std::max(0, functionCombo_->currentIndex()));
    case EditorPage::Macro:
        break;
    }
    // The macro page has no value here.
    return 0;
}

void ChoicePages::SetKeyBoxMode(bool keyboard) {
    // Both check boxes are set explicitly, so exactly one is ticked and only its input is enabled.
    keyBox_->setEnabled(keyboard);
    mouseCombo_->setEnabled(!keyboard);
    keyboardCheck_->setChecked(keyboard);
    mouseCheck_->setChecked(!keyboard);
}

void ChoicePages::ShowKeyName() {
    // The name is drawn in language_, which is why SetLanguage calls this again.
    keyBox_->setText(QString::fromStdU16String(KeyName(LanguageTexts(language_), keyCode_)));
    keyBox_->deselect(); // a name, not a text to copy
}

} // namespace t740
