// The assignment editor: gives one key (or G button) of the current profile
// a new function (another key or a mouse function, a macro, a multimedia or
// a keyboard function, or its own again) and creates, records and edits the
// macros. The dialog holds the pages, the captured keyboard and Apply, OK
// and Cancel; the pages hold their inputs. It edits copies; Apply and OK
// write them into the working model through the core, and the main
// window's Apply takes them to the keyboard.
#pragma once

#include "core/model/Assignment.h"
#include "core/model/KeyCode.h"
#include "core/util/Paths.h"
#include "core/util/Settings.h"
#include "gui/editors/ChoicePages.h"
#include "gui/editors/ShortcutsNotice.h"
#include "gui/skin/SkinnedDialog.h"

#include <QRect>
#include <QUrl>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

class QLabel;

namespace t740 {

struct AppContext;
class ImageButton;
class KeyCapture;
class MacroPage;

class KeyEditor : public SkinnedDialog {
    Q_OBJECT
public:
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

    // Every text in the language with this index.
    void OnLanguage(int index);

    // Where messages, questions and the help page go; message boxes and the
    // desktop's opener unless replaced.
    using MessageSink = std::function<void(const QString&)>;
    using QuestionSink = std::function<bool(const QString&)>;
    void SetMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }
    void SetQuestionSink(QuestionSink sink) { questionSink_ = std::move(sink); }
    void SetUrlOpener(std::function<void(const QUrl&)> opener) { urlOpener_ = std::move(opener); }

signals:
    // Apply wrote into the working model.
    void applied();
    // An opening was painted for the first time.
    void shown();

protected:
    void SetUpControls() override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    void LoadPictureSets();
    void CreateControls();
    void PlaceControls();

    void ShowPage(bool initial);
    void ChoosePage(uint16_t kind);
    void ChooseKeyPage();
    void SetModified(bool modified);
    void Clear();
    void Ok();
    // Apply; also the first step of OK. False when nothing was written.
    bool ApplyAssignment();
    void CloseEditor();

    bool HandleKeyEvent(QKeyEvent& event);
    void CaptureKey(KeyCode key);
    // Messages, questions and the key picker run with the keyboard let go.
    void ShowMessage(const QString& text);
    bool Ask(const QString& question);
    void OpenKeyPicker();

    AppContext& context_;
    SettingsKey profiles_;
    ProgramPaths paths_;
    int language_ = 0;

    // The record being edited.
    Opening opening_;
    uint16_t kind_ = kAssignDefault;
    uint32_t storedValue_ = 0;
    EditorPage page_ = EditorPage::Key;
    std::atomic<int> openCount_{0};
    bool shownSignalled_ = false;

    bool picturesLoaded_ = false;
    bool controlsMade_ = false;
    enum SetIndex { kKeySet, kMacroSet, kMacro2Set, kMediaSet, kFunctionSet };
    std::array<SheetSet, 5> sets_;

    // Drawn from the key set; the page picture from the page's own.
    ImageButton* pagePicture_ = nullptr;
    ImageButton* title_ = nullptr;
    ImageButton* ok_ = nullptr;
    ImageButton* cancel_ = nullptr;
    ImageButton* apply_ = nullptr;
    ImageButton* keyPageButton_ = nullptr;
    ImageButton* macroPageButton_ = nullptr;
    ImageButton* mediaPageButton_ = nullptr;
    ImageButton* functionPageButton_ = nullptr;
    ImageButton* clear_ = nullptr;
    ImageButton* keyPicker_ = nullptr;
    QLabel* heading_ = nullptr;
    // Where the desktop keeps its own shortcuts while keys are captured.
    ShortcutsNotice shortcutsNotice_;
    std::unique_ptr<KeyCapture> capture_;
    ChoicePages* choices_ = nullptr;
    MacroPage* macroPage_ = nullptr;

    MessageSink messageSink_;
    QuestionSink questionSink_;
    std::function<void(const QUrl&)> urlOpener_;
};

} // namespace t740
