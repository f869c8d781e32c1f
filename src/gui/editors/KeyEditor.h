// The assignment editor: gives one key (or G button) of the current profile
// a new function (another key or a mouse function, a macro, a multimedia or
// a keyboard function, or its own again) and creates, records and edits the
// macros. It edits copies; Apply and OK write them into the working model
// through the core, and the main window's Apply takes them to the keyboard.
#pragma once

#include "core/app/ActionList.h"
#include "core/app/AssignmentEdit.h"
#include "core/app/MacroRecorder.h"
#include "core/model/Macro.h"
#include "core/util/Paths.h"
#include "core/util/Settings.h"
#include "gui/dialogs/DialogButtons.h"
#include "gui/skin/SkinnedDialog.h"

#include <QRect>
#include <QUrl>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace t740 {

struct AppContext;
class ActionListView;
class ImageButton;

class KeyEditor : public SkinnedDialog {
    Q_OBJECT
public:
    enum class Page { Key, Macro, Media, Function };

    // What the main window hands over when a key or G button is clicked.
    struct Opening {
        KeyRow row = 0;
        int buttonId = 0;
        bool macroOnly = false; // the macro-edit command: macro page only, centred
        QRect keyRect;          // the clicked button on the screen; empty: centred
    };

    KeyEditor(AppContext& context, SettingsKey profiles, ProgramPaths paths,
              QWidget* parent = nullptr);
    ~KeyEditor() override;

    // Sets what the next opening edits.
    void Prepare(const Opening& opening);
    // Prepare, then the dialog runs modally; the dialog's result.
    int Run(const Opening& opening);
    // Cancels the dialog if it is open; always true.
    bool CancelIfOpen();
    // Read by profile switching, which may run off the window's thread.
    int OpenCount() const { return openCount_.load(); }

    // UM_LANG: every text in the language with this index.
    void OnLanguage(int index);

    // Where messages, questions and the help page go; message boxes and the
    // desktop's opener unless replaced.
    using MessageSink = std::function<void(const QString&)>;
    using QuestionSink = std::function<bool(const QString&)>;
    void SetMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }
    void SetQuestionSink(QuestionSink sink) { questionSink_ = std::move(sink); }
    void SetUrlOpener(std::function<void(const QUrl&)> opener) { urlOpener_ = std::move(opener); }

    // The commands of the buttons, by control id.
    void OnCommand(int id);
    // The key picker's choice, acting as a captured key press.
    void OnKeyPicked(KeyCode key);
    // Apply (1015); also the first step of OK. False when nothing was written.
    bool ApplyAssignment();

    // State, for the main window and for tests.
    QWidget* Control(int id) const;
    ImageButton* Button(int id) const;
    Page ShownPage() const { return page_; }
    uint16_t Kind() const { return kind_; }
    KeyCode ChosenKey() const { return keyCode_; }
    bool Modified() const { return modified_; }
    bool Recording() const { return recorder_.Recording(); }
    const MacroList& Macros() const { return macros_; }
    int CurrentMacro() const { return currentMacro_; }
    const ActionList& Actions() const { return actions_; }
    ActionListView& ActionView() const { return *actionView_; }
    QComboBox& MacroCombo() const { return *macroCombo_; }
    QLineEdit& CyclesBox() const { return *cycles_; }
    // Whether the keyboard goes to this dialog alone right now.
    bool KeyboardCaptured() const { return captured_; }

signals:
    // Apply wrote into the working model.
    void applied();
    // An opening was painted for the first time.
    void shown();

protected:
    void SetUpControls() override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    void CreateControls();
    void LoadPictureSets();
    void PlaceControls();
    void SetTexts();
    void FillFixedLists();
    void LoadMacroList();
    void Place();

    void ShowPage(bool initial);
    void ChoosePage(uint16_t kind);
    void SetKeyBoxMode(bool keyboard);
    void SetModified(bool modified);
    void Clear();

    bool HandleKeyEvent(QKeyEvent& event);
    void CaptureKey(KeyCode key);
    void ShowKeyName();
    void UpdateCapture();
    // Runs a window of its own (message, question, key picker) with the
    // keyboard let go meanwhile.
    template <typename F> auto Nested(F&& f);
    void ShowMessage(const QString& text);
    bool Ask(const QString& question);
    void OpenKeyPicker();

    // The macro page.
    void SelectMacro(int index);
    void AddMacro();
    void RenameMacro(const QString& name);
    void DeleteMacro();
    void CyclesEdited(const QString& text);
    void ShowMacro(bool enableOnly);
    void StoreMacro(int index);
    MacroRecord NewMacro(const QString& name) const;
    void ToggleRecording();
    void StopRecording();
    void DeleteAction();
    void ClearActions();
    void MoveAction(MoveTarget target);
    void CopyMacro();
    void PasteMacro();
    void ActionsChanged();

    void CloseEditor();

    AppContext& context_;
    SettingsKey profiles_;
    ProgramPaths paths_;
    int language_ = 0;

    // The record being edited.
    Opening opening_;
    uint16_t kind_ = kAssignDefault;
    KeyCode keyCode_ = 0;
    uint32_t storedValue_ = 0;
    Page page_ = Page::Key;
    bool modified_ = false;
    std::atomic<int> openCount_{0};
    bool shownSignalled_ = false;

    // The macro page: the editor's own copies.
    MacroList macros_;
    int currentMacro_ = -1;
    int newNameCounter_ = 0;
    bool firstMacroVisit_ = true;
    bool suppressMacroNotify_ = false;
    ActionList actions_;
    MacroRecorder recorder_;
    int recordDelays_ = 0;
    std::optional<uint32_t> recordClickTime_;

    bool picturesLoaded_ = false;
    bool controlsMade_ = false;
    enum SetIndex { kKeySet, kMacroSet, kMacro2Set, kMediaSet, kFunctionSet };
    std::array<SheetSet, 5> sets_;

    DialogButtons keyButtons_;   // drawn from the key set
    DialogButtons macroButtons_; // drawn from the macro set
    std::map<int, QWidget*> controls_;
    QLineEdit* keyBox_ = nullptr;
    QCheckBox* keyboardCheck_ = nullptr;
    QCheckBox* mouseCheck_ = nullptr;
    QCheckBox* recordDelaysCheck_ = nullptr;
    QComboBox* mouseCombo_ = nullptr;
    QComboBox* mediaCombo_ = nullptr;
    QComboBox* functionCombo_ = nullptr;
    QComboBox* macroCombo_ = nullptr;
    QLineEdit* cycles_ = nullptr;
    ActionListView* actionView_ = nullptr;

    int nested_ = 0;
    bool captured_ = false;
    int grabRetries_ = 0;

    MessageSink messageSink_;
    QuestionSink questionSink_;
    std::function<void(const QUrl&)> urlOpener_;
};

} // namespace t740
