/*
 * Runs the modal dialog that edits one key's assignment record in the current profile.
 * SetUpControls reads the record from the working model under ModelLock, and ShowPage derives the
 * page from kind_ and hands the stored value to the choice pages and the macro page. Page buttons,
 * captured key presses, the key picker and Clear change kind_ and the chosen value, and each
 * change enables Apply through SetModified. ApplyAssignment takes the value from the page that
 * owns kind_ and writes it with the macro list through the core; OK applies and then closes, while
 * Cancel or closing the window only closes. KeyCapture decides from openCount_, the page and the
 * recording state whether keyboard input is held, and messages, questions and the picker run
 * inside its Nested call.
 */
#include "gui/editors/KeyEditor.h"

#include "core/app/AppContext.h"
#include "core/app/AssignmentEdit.h"
#include "core/app/FrontEnd.h"
#include "core/app/MacroRecorder.h"
#include "core/model/ImageModel.h"
#include "core/model/KeyEvents.h"
#include "core/text/TextKeys.h"
#include "gui/dialogs/AppMessage.h"
#include "gui/editors/EditorLook.h"
#include "gui/editors/KeyCapture.h"
#include "gui/editors/KeyPicker.h"
#include "gui/editors/MacroPage.h"
#include "gui/editors/Placement.h"
#include "gui/editors/ShortcutsNotice.h"
#include "gui/skin/Accessible.h"
#include "gui/skin/ImageButton.h"
#include "gui/skin/ProgramLook.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinWords.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <algorithm>
#include <mutex>

namespace t740 {

namespace {

// Maps an assignment kind to the page that edits it. kAssignKey, kAssignDefault and every kind not
// named here fall to the key page, so a program or text record opens on the key page.
EditorPage PageOfKind(uint16_t kind) {
    switch (kind) {
    case kAssignMacro:
        return EditorPage::Macro;
    case kAssignMedia:
        return EditorPage::Media;
    case kAssignDeviceFunction:
        return EditorPage::Function;
    default:
        return EditorPage::Key;
    }
}

// The kinds the editor makes; a record of another kind (a program, a text,
// disabled, stop-macro) is kept as it is unless the user gives the key
// something else.
bool EditorMakes(uint16_t kind) {
    // ApplyAssignment uses this to choose between replacing the whole record and storing only the
    // macro list.
    return kind == kAssignDefault || kind == kAssignKey || kind == kAssignMacro ||
           kind == kAssignMedia || kind == kAssignDeviceFunction;
}

} // namespace

// Members are initialised in header order, so shortcutsNotice_ exists before capture_ is given a
// reference to it. choices_ and macroPage_ stay null until the first SetUpControls.
KeyEditor::KeyEditor(AppContext& context, SettingsKey profiles, ProgramPaths paths, QWidget* parent)
    : SkinnedDialog(parent, paths.editorSkin, paths.skinFolder), context_(context),
      profiles_(std::move(profiles)), paths_(std::move(paths)),
      capture_(std::make_unique<KeyCapture>(*this, shortcutsNotice_, [this] {
          // While openCount_ is 0 the predicate returns false without touching choices_ or
          // macroPage_. Otherwise keys are held only when the key page's choice box has focus or
          // the macro page is recording.
          return openCount_ > 0 &&
                 ((page_ == EditorPage::Key && choices_->HoldsFocus()) || macroPage_->Recording());
      })) {
    setStyleSheet(kEditorStyle);
    // Default sinks, which the setters may replace; ShowMessage and Ask call whatever is set when
    // they run.
    messageSink_ = [this](const QString& text) { ShowAppMessage(this, text); };
    questionSink_ = [this](const QString& question) {
        QMessageBox box(QMessageBox::Question, windowTitle(), question,
                        QMessageBox::Yes | QMessageBox::No, this);
        DressMessageBox(box);
        // No is the default answer, so Enter on the box answers No.
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    urlOpener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    capture_->WatchFocus();
}

KeyEditor::~KeyEditor() {
    // The children go after this: their focus changes find no editor.
    capture_->Stop();
}

// ---------------------------------------------------------------- opening

void KeyEditor::Prepare(const Opening& opening) {
    // Only stored. SetUpControls and OnLanguage read opening_, so Prepare must come before the
    // dialog sets itself up.
    opening_ = opening;
}

int KeyEditor::Run(const Opening& opening) {
    Prepare(opening);
    // The return value is exec()'s result, Accepted after OK and Rejected after Cancel or a window
    // close.
    return exec();
}

bool KeyEditor::CancelIfOpen() {
    // Returns true whether or not the dialog was open; reject closes the editor first only when
    // openCount_ is positive.
    if (openCount_ > 0) reject();
    return true;
}

void KeyEditor::SetUpControls() {
    SkinnedDialog::SetUpControls();
    // The opening is marked live before the pages are shown, so the capture predicate and
    // paintEvent's shown signal both see it.
    openCount_ = 1;
    // Pictures and controls are made on the first opening only; later openings just place them
    // again.
    if (!picturesLoaded_) LoadPictureSets();
    if (!controlsMade_) CreateControls();
    PlaceControls();

    // Clamped to 0-4 before the choice lists use it as a language index.
    language_ = std::clamp(language_, 0, 4);
    choices_->SetLanguage(language_); // the lists, before the record's entry is chosen
    macroPage_->SetCapacity(size_t(context_.macroCapacity.load()));
    macroPage_->Load();
    // Apply starts disabled. The call is repeated after ShowPage, so filling the pages still
    // leaves Apply disabled.
    SetModified(false);

    // Without a current profile (an index below 0), the editor opens on the default kind with
    // value 0.
    kind_ = kAssignDefault;
    storedValue_ = 0;
    if (const int profile = context_.currentProfile.load(); profile >= 0) {
        std::lock_guard lock(ModelLock());
        const KeyAssignment& record = WorkingModel().Record(profile, opening_.row);
        kind_ = record.kind;
        storedValue_ = record.value;
    }

    // The macro-edit command shows the macro page alone, drawn from its own set.
    const bool macroOnly = opening_.macroOnly;
    // macroOnly overrides the stored kind, so ShowPage lands on the macro page whatever the key
    // holds. storedValue_ is still the record's value.
    if (macroOnly) kind_ = kAssignMacro;
    for (ImageButton* b :
         {keyPageButton_, mediaPageButton_, functionPageButton_, clear_, keyPicker_})
        b->setEnabled(!macroOnly);
    // Pages it cannot open have no button to show.
    for (ImageButton* b : {keyPageButton_, mediaPageButton_, functionPageButton_})
        b->setVisible(!macroOnly);
    // In macro-only mode these controls are placed again from the macro2 set. PlaceControls puts
    // them back on the key set on the next opening.
    if (macroOnly)
        for (ImageButton* b :
             {keyPageButton_, mediaPageButton_, functionPageButton_, title_, clear_, keyPicker_})
            PlaceNamed(*b, Skin(), sets_[kMacro2Set]);

    choices_->ForgetKey();
    ShowPage(true);
    SetModified(false);
    PlaceEditor(*this, opening_.keyRect, opening_.macroOnly || opening_.keyRect.isEmpty());
    // Called last, after the controls exist, so the title and heading follow this opening's
    // macroOnly.
    OnLanguage(language_);
}

void KeyEditor::LoadPictureSets() {
    // Once for the run; every opening draws from the same sheets.
    const skin::PictureSet* sets[] = {&skin::kKeySet, &skin::kMacroSet, &skin::kMacro2Set,
                                      &skin::kMediaSet, &skin::kFunctionSet};
    // Only the normal sheet loads at once; the others use LoadSheetLater. The pressed sheet fills
    // both the third and the fifth slot of each SheetSet.
    for (size_t i = 0; i < std::size(sets); ++i) {
        const SheetRef pressed = LoadSheetLater(sets[i]->pressed);
        sets_[i] = {LoadSheet(sets[i]->normal), LoadSheetLater(sets[i]->hover), pressed,
                    LoadSheetLater(sets[i]->disabled), pressed};
    }
    picturesLoaded_ = true;
}

void KeyEditor::CreateControls() {
    controlsMade_ = true;
    // Made first: the page picture lies under everything.
    pagePicture_ = MakeImageButton(*this, "CONTROL_MASK");
    title_ = MakeImageButton(*this, "CONTROL_TITLE");
    ok_ = MakeImageButton(*this, "CONTROL_OK");
    cancel_ = MakeImageButton(*this, "CONTROL_CANCEL");
    apply_ = MakeImageButton(*this, "CONTROL2_APPLY");
    keyPageButton_ = MakeImageButton(*this, "CONTROL_KEY");
    macroPageButton_ = MakeImageButton(*this, "CONTROL_MACRO");
    mediaPageButton_ = MakeImageButton(*this, "CONTROL_MEDIA");
    functionPageButton_ = MakeImageButton(*this, "CONTROL_FUNCTION");
    clear_ = MakeImageButton(*this, "CONTROL_CLEAR");
    keyPicker_ = MakeImageButton(*this, "CONTROL_OSK");
    // Disabled, the page picture and the title take no clicks.
    pagePicture_->setEnabled(false);
    title_->setEnabled(false);
    heading_ = MakeLabel(*this, "KEY_SETTING");
    shortcutsNotice_.Make(*this);

    // Each signal is connected once, because CreateControls runs only on the first opening.
    connect(ok_, &QAbstractButton::clicked, this, &KeyEditor::Ok);
    // Cancel goes through the overridden reject, which closes the editor before the dialog.
    connect(cancel_, &QAbstractButton::clicked, this, &KeyEditor::reject);
    connect(apply_, &QAbstractButton::clicked, this, &KeyEditor::ApplyAssignment);
    connect(keyPageButton_, &QAbstractButton::clicked, this, &KeyEditor::ChooseKeyPage);
    // The macro, media and function buttons always switch the page and mark a change. The key
    // button goes through ChooseKeyPage, which does nothing when the kind is already key or
    // default.
    connect(macroPageButton_, &QAbstractButton::clicked, this,
            [this] { ChoosePage(kAssignMacro); });
    connect(mediaPageButton_, &QAbstractButton::clicked, this,
            [this] { ChoosePage(kAssignMedia); });
    connect(functionPageButton_, &QAbstractButton::clicked, this,
            [this] { ChoosePage(kAssignDeviceFunction); });
    connect(clear_, &QAbstractButton::clicked, this, &KeyEditor::Clear);
    connect(keyPicker_, &QAbstractButton::clicked, this, &KeyEditor::OpenKeyPicker);

    choices_ = new ChoicePages(*this);
    // A key chosen on the choice pages turns the record into a key assignment.
    connect(choices_, &ChoicePages::keyModeChosen, this, [this] {
        kind_ = kAssignKey;
        SetModified(true);
    });
    connect(choices_, &ChoicePages::modified, this, [this] { SetModified(true); });

    macroPage_ = new MacroPage(
        *this, profiles_, [this](const QString& text) { ShowMessage(text); },
        [this](const QString& question) { return Ask(question); });
    connect(macroPage_, &MacroPage::modified, this, [this] { SetModified(true); });
    // Starting or stopping a recording changes whether keys must be held, so the capture is
    // updated.
    connect(macroPage_, &MacroPage::recordingChanged, this, [this] { capture_->Update(); });
}

void KeyEditor::PlaceControls() {
    // Every button is placed from the key set on every opening, which undoes a macro-only
    // opening's macro2 placement.
    for (ImageButton* b :
         {pagePicture_, title_, ok_, cancel_, apply_, keyPageButton_, macroPageButton_,
          mediaPageButton_, functionPageButton_, clear_, keyPicker_})
        PlaceNamed(*b, Skin(), sets_[kKeySet]);
    PlaceNamed(*heading_, Skin());
    choices_->Place(Skin());
    macroPage_->Place(Skin(), sets_[kMacroSet]);
}

void KeyEditor::OnLanguage(int index) {
    // Stored clamped even before the controls exist, so the first SetUpControls starts in this
    // language.
    language_ = std::clamp(index, 0, 4);
    if (!controlsMade_) return;
    const auto text = [this](std::string_view key) { return EditorText(key, language_); };
    for (const auto& [button, key] :
         {std::pair{ok_, TextKey("MACRO_OK")}, std::pair{cancel_, kCancelCaption},
          std::pair{apply_, TextKey("MACRO_APPLY")},
          std::pair{macroPageButton_, TextKey("MACRO_SETTING")}})
        SetCaption(*button, text(key), 9);
    for (const auto& [button, key] : {std::pair{keyPageButton_, TextKey("SINGLE_KEY")},
                                      std::pair{mediaPageButton_, TextKey("MULTI_MEDIA")},
                                      std::pair{functionPageButton_, TextKey("FUNCTION_KEY")}})
        SetCaption(*button, text(key), 10);
    // Title and heading depend on opening_.macroOnly, so the words are right only after Prepare.
    SetSkinTitle(*title_, text(opening_.macroOnly ? TextKey("MACRO_EDITOR_TITLE")
                                                  : TextKey("KEY_EDITOR_TITLE")));
    const QString heading =
        text(opening_.macroOnly ? TextKey("MACRO_EDIT_TISHI") : TextKey("KEY_SETTING_TISHI"));
    heading_->setText(heading);
    shortcutsNotice_.SetText(text(TextKey("KEY_DESKTOP_SHORTCUTS")));
    shortcutsNotice_.Place();
    clear_->SetTooltip(text(TextKey("COMPOSITE_PROMPT_CLEAR")), true);
    keyPicker_->SetTooltip(text(TextKey("COMPOSITE_PROMPT_OSK")), true);
    // The pictures without words are named by their tooltips and the heading.
    SetAccessibleText(*clear_, clear_->Tooltip());
    SetAccessibleText(*keyPicker_, keyPicker_->Tooltip());
    SetAccessibleText(*pagePicture_, heading);
    // The window title takes the heading text.
    setWindowTitle(heading);
    choices_->SetLanguage(language_);
    macroPage_->SetLanguage(language_);
}

// ---------------------------------------------------------------- pages

void KeyEditor::ShowPage(bool initial) {
    // The page always follows kind_. Callers set kind_ first and then call this.
    page_ = PageOfKind(kind_);
    const int setOfPage[] = {kKeySet, kMacroSet, kMediaSet, kFunctionSet};
    // setOfPage is indexed by int(page_), so its order pairs each EditorPage value with a picture
    // set.
    pagePicture_->SetSheets(sets_[size_t(setOfPage[int(page_)])]);
    // The macro page gets the low 16 bits of the stored value whether or not it is shown. For
    // example, 0x00030005 gives 5.
    macroPage_->Show(page_ == EditorPage::Macro, initial, uint16_t(storedValue_ & 0xFFFF));
    // Only the initial showing hands the stored value to the choice pages; page switches pass
    // nothing.
    choices_->Show(page_, kind_, initial ? std::optional(storedValue_) : std::nullopt);
    // The button of the page on show is lit.
    keyPageButton_->SetHighlighted(page_ == EditorPage::Key);
    macroPageButton_->SetHighlighted(page_ == EditorPage::Macro);
    mediaPageButton_->SetHighlighted(page_ == EditorPage::Media);
    functionPageButton_->SetHighlighted(page_ == EditorPage::Function);
    // The page decides whether keys are held, so the capture is updated after every page change.
    capture_->Update();
}

void KeyEditor::ChoosePage(uint16_t kind) {
    kind_ = kind;
    ShowPage(false);
    SetModified(true);
}

void KeyEditor::ChooseKeyPage() {
    // Default counts as the key page. From kAssignDefault the kind stays default and no change is
    // marked.
    if (kind_ != kAssignKey && kind_ != kAssignDefault) ChoosePage(kAssignKey);
}

void KeyEditor::SetModified(bool modified) {
    // Within the dialog, the modified state is kept as Apply's enabled state.
    apply_->setEnabled(modified);
}

void KeyEditor::Clear() {
    // From another page, ChooseKeyPage sets the kind to key, so the clear goes on and ends at
    // default. From the default kind the kind stays default, and Clear returns here.
    ChooseKeyPage();
    if (kind_ != kAssignKey) return;
    choices_->ClearKey();
    kind_ = kAssignDefault;
    // The key's own function again is a change Apply must be able to write.
    SetModified(true);
}

// ---------------------------------------------------------------- Apply, OK, Cancel

void KeyEditor::Ok() {
    // The result of ApplyAssignment is not checked. OK closes even when nothing was written, for
    // example with no current profile, after its message.
    ApplyAssignment();
    CloseEditor();
    QDialog::accept();
}

bool KeyEditor::ApplyAssignment() {
    // Edits in progress on the macro page are finished before any value is read.
    macroPage_->FinishEdits();
    const int profile = context_.currentProfile.load();
    // Without a current profile nothing is written, and Apply keeps its state.
    if (profile < 0) {
        ShowMessage(EditorText(TextKey("APPLY_PROMPT"), language_));
        return false;
    }
    macroPage_->StoreCurrent();

    AssignmentChoice choice;
    choice.kind = kind_;
    // kAssignDefault and kinds the editor does not make take no value from the pages.
    switch (kind_) {
    case kAssignKey:
    case kAssignMedia:
    case kAssignDeviceFunction:
        choice.value = choices_->Value(PageOfKind(kind_));
        break;
    case kAssignMacro:
        macroPage_->Choose(choice);
        break;
    default:
        break;
    }

    // Kinds the editor makes replace the record. For other kinds the record stays, the macro list
    // is stored, and the key buttons are refreshed under ModelLock.
    if (EditorMakes(kind_)) {
        t740::ApplyAssignment(context_, profile, opening_.row, choice, macroPage_->Macros());
    } else {
        // Only the macros: the key keeps what the editor cannot show.
        StoreMacroList(context_, macroPage_->Macros());
        std::lock_guard lock(ModelLock());
        if (context_.frontEnd) context_.frontEnd->RefreshKeyButtons();
    }
    // Apply disables itself after a successful write, and applied tells listeners that the working
    // model changed.
    macroPage_->MarkApplied();
    SetModified(false);
    emit applied();
    return true;
}

void KeyEditor::CloseEditor() {
    macroPage_->Close();
    SetModified(false);
    // Setting openCount_ to 0 turns the capture predicate false before Release.
    openCount_ = 0;
    capture_->Release();
}

void KeyEditor::reject() {
    // Guarded so that a closeEvent after reject does not close the macro page a second time.
    if (openCount_ > 0) CloseEditor();
    QDialog::reject();
}

void KeyEditor::closeEvent(QCloseEvent* event) {
    // Closing the window is Cancel.
    if (openCount_ > 0) CloseEditor();
    SkinnedDialog::closeEvent(event);
}

// ---------------------------------------------------------------- keys

void KeyEditor::showEvent(QShowEvent* event) {
    SkinnedDialog::showEvent(event);
    // Each showing re-arms the shown signal; paintEvent emits it on the first paint of an opening.
    shownSignalled_ = false;
    capture_->Update();
}

void KeyEditor::paintEvent(QPaintEvent* event) {
    SkinnedDialog::paintEvent(event);
    // Emitted once per showing, and only while an opening is live.
    if (!shownSignalled_ && openCount_ > 0) {
        shownSignalled_ = true;
        emit shown();
    }
}

void KeyEditor::hideEvent(QHideEvent* event) {
    SkinnedDialog::hideEvent(event);
    // Hiding can end the conditions for holding keys, so the capture is updated.
    capture_->Update();
}

bool KeyEditor::event(QEvent* event) {
    // ShortcutOverride is handled apart from the key events. While keys are held it is accepted
    // and consumed, so Qt delivers the key as a key press instead of firing a shortcut.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
        event->type() == QEvent::ShortcutOverride) {
        auto& key = static_cast<QKeyEvent&>(*event);
        if (event->type() == QEvent::ShortcutOverride) {
            // No shortcut fires while keys are captured.
            if (capture_->Captured()) event->accept();
            return capture_->Captured() ? true : SkinnedDialog::event(event);
        }
        // Captured keys are consumed here; anything else falls through to the Enter and Escape
        // check and then to the base class.
        if (HandleKeyEvent(key)) return true;
        // Enter and Escape never close the dialog, pressed or released.
        if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter ||
            key.key() == Qt::Key_Escape) {
            key.accept();
            return true;
        }
    }
    return SkinnedDialog::event(event);
}

bool KeyEditor::HandleKeyEvent(QKeyEvent& event) {
    if (!capture_->Captured()) return false;
    // X11 and Wayland both carry the evdev code plus 8 as the native scan code.
    const quint32 native = event.nativeScanCode();
    // Example: native scan code 38 gives evdev code 30 for KeyCodeOfLinuxKey. Codes below 8 give
    // 0.
    const KeyCode code = native >= 8 ? KeyCodeOfLinuxKey(native - 8) : 0;
    // Unknown and media codes go to the normal handling, even while keys are held.
    if (code == 0 || IsMediaCode(code)) return false;
    event.accept();
    const bool press = event.type() == QEvent::KeyPress;
    // While recording, every press, release and repeat goes to the macro with its timestamp, Tab
    // included.
    if (macroPage_->Recording()) {
        macroPage_->RecordKey(code, press, event.isAutoRepeat(), uint32_t(event.timestamp()));
        return true;
    }
    // Tab and Shift+Tab move on from the key box; the key picker gives Tab.
    if (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) return false;
    // Only a fresh press on the key page is taken, and only when the choice pages accept keys.
    // Releases and repeats are still consumed.
    if (page_ == EditorPage::Key && press && !event.isAutoRepeat() && choices_->TakesKeys())
        CaptureKey(code);
    return true;
}

void KeyEditor::CaptureKey(KeyCode key) {
    // A captured key always turns the record into a key assignment and enables Apply.
    choices_->TakeKey(key);
    kind_ = kAssignKey;
    SetModified(true);
}

void KeyEditor::OpenKeyPicker() {
    // The picker runs modally inside Nested. Cancel or a zero choice leaves the kind, page and
    // value as they were.
    capture_->Nested([this] {
        KeyPicker picker(language_, this);
        picker.setStyleSheet(styleSheet());
        // The list opens on the key the box shows, else on the key edited.
        picker.Select(choices_->ShownKey() ? choices_->ShownKey() : KeyCode(opening_.row));
        if (picker.exec() != QDialog::Accepted || picker.Chosen() == 0) return;
        // The picker's choice acts as a captured key press, on the key page.
        if (page_ != EditorPage::Key) {
            kind_ = kAssignKey;
            ShowPage(false);
        }
        CaptureKey(picker.Chosen());
    });
}

void KeyEditor::ShowMessage(const QString& text) {
    capture_->Nested([&] {
        if (messageSink_) messageSink_(text);
    });
}

bool KeyEditor::Ask(const QString& question) {
    // False when no question sink is set.
    return capture_->Nested([&] { return questionSink_ && questionSink_(question); });
}

void KeyEditor::keyPressEvent(QKeyEvent* event) {
    // F1 opens the help folder's index page, except while a macro is recording. F1 is consumed
    // either way.
    if (event->key() == Qt::Key_F1) {
        if (!macroPage_->Recording())
            urlOpener_(QUrl::fromLocalFile(
                QString::fromStdString((paths_.helpFolder / "index.html").string())));
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

} // namespace t740
