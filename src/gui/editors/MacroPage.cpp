/*
 * Runs the macro page on its own copy of the working model's macros, with currentMacro_ as the
 * index on show and actions_ holding that macro's rows while it is shown. Leaving a macro (select,
 * add, store) writes the page's cycles and rows back into its record through StoreMacro before
 * ShowMacro loads the next one. quiet_ is raised around each change the page makes to the combo,
 * so SelectMacro reacts only to the user's picks. Every edit emits modified, which also refreshes
 * the memory gauge. While recording, key events reach actions_ through recorder_, and the list,
 * add, delete and combo stay disabled.
 */
#include "gui/editors/MacroPage.h"

#include "core/app/AssignmentEdit.h"
#include "core/model/ImageModel.h"
#include "core/model/MacroText.h"
#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/editors/ActionListView.h"
#include "gui/editors/EditorLook.h"
#include "gui/editors/MacroActionEdits.h"
#include "gui/editors/MacroMemoryGauge.h"
#include "gui/skin/Accessible.h"
#include "gui/skin/ImageButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <mutex>
#include <vector>

namespace t740 {

namespace {

// Also the top of uint8_t, so the casts in Choose and StoreMacro keep any clamped count whole.
constexpr uint8_t kMaxCycles = 255;
// Spelt as the skin spells it.
constexpr std::string_view kMacroNameLabel = "MARCO_NAME_SETTING";

} // namespace

// The initialisers follow declaration order in the header: actions_ and ask_ come before
// actionView_, gauge_ and edits_, so both already exist when they are handed on. Each control is
// named after its skin key so that Place can find its spot.
MacroPage::MacroPage(QWidget& dialog, SettingsKey profiles, MessageSink tell, QuestionSink ask)
    : QObject(&dialog), profiles_(std::move(profiles)), tell_(std::move(tell)),
      ask_(std::move(ask)), add_(MakeImageButton(dialog, "FUNC_MACRO_ADD")),
      delete_(MakeImageButton(dialog, "FUNC_MACRO_DELETE")),
      record_(MakeImageButton(dialog, "FUNC_MACRO_RECORD")),
      deleteAction_(MakeImageButton(dialog, "FUNC_MACRO_DELETE2")),
      clearActions_(MakeImageButton(dialog, "FUNC_MACRO_CLEAR")),
      moveTop_(MakeImageButton(dialog, "FUNC_MACRO_UP_TOP")),
      moveUp_(MakeImageButton(dialog, "FUNC_MACRO_UP")),
      moveDown_(MakeImageButton(dialog, "FUNC_MACRO_DOWN")),
      moveBottom_(MakeImageButton(dialog, "FUNC_MACRO_DOWN_BOTTOM")),
      copy_(MakeImageButton(dialog, "FUNC_MACRO_COPY")),
      paste_(MakeImageButton(dialog, "FUNC_MACRO_PASTE")),
      nameLabel_(MakeLabel(dialog, kMacroNameLabel)),
      cyclesLabel_(MakeLabel(dialog, "FUNC_MACRO_CYCLES_PROMPT", 9)),
      recordDelaysLabel_(MakeLabel(dialog, "FUNC_MACRO_RECORD_DELAY2", 9)),
      recordDelaysCheck_(MakeCheck(dialog, "FUNC_MACRO_RECORD_DELAY")),
      macroCombo_(MakeCombo(dialog, "FUNC_MACRO_LIST")),
      cycles_(Named(new QLineEdit(&dialog), "FUNC_MACRO_CYCLES")),
      actionView_(Named(new ActionListView(actions_, &dialog), "FUNC_MACRO_LIST2")),
      gauge_(std::make_unique<MacroMemoryGauge>(dialog)),
      edits_(std::make_unique<MacroActionEdits>(
          actions_, *actionView_,
          MacroActionEdits::Hooks{ask_, [this](const std::string& text) { Tell(text); },
                                  [this] { emit modified(); }})) {
    connect(add_, &QAbstractButton::clicked, this, &MacroPage::AddMacro);
    connect(delete_, &QAbstractButton::clicked, this, &MacroPage::DeleteMacro);
    connect(record_, &QAbstractButton::clicked, this, &MacroPage::ToggleRecording);
    connect(deleteAction_, &QAbstractButton::clicked, this, [this] { edits_->DeleteSelected(); });
    connect(clearActions_, &QAbstractButton::clicked, this, [this] { edits_->Clear(); });
    // Each lambda copies its own target, so every button keeps its direction after the loop is
    // gone.
    for (const auto& [button, target] :
         {std::pair{moveTop_, MoveTarget::Top}, std::pair{moveUp_, MoveTarget::Up},
          std::pair{moveDown_, MoveTarget::Down}, std::pair{moveBottom_, MoveTarget::Bottom}})
        connect(button, &QAbstractButton::clicked, this, [this, t = target] { edits_->Move(t); });
    connect(copy_, &QAbstractButton::clicked, this, &MacroPage::CopyMacro);
    connect(paste_, &QAbstractButton::clicked, this, &MacroPage::PasteMacro);
    // The filter sees the button's mouse release before the button turns it into clicked, so
    // recordClickTime_ is set by the time ToggleRecording reads it.
    record_->installEventFilter(this);
    // Every change, from the page or from edits_ and the view, updates the gauge.
    connect(this, &MacroPage::modified, this, &MacroPage::ShowMemoryUse);

    connect(recordDelaysCheck_, &QCheckBox::clicked, this, &MacroPage::ToggleRecordDelays);

    // Typing in the combo renames the current macro through RenameMacro instead of adding an item.
    macroCombo_->setEditable(true);
    macroCombo_->setInsertPolicy(QComboBox::NoInsert);
    macroCombo_->setMaxVisibleItems(16);
    macroCombo_->lineEdit()->setMaxLength(int(kMaxMacroNameLength));
    // Also fires when the page itself moves the index; SelectMacro drops those while quiet_ is
    // set.
    connect(macroCombo_, &QComboBox::currentIndexChanged, this, &MacroPage::SelectMacro);
    connect(macroCombo_->lineEdit(), &QLineEdit::textEdited, this, &MacroPage::RenameMacro);

    cycles_->setFont(EditorFont(12));
    // Digits only, at most four; CyclesEdited caps anything above 255, e.g. typing "300" leaves
    // "255".
    cycles_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,4}"), this));
    connect(cycles_, &QLineEdit::textEdited, this, &MacroPage::CyclesEdited);
    // Leaving the field turns an empty or zero count into 1.
    connect(cycles_, &QLineEdit::editingFinished, this, &MacroPage::SettleCycles);

    actionView_->setFont(EditorFont(8));
    connect(actionView_, &ActionListView::modified, this, &MacroPage::modified);
    // A recording ends before a delay is edited in place.
    connect(actionView_, &ActionListView::delayEditStarting, this, &MacroPage::StopRecording);
    // Told once the edit has ended, so that the message does not cut into it.
    connect(
        actionView_, &ActionListView::delayTooLong, this,
        [this] {
            Tell(FormatText(LookupText(TextKey("MACRO_ACTION_ERR_DELAY_MAX"), language_),
                            int(kMaxMacroDelay)));
        },
        Qt::QueuedConnection);
}

MacroPage::~MacroPage() = default;

// The gauge uses it from the next ShowMemoryUse on.
void MacroPage::SetCapacity(size_t bytes) {
    gauge_->SetCapacity(bytes);
}

// Buttons take their pictures from the sheets; other controls only their geometry from the skin.
// The gauge comes last, as it reads the placed geometry of cycles_ and paste_.
void MacroPage::Place(const IniFile& skin, const SheetSet& sheets) {
    for (ImageButton* b : {add_, delete_, record_, deleteAction_, clearActions_, moveTop_, moveUp_,
                           moveDown_, moveBottom_, copy_, paste_})
        PlaceNamed(*b, skin, sheets);
    for (QWidget* w :
         std::initializer_list<QWidget*>{nameLabel_, macroCombo_, cycles_, cyclesLabel_,
                                         actionView_, recordDelaysCheck_, recordDelaysLabel_})
        PlaceNamed(*w, skin);
    actionView_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Beside the repeat count, up to the right edge of the buttons.
    gauge_->Place(cycles_->geometry(), paste_->geometry().right());
}

void MacroPage::ShowMemoryUse() {
    // The current macro counts as the page shows it.
    gauge_->Show(macros_, HasCurrent() ? currentMacro_ : -1, actions_, language_);
}

// Captions follow the recorder's state, so the record button reads Stop while a recording runs.
void MacroPage::SetLanguage(int language) {
    language_ = language;
    edits_->SetLanguage(language);
    ShowMemoryUse();
    const std::pair<ImageButton*, std::string_view> captions[] = {
        {add_, TextKey("MACRO_ADD")},
        {delete_, TextKey("MACRO_DELETE")},
        {record_,
         recorder_.Recording() ? TextKey("MACRO_ACTION_STOP_RECORD") : TextKey("A_RECORD")},
        {deleteAction_, TextKey("A_DELETE")},
        {clearActions_, TextKey("A_CLEAR")},
        {moveTop_, TextKey("A_TOP")},
        {moveUp_, TextKey("A_UP")},
        {moveDown_, TextKey("A_DOWN")},
        {moveBottom_, TextKey("A_BOTTOM")},
        {copy_, TextKey("MACRO_COPY")},
        {paste_, TextKey("MACRO_PASTE")},
    };
    // Texts are looked up first, in captions[] order: indices 0 to 2 (add, delete, record) are
    // sized one by one, 3 onwards (the action buttons, copy and paste) together.
    std::vector<std::pair<ImageButton*, QString>> shown;
    for (const auto& [button, key] : captions)
        shown.emplace_back(button, EditorText(key, language));
    // The buttons of the action list share one size, that of the longest words.
    SetCaption(*shown[0].first, shown[0].second, 9);
    SetCaption(*shown[1].first, shown[1].second, 9);
    SetCaption(*shown[2].first, shown[2].second, 9);
    SetCaptionsAlike({shown.begin() + 3, shown.end()}, 9);
    const std::pair<QLabel*, std::string_view> labels[] = {
        {nameLabel_, TextKey("MACRO_NAME_SETTING")},
        {cyclesLabel_, TextKey("MACRO_CYCLES")},
        {recordDelaysLabel_, TextKey("RECORD_DELAY")},
    };
    for (const auto& [label, key] : labels) label->setText(EditorText(key, language));
    // Accessible names reuse the labels' translated text, so they come after the labels are set.
    SetAccessibleText(*macroCombo_, nameLabel_->text());
    SetAccessibleText(*macroCombo_->lineEdit(), nameLabel_->text());
    SetAccessibleText(*cycles_, cyclesLabel_->text());
    SetAccessibleText(*recordDelaysCheck_, recordDelaysLabel_->text());
    SetAccessibleText(*actionView_, EditorText(TextKey("ACC_MACRO_ACTIONS"), language));
    // Both delete buttons read "Delete": a screen reader tells them apart.
    SetAccessibleText(*delete_, EditorText(TextKey("ACC_MACRO_DELETE"), language));
    SetAccessibleText(*deleteAction_, EditorText(TextKey("ACC_ACTION_DELETE"), language));
    actionView_->Model().SetLanguage(language);
}

// ---------------------------------------------------------------- opening

void MacroPage::Load() {
    // recordDelays_ keeps what the write returns; 1 means delays are recorded.
    recordDelays_ = WriteRecordDelayOption(profiles_, ReadRecordDelayOption(profiles_));
    recordDelaysCheck_->setChecked(recordDelays_ == 1);
    cycles_->setText(QStringLiteral("1"));
    recorder_.Stop();

    // clear() and the first addItem would signal an index change; without quiet_, SelectMacro
    // would store the page's state into the new list.
    quiet_ = true;
    macroCombo_->clear();
    {
        // The working model is shared: it is copied under its lock.
        std::lock_guard lock(ModelLock());
        macros_ = WorkingModel().macros;
    }
    for (MacroRecord& m : macros_) {
        // Macros from the model are not new, so deleting one checks whether keys use it.
        m.isNew = 0;
        macroCombo_->addItem(QString::fromStdU16String(MacroName(m)));
    }
    macroCombo_->setCurrentIndex(-1);
    quiet_ = false;

    // Only sets which buttons are enabled; the rows are not touched.
    ShowMacro(true);
    currentMacro_ = -1;
    firstVisit_ = true;
    ShowMemoryUse();
}

// A hidden page ends any recording; shown, it picks a macro on the opening's first page or on the
// first later visit, then shows or hides every control.
void MacroPage::Show(bool shown, bool initial, uint16_t storedId) {
    if (!shown) {
        StopRecording();
    } else if (initial) {
        const auto it = std::find_if(macros_.begin(), macros_.end(),
                                     [storedId](const MacroRecord& m) { return m.id == storedId; });
        // An id of 0, or one not in the list, gives the first macro; e.g. ids {3, 7} and storedId
        // 7 give index 1.
        const int index = storedId == 0 || it == macros_.end() ? 0 : int(it - macros_.begin());
        // The change also reaches SelectMacro; the assignment and ShowMacro below cover an index
        // that was already set, when no signal comes.
        macroCombo_->setCurrentIndex(macros_.empty() ? -1 : index);
        currentMacro_ = macros_.empty() ? -1 : index;
        ShowMacro(false);
    } else if (firstVisit_) {
        firstVisit_ = false;
        // A later first visit picks the first macro only when the record names none.
        if (storedId == 0 && !macros_.empty()) {
            macroCombo_->setCurrentIndex(0);
            currentMacro_ = 0;
            ShowMacro(false);
        }
    }
    // The cycles label is not among them: it shows on every page, as it always has.
    for (QWidget* w : std::initializer_list<QWidget*>{
             cycles_, delete_, add_, actionView_, record_, deleteAction_, clearActions_, moveTop_,
             moveUp_, moveDown_, moveBottom_, recordDelaysCheck_, recordDelaysLabel_, macroCombo_,
             nameLabel_, copy_, paste_})
        w->setVisible(shown);
}

// The edit and recording end before the rows go; quiet_ keeps the combo's clearing from storing
// into the list.
void MacroPage::Close() {
    StopRecording();
    actionView_->EndEdit();
    actions_.Clear();
    actionView_->Refresh();
    quiet_ = true;
    macroCombo_->clear();
    quiet_ = false;
    macros_.clear();
    macros_.shrink_to_fit(); // a hundred macros are 1.6 MB
    currentMacro_ = -1;
}

// ---------------------------------------------------------------- Apply

void MacroPage::FinishEdits() {
    // A delay edit under way is ended so its value is in actions_ before StoreCurrent copies the
    // rows.
    SettleCycles();
    actionView_->EndEdit();
    StopRecording();
}

void MacroPage::StoreCurrent() {
    StoreMacro(currentMacro_);
}

// The count comes from the field, clamped: an empty field reads 0 and gives 1, "999" gives 255.
void MacroPage::Choose(AssignmentChoice& choice) const {
    if (!macros_.empty()) {
        // No macro picked plays the first one, as the keyboard would.
        choice.value = macros_[size_t(HasCurrent() ? currentMacro_ : 0)].id;
    }
    choice.cycles = uint8_t(std::clamp(cycles_->text().toInt(), 1, int(kMaxCycles)));
}

// Applied macros are in the model now, so their deletion checks their keys.
void MacroPage::MarkApplied() {
    for (MacroRecord& m : macros_) m.isNew = 0;
}

// ---------------------------------------------------------------- the list

bool MacroPage::HasCurrent() const {
    // Any index outside the list, -1 included, means no current macro.
    return currentMacro_ >= 0 && currentMacro_ < int(macros_.size());
}

// The id is one FreeMacroId finds free in the page's list, not in the model.
MacroRecord MacroPage::NewMacro(const QString& name) const {
    MacroRecord m;
    SetMacroName(m, name.toStdU16String());
    m.cycles = 1;
    m.isNew = 1; // its id may have been a deleted macro's: that one's keys do not follow
    m.playMode = kPlayOnce;
    m.id = FreeMacroId(macros_);
    return m;
}

// Moves the combo without SelectMacro storing or loading anything.
void MacroPage::SetCurrentQuietly(int index) {
    quiet_ = true;
    macroCombo_->setCurrentIndex(index);
    quiet_ = false;
}

// The macro being left keeps the page's edits; they are stored before currentMacro_ moves on, else
// the next ShowMacro would overwrite them.
void MacroPage::SelectMacro(int index) {
    if (quiet_) return;
    if (currentMacro_ != -1) StoreMacro(currentMacro_);
    currentMacro_ = index;
    ShowMacro(false);
}

// Appends a macro with the next free numbered name, after storing the current one, and makes it
// current.
void MacroPage::AddMacro() {
    if (macros_.size() >= kMaxMacros) {
        Tell(FormatText(LookupText(TextKey("MACRO_ERR_MAX"), language_), int(kMaxMacros)));
        return;
    }
    // Numbering starts again only from an empty list.
    if (macros_.empty()) newNameCounter_ = 0;
    const QString prefix = EditorText(TextKey("MACRO_NEW_PREFIX"), language_);
    QString name;
    // A name that begins an existing one ("Macro 1" of "Macro 10") is passed over.
    do {
        // E.g. prefix "Macro ", counter 0 and items "Macro 1" and "Macro 2": 1 and 2 are found,
        // "Macro 3" is taken and the counter stays at 3.
        name = prefix + QString::number(++newNameCounter_);
    } while (macroCombo_->findText(name, Qt::MatchStartsWith) >= 0);

    // Stored before ShowMacro replaces actions_ with the new macro's empty rows.
    StoreMacro(currentMacro_);
    macros_.push_back(NewMacro(name));
    // quiet_ keeps SelectMacro out; currentMacro_ is set by hand below.
    quiet_ = true;
    macroCombo_->addItem(name);
    macroCombo_->setCurrentIndex(macroCombo_->count() - 1);
    quiet_ = false;
    currentMacro_ = int(macros_.size()) - 1;
    ShowMacro(false);
    emit modified();
}

// Typing renames the current macro; into an empty list it makes a macro of that name; with a list
// but none current it does nothing.
void MacroPage::RenameMacro(const QString& name) {
    const std::u16string text = name.toStdU16String();
    if (!macros_.empty() && HasCurrent()) {
        SetMacroName(macros_[size_t(currentMacro_)], text);
        // The item's text follows without the edit losing its cursor.
        const int cursor = macroCombo_->lineEdit()->cursorPosition();
        quiet_ = true;
        // Setting the item's text can reset the line edit, so its text and cursor are put back
        // after it.
        macroCombo_->setItemText(currentMacro_, name);
        quiet_ = false;
        macroCombo_->lineEdit()->setText(name);
        macroCombo_->lineEdit()->setCursorPosition(cursor);
    } else if (macros_.empty()) {
        // Clearing the field of an empty list makes no macro.
        if (name.isEmpty()) return;
        macros_.push_back(NewMacro(name));
        quiet_ = true;
        macroCombo_->addItem(name);
        macroCombo_->setCurrentIndex(0);
        quiet_ = false;
        macroCombo_->lineEdit()->setCursorPosition(int(name.size()));
        currentMacro_ = 0;
        ShowMacro(false);
    } else {
        return; // a list but no current macro: nothing to rename
    }
    emit modified();
}

void MacroPage::DeleteMacro() {
    if (macros_.empty() || !HasCurrent()) return;
    const MacroRecord& macro = macros_[size_t(currentMacro_)];
    // Only macros from the model can have keys using them; new ones are deleted without a
    // question.
    if (macro.isNew != 1) {
        bool used = false;
        {
            std::lock_guard lock(ModelLock());
            used = MacroInUse(WorkingModel(), macro.id);
        }
        if (used && !ask_(EditorText(TextKey("MACRO_DELETE_CONFIRM_OF_KEYS"), language_))) return;
    }
    const int index = currentMacro_;
    // `macro` refers into macros_ and is not used after this erase.
    macros_.erase(macros_.begin() + index);
    quiet_ = true;
    macroCombo_->removeItem(index);
    // The previous macro becomes current: deleting index 2 of 4 gives 1, deleting index 0 gives
    // the new 0. The deleted macro's rows are not stored.
    currentMacro_ = macros_.empty() ? -1 : std::max(0, index - 1);
    macroCombo_->setCurrentIndex(currentMacro_);
    quiet_ = false;
    ShowMacro(false);
    emit modified();
}

void MacroPage::CyclesEdited(const QString& text) {
    // An empty field is a number being typed: it settles when the field is left.
    if (text.left(4).toInt() > kMaxCycles) cycles_->setText(QString::number(kMaxCycles));
    emit modified();
}

// E.g. "" and "0" become "1", "007" becomes "7"; a field that already reads its value is left
// alone, keeping its cursor.
void MacroPage::SettleCycles() {
    const int cycles = std::clamp(cycles_->text().left(4).toInt(), 1, int(kMaxCycles));
    if (cycles_->text() != QString::number(cycles)) cycles_->setText(QString::number(cycles));
}

// With enableOnly only the buttons follow; otherwise the current macro's count and rows are
// loaded, or the rows cleared when none is current.
void MacroPage::ShowMacro(bool enableOnly) {
    if (macros_.empty()) currentMacro_ = -1;
    const bool current = HasCurrent();
    if (!enableOnly) {
        if (current) {
            const MacroRecord& m = macros_[size_t(currentMacro_)];
            cycles_->setText(QString::number(m.cycles));
            actions_.Load(MacroActions(m));
        } else {
            actions_.Clear();
        }
        actionView_->Refresh();
    }
    for (ImageButton* b : {record_, deleteAction_, clearActions_, moveTop_, moveUp_, moveDown_,
                           moveBottom_, copy_, paste_})
        b->setEnabled(current);
}

// Reads the field and rows on show, so `index` must be the macro they belong to; callers pass
// currentMacro_. Out-of-range indices are ignored.
void MacroPage::StoreMacro(int index) {
    if (macros_.empty() || index < 0 || index >= int(macros_.size())) return;
    MacroRecord& m = macros_[size_t(index)];
    // Settled first, so the cast gets 1 to 255.
    SettleCycles();
    m.cycles = uint8_t(cycles_->text().toInt());
    const auto& rows = actions_.Rows();
    m.actionCount = uint16_t(rows.size());
    std::copy(rows.begin(), rows.end(), m.actions.begin());
}

// ---------------------------------------------------------------- recording

void MacroPage::ToggleRecording() {
    if (recorder_.Recording()) {
        StopRecording();
        return;
    }
    // A delay edit ends before key rows are added.
    actionView_->EndEdit();
    // The first delay counts from the click; reset so a later start without a recorded click has
    // no time.
    recorder_.Start(recordClickTime_);
    recordClickTime_.reset();
    SetRecordingLook(true, TextKey("MACRO_ACTION_STOP_RECORD"));
}

void MacroPage::StopRecording() {
    // Not recording: nothing to undo, so any caller may call it.
    if (!recorder_.Recording()) return;
    recorder_.Stop();
    SetRecordingLook(false, TextKey("MACRO_ACTION_RECORD"));
}

void MacroPage::SetRecordingLook(bool recording, std::string_view caption) {
    record_->setText(EditorText(caption, language_));
    record_->SetHighlighted(recording);
    // The list stays on the macro that is being recorded.
    for (QWidget* w : std::initializer_list<QWidget*>{add_, delete_, macroCombo_})
        w->setEnabled(!recording);
    // The window that captures keys follows this signal.
    emit recordingChanged();
}

void MacroPage::RecordKey(KeyCode key, bool press, bool autoRepeat, uint32_t time) {
    // Only a positive result from OnKey refreshes the view and marks the page modified.
    if (recorder_.OnKey(actions_, key, press, autoRepeat, time, recordDelays_ == 1) > 0) {
        actionView_->Refresh();
        emit modified();
    }
}

void MacroPage::ToggleRecordDelays() {
    // 0 becomes 1, any other value 0; the stored value is what the page keeps.
    recordDelays_ = WriteRecordDelayOption(profiles_, recordDelays_ == 0 ? 1 : 0);
    recordDelaysCheck_->setChecked(recordDelays_ == 1);
}

bool MacroPage::eventFilter(QObject* watched, QEvent* event) {
    // The click that starts a recording: its time, on the key events' clock.
    if (watched == record_ && event->type() == QEvent::MouseButtonRelease)
        recordClickTime_ = uint32_t(static_cast<QMouseEvent*>(event)->timestamp());
    // The event goes on, so the button still clicks.
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- actions

void MacroPage::CopyMacro() {
    // Copy and Paste do nothing without a macro index.
    if (currentMacro_ >= 0) edits_->Copy();
}

void MacroPage::PasteMacro() {
    if (currentMacro_ < 0) return;
    // A recording ends before pasted rows replace what is shown.
    StopRecording();
    edits_->Paste();
}

void MacroPage::Tell(const std::string& text) const {
    tell_(QString::fromStdString(text));
}

} // namespace t740
