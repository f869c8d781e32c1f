// The assignment editor on its own, offscreen: what Apply writes for each
// choice, the macro page, the recorder fed with key events as the desktop
// delivers them (native scan code = evdev code + 8, the events' own
// timestamps), in-place delay edits, the key picker, Copy and Paste, and
// where the dialog opens.
#include "EditorWidgets.h"
#include "RecordingFrontEnd.h"
#include "core/app/AppContext.h"
#include "core/app/MacroRecorder.h"
#include "core/model/ImageModel.h"
#include "core/model/KeyButtons.h"
#include "core/model/KeyNames.h"
#include "core/model/MacroText.h"
#include "core/text/FormatText.h"
#include "core/text/TextTables.h"
#include "gui/editors/ActionListView.h"
#include "gui/editors/KeyEditor.h"
#include "gui/editors/KeyPicker.h"
#include "gui/editors/Placement.h"
#include "gui/skin/ImageButton.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

using namespace t740;
using guitest::ShownPage;
namespace fs = std::filesystem;

namespace {

// kRowA and kKeyA share the value 0x01E. The picker test relies on editing row kRowA opening the
// key list on kKeyA.
constexpr KeyRow kRowA = 0x01E;
constexpr KeyCode kKeyA = 0x01E, kKeyB = 0x030, kKeyPrint = 0x137, kKeyLeftWin = 0x15B;
constexpr int kButtonA = 1046; // any key button: the editor only keeps it

// Builds a macro record. actionCount is the list's length, and the actions are copied to the front
// of the record's fixed action array.
MacroRecord Macro(uint16_t id, const std::u16string& name,
                  std::initializer_list<MacroAction> actions = {}) {
    MacroRecord m;
    m.id = id;
    SetMacroName(m, name);
    m.actionCount = uint16_t(actions.size());
    std::copy(actions.begin(), actions.end(), m.actions.begin());
    return m;
}

// Each test gets a blank working model and a fresh editor bound to the fake front end. Sinks
// record messages, questions and opened links instead of showing them.
class Editor : public ::testing::Test {
public: // the Apply cases drive the fixture
    void SetUp() override {
        folder = fs::temp_directory_path() / ("t740-editor-" + std::to_string(getpid()));
        fs::remove_all(folder);
        // Only XDG_CONFIG_HOME moves into the test folder. The folder is not created here and is
        // removed in TearDown.
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        context.frontEnd = &frontEnd;
        context.texts = &texts;
        context.currentProfile = 0;
        ResetModel();
        // The editor's settings section is PROFILES, the same section ReadRecordDelayOption reads
        // in the recording test.
        editor = std::make_unique<KeyEditor>(context, SettingsKey::AppSection("PROFILES"),
                                             ProgramPaths::In(T740_DATA_DIR));
        editor->SetMessageSink(
            [this](const QString& text) { messages.push_back(text.toStdString()); });
        // Every question is recorded and answered with answer, so tests set it to false for No and
        // true for Yes.
        editor->SetQuestionSink([this](const QString& q) {
            questions.push_back(q.toStdString());
            return answer;
        });
        editor->SetUrlOpener([this](const QUrl& url) { opened.push_back(url); });
    }
    void TearDown() override {
        editor.reset();
        ResetModel();
        fs::remove_all(folder);
    }
    // Replaces the working model under ModelLock. It runs in SetUp, in TearDown and before every
    // Apply case, so no case sees another case's writes.
    static void ResetModel() {
        std::lock_guard lock(ModelLock());
        WorkingModel() = ImageModel{};
    }
    // Returns a copy taken under the lock, so the test compares a snapshot.
    static KeyAssignment Record(int profile, KeyRow row) {
        std::lock_guard lock(ModelLock());
        return WorkingModel().Record(profile, row);
    }

    void Open(KeyRow row = kRowA, bool macroOnly = false) {
        // A macro-only opening uses kMacroEditButton and any other uses kButtonA. processEvents
        // lets the show settle, including the keyboard grab, before the test looks.
        editor->Prepare({row, macroOnly ? kMacroEditButton : kButtonA, macroOnly, {}});
        editor->show();
        QApplication::processEvents();
    }
    // The editor's widget under this skin key.
    template <typename T = ImageButton> T& Widget(const char* skinKey) const {
        // Throws instead of returning null, so a missing widget fails the test with the skin key
        // in the message. Googletest reports an exception escaping a test body as a failure.
        T* w = guitest::EditorWidget<T>(*editor, skinKey);
        if (!w) throw std::logic_error(std::string("the editor has no ") + skinKey);
        return *w;
    }
    void Click(const char* skinKey) {
        ImageButton& b = Widget(skinKey);
        // This ASSERT returns from the helper only, but it still fails the test.
        ASSERT_TRUE(b.isEnabled() && b.isVisible()) << skinKey;
        QTest::mouseClick(&b, Qt::LeftButton);
    }
    // A key event as the desktop delivers it: to the widget that holds the
    // keyboard, else to the one with the focus.
    void Key(QEvent::Type type, int evdev, ulong time = 0, bool autoRepeat = false) {
        // The Qt key code is 0 and the text is empty, so the editor has only the native scan code,
        // evdev + 8, and the timestamp to go by. For KEY_A (30) the scan code is 38.
        QKeyEvent event(type, 0, Qt::NoModifier, quint32(evdev + 8), 0, 0, QString(), autoRepeat);
        event.setTimestamp(time);
        QWidget* target = QWidget::keyboardGrabber();
        // If nothing grabs the keyboard and nothing has focus, the editor itself gets the event.
        if (!target) target = QApplication::focusWidget();
        if (!target) target = editor.get();
        QApplication::sendEvent(target, &event);
    }
    void Tap(int evdev, ulong time = 0) {
        // Press and release carry the same timestamp.
        Key(QEvent::KeyPress, evdev, time);
        Key(QEvent::KeyRelease, evdev, time);
    }
    // A click whose press and release carry these times, as the record
    // button gets it from the desktop.
    void ClickAt(const char* skinKey, ulong time) {
        ImageButton* b = &Widget(skinKey);
        // The point (3,3) lies inside the button. The recorder times the first key from this
        // click: in the recording test, Record at 1000 and A at 1250 give 250 ms.
        const QPointF at(3, 3);
        QMouseEvent press(QEvent::MouseButtonPress, at, b->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        press.setTimestamp(time);
        QApplication::sendEvent(b, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, b->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        release.setTimestamp(time);
        QApplication::sendEvent(b, &release);
    }
    static bool WaitUntilShown(const QWidget& w) {
        // Up to 200 polls of 5 ms each, about one second.
        for (int i = 0; i < 200 && !w.isVisible(); ++i) QTest::qWait(5);
        return w.isVisible();
    }
    void TypeInto(QWidget* w, const QString& text) {
        // Ctrl+A selects the old text so the typed text replaces it. With empty text this only
        // selects, and the caller's Backspace then empties the field.
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier); // select all
        QTest::keyClicks(w, text);
    }
    static std::string KeyText(KeyCode key) {
        return QString::fromStdU16String(KeyName(LanguageTexts(0), key)).toStdString();
    }
    // The key box: the name of the key chosen.
    std::string KeyBox() const { return Widget<QLineEdit>("FUNC_KEY_INPUT").text().toStdString(); }
    QComboBox& MacroBox() const { return Widget<QComboBox>("FUNC_MACRO_LIST"); }
    ActionListView& ActionView() const { return Widget<ActionListView>("FUNC_MACRO_LIST2"); }
    // A recording lights the record button.
    bool Recording() const { return Widget("FUNC_MACRO_RECORD").Highlighted(); }
    // The action list's rows as they show: key, arrow, delay.
    std::vector<std::string> Rows() const {
        const QAbstractItemModel& m = *ActionView().model();
        std::vector<std::string> rows;
        for (int r = 0; r < m.rowCount(); ++r) {
            QStringList cells;
            // Cells are joined with '|' in column order, the same form Shown builds from actions,
            // so both sides compare as plain strings.
            for (int c = 0; c < m.columnCount(); ++c) cells << m.index(r, c).data().toString();
            rows.push_back(cells.join(QLatin1Char('|')).toStdString());
        }
        return rows;
    }
    static std::vector<std::string> Shown(const std::vector<MacroAction>& actions) {
        std::vector<std::string> rows;
        // Builds the expected rows through the same KeyText and ArrowText used to name keys and
        // arrows in the view.
        for (const MacroAction& a : actions)
            rows.push_back(KeyText(a.key) + "|" +
                           ActionListModel::ArrowText(a.state).toStdString() + "|" +
                           std::to_string(a.delay));
        return rows;
    }
    std::vector<int> SelectedRows() const {
        std::vector<int> rows;
        for (const QModelIndex& i : ActionView().selectionModel()->selectedRows())
            rows.push_back(i.row());
        return rows;
    }
    std::vector<std::string> MacroNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < MacroBox().count(); ++i)
            names.push_back(MacroBox().itemText(i).toStdString());
        return names;
    }
    void SetModelMacros(MacroList macros) {
        std::lock_guard lock(ModelLock());
        WorkingModel().macros = std::move(macros);
    }

    fs::path folder;
    LanguageTexts texts{0};
    fake::RecordingFrontEnd frontEnd;
    AppContext context;
    std::unique_ptr<KeyEditor> editor;
    std::vector<std::string> messages, questions;
    std::vector<QUrl> opened;
    bool answer = true;
};

// ---------------------------------------------------------------- Apply

struct ApplyCase {
    const char* name;
    KeyAssignment before; // the record of A in profile 0
    std::function<void(Editor&)> edit;
    KeyAssignment expected;
};

TEST_F(Editor, ApplyWritesWhatWasChosen) {
    // Giving key A to row A and pressing OK with nothing chosen both store a default record. A
    // record kind the editor does not make passes through OK unchanged.
    const ApplyCase cases[] = {
        {"another key", {}, [](Editor& t) { t.Tap(KEY_B); }, {kAssignKey, 0, kKeyB, 0, 0}},
        {"the key given to itself",
         {kAssignKey, 0, kKeyB, 0, 0},
         [](Editor& t) { t.Tap(KEY_A); },
         {}},
        {"OK without a key", {}, [](Editor&) {}, {}},
        {"Print Screen and the Windows key are keys like any other",
         {},
         [](Editor& t) {
             // The key box names Print Screen at once, and the next tap replaces it.
             t.Tap(KEY_SYSRQ);
             EXPECT_EQ(t.KeyBox(), KeyText(kKeyPrint));
             t.Tap(KEY_LEFTMETA);
         },
         {kAssignKey, 0, kKeyLeftWin, 0, 0}},
        {"a media key is not taken",
         {},
         [](Editor& t) {
             t.Tap(KEY_B);
             // Mute is not taken, so B stays chosen.
             t.Tap(KEY_MUTE);
         },
         {kAssignKey, 0, kKeyB, 0, 0}},
        {"holding a key keeps its first press",
         {},
         [](Editor& t) {
             t.Key(QEvent::KeyPress, KEY_B);
             // autoRepeat true marks the repeat of a held key, which is ignored, so B stays.
             t.Key(QEvent::KeyPress, KEY_C, 0, true); // not a fresh press
         },
         {kAssignKey, 0, kKeyB, 0, 0}},
        {"a mouse function",
         {},
         [](Editor& t) {
             QTest::mouseClick(&t.Widget<QCheckBox>("FUNC_KEY_RADIO_MOU"), Qt::LeftButton);
             // Entry 4 of the mouse list is stored as kKeyWheelDown under kind kAssignKey.
             t.Widget<QComboBox>("FUNC_MOUSE_SELECT").setCurrentIndex(4);
             // With the mouse box checked, typed keys are ignored.
             t.Tap(KEY_B); // the keyboard box is off: not taken
         },
         {kAssignKey, 0, kKeyWheelDown, 0, 0}},
        {"a mouse function shown again",
         {kAssignKey, 0, kKeyMouseRight, 0, 0},
         [](Editor& t) { EXPECT_TRUE(t.Widget<QCheckBox>("FUNC_KEY_RADIO_MOU").isChecked()); },
         {kAssignKey, 0, kKeyMouseRight, 0, 0}},
        {"a multimedia entry",
         {},
         [](Editor& t) {
             t.Click("CONTROL_MEDIA");
             // Media and function entries store their list index as the value: index 3 here gives
             // {kAssignMedia, 0, 3}, and index 10 below gives 10.
             t.Widget<QComboBox>("FUNC_MEDIA_SELECT").setCurrentIndex(3);
         },
         {kAssignMedia, 0, 3, 0, 0}},
        {"a function entry",
         {},
         [](Editor& t) {
             t.Click("CONTROL_FUNCTION");
             t.Widget<QComboBox>("FUNC_FUNCTION_SELECT").setCurrentIndex(10);
         },
         {kAssignDeviceFunction, 0, 10, 0, 0}},
        {"the macro page without macros", {}, [](Editor& t) { t.Click("CONTROL_MACRO"); }, {}},
        {"Clear gives the key its own function",
         {kAssignMedia, 0, 5, 0, 0},
         [](Editor& t) {
             t.Click("CONTROL_CLEAR");
             // Clear returns to the key page, and OK then stores a default record.
             EXPECT_EQ(ShownPage(*t.editor), "CONTROL_KEY");
         },
         {}},
        {"a record the editor does not make is kept",
         {kAssignDisabled, 0, 0, 0, 0},
         [](Editor&) {},
         {kAssignDisabled, 0, 0, 0, 0}},
    };
    // Each case starts from a reset model and a freshly opened editor. OK must close the editor
    // and bring OpenCount back to 0.
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModel();
        {
            std::lock_guard lock(ModelLock());
            WorkingModel().Record(0, kRowA) = c.before;
        }
        Open();
        c.edit(*this);
        Click("CONTROL_OK");
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(Record(0, kRowA), c.expected);
        EXPECT_EQ(editor->OpenCount(), 0);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Editor, ApplyIsEnabledExactlyWhileModifiedAndWritesOnlyTheCurrentProfile) {
    // Apply writes to the context's current profile, here profile 2, and leaves profile 0
    // untouched.
    context.currentProfile = 2;
    Open();
    ImageButton* apply = &Widget("CONTROL2_APPLY");
    // Apply stays disabled until something is edited.
    EXPECT_FALSE(apply->isEnabled());
    Tap(KEY_B);
    EXPECT_TRUE(apply->isEnabled());
    Click("CONTROL2_APPLY");
    // Apply writes the record, marks the settings modified, asks the front end for one refresh and
    // keeps the dialog open, after which the button is disabled again.
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(Record(2, kRowA), (KeyAssignment{kAssignKey, 0, kKeyB, 0, 0}));
    EXPECT_EQ(Record(0, kRowA), KeyAssignment{});
    EXPECT_TRUE(context.SettingsModified());
    EXPECT_EQ(frontEnd.Calls(), std::vector<std::string>{"refresh"});

    // Without a known profile nothing is written.
    context.currentProfile = -1;
    // With currentProfile -1, Apply writes nothing and shows APPLY_PROMPT.
    Tap(KEY_C);
    Click("CONTROL2_APPLY");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], LookupText("APPLY_PROMPT", 0));
    EXPECT_EQ(Record(2, kRowA), (KeyAssignment{kAssignKey, 0, kKeyB, 0, 0}));
}

TEST_F(Editor, DeletedMacrosTakeTheirKeysAlongInEveryProfile) {
    SetModelMacros({Macro(1, u"Fire"), Macro(2, u"Reload")});
    {
        std::lock_guard lock(ModelLock());
        // Records hold kind, cycles and macro id in that order: profiles 1 and 3 play macro 2
        // once, and profile 2 plays macro 1.
        WorkingModel().Record(1, 0x10) = {kAssignMacro, 1, 2, 0, 0};
        WorkingModel().Record(3, 0x11) = {kAssignMacro, 1, 2, 0, 0};
        WorkingModel().Record(2, 0x12) = {kAssignMacro, 1, 1, 0, 0}; // Fire stays
    }
    Open();
    Click("CONTROL_MACRO");
    // Index 1 is Reload, which keys use, so Delete asks first.
    MacroBox().setCurrentIndex(1);
    answer = false;
    Click("FUNC_MACRO_DELETE"); // keys use it: asked, and kept on No
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(MacroNames(), (std::vector<std::string>{"Fire", "Reload"}));
    answer = true;
    Click("FUNC_MACRO_DELETE");
    EXPECT_EQ(MacroNames(), std::vector<std::string>{"Fire"});
    // A new macro takes the free id 2; the keys of the old one do not follow it.
    Click("FUNC_MACRO_ADD");
    // The new macro is named "Macro 1", because no existing name begins with it.
    EXPECT_EQ(MacroNames(), (std::vector<std::string>{"Fire", "Macro 1"}));
    Click("CONTROL_OK");

    // Keys of the deleted macro become kAssignDefault with their other fields kept. Fire's key is
    // untouched.
    EXPECT_EQ(Record(1, 0x10), (KeyAssignment{kAssignDefault, 1, 2, 0, 0}));
    EXPECT_EQ(Record(3, 0x11), (KeyAssignment{kAssignDefault, 1, 2, 0, 0}));
    EXPECT_EQ(Record(2, 0x12), (KeyAssignment{kAssignMacro, 1, 1, 0, 0}));
    // The edited key plays the new macro, once.
    EXPECT_EQ(Record(0, kRowA), (KeyAssignment{kAssignMacro, 1, 2, 0, 0}));
    std::lock_guard lock(ModelLock());
    ASSERT_EQ(WorkingModel().macros.size(), 2u);
    EXPECT_EQ(MacroName(WorkingModel().macros[1]), u"Macro 1");
    EXPECT_EQ(WorkingModel().macros[1].id, 2);
    // After OK the added macro is stored with isNew 0.
    EXPECT_EQ(WorkingModel().macros[1].isNew, 0);
}

TEST_F(Editor, CancelAndCancelIfOpenKeepTheModel) {
    SetModelMacros({Macro(1, u"Fire")});
    Open();
    Tap(KEY_B);
    Click("CONTROL_CANCEL");
    EXPECT_EQ(Record(0, kRowA), KeyAssignment{});
    Open();
    Click("CONTROL_MACRO");
    Click("FUNC_MACRO_ADD");
    // CancelIfOpen closes the editor and drops the added macro. It returns true again when the
    // editor is already closed.
    EXPECT_TRUE(editor->CancelIfOpen());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(editor->OpenCount(), 0);
    EXPECT_TRUE(editor->CancelIfOpen()); // closed: nothing to do
    std::lock_guard lock(ModelLock());
    EXPECT_EQ(WorkingModel().macros.size(), 1u);
    EXPECT_FALSE(context.SettingsModified());
}

// ---------------------------------------------------------------- keys

TEST_F(Editor, TheKeyboardIsHeldOnlyWhileAKeyOrAMacroIsCaptured) {
    SetModelMacros({Macro(1, u"Fire")});
    Open();
    // The key page grabs the keyboard as soon as the editor opens.
    EXPECT_EQ(QWidget::keyboardGrabber(), editor.get());
    Click("CONTROL_MACRO");
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    Click("FUNC_MACRO_RECORD");
    EXPECT_TRUE(Recording());
    EXPECT_EQ(QWidget::keyboardGrabber(), editor.get());
    Click("CONTROL_MEDIA"); // another page stops the recording
    EXPECT_FALSE(Recording());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    Click("CONTROL_KEY");
    EXPECT_EQ(QWidget::keyboardGrabber(), editor.get());
    Click("CONTROL_CANCEL");
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

TEST_F(Editor, EnterAndEscapeDoNotCloseItAndF1OpensTheHelp) {
    Open();
    Click("CONTROL_MEDIA");
    // Return and Escape sent to the dialog on the media page leave it open.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        QTest::keyClick(editor.get(), Qt::Key(key));
        EXPECT_TRUE(editor->isVisible());
    }
    // F1 goes to the URL opener with a local file ending in index.html.
    QTest::keyClick(editor.get(), Qt::Key_F1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].toLocalFile().endsWith("index.html"));
}

TEST_F(Editor, TheKeyPickerChoosesAKeyAsAPressWould) {
    Open();
    QTest::mouseClick(&Widget<QCheckBox>("FUNC_KEY_RADIO_MOU"), Qt::LeftButton);
    bool seen = false;
    // The picker runs modally, so Click blocks inside it. A zero-delay timer queued beforehand
    // runs in the picker's event loop and drives it from there.
    QTimer::singleShot(0, [&] {
        auto* picker = qobject_cast<KeyPicker*>(QApplication::activeModalWidget());
        ASSERT_TRUE(picker);
        seen = true;
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr); // the filter takes typing
        auto* filter = picker->findChild<QLineEdit*>("filter");
        auto* keys = picker->findChild<QListWidget*>("keys");
        if (!filter || !keys) {
            ADD_FAILURE() << "the picker has no filter or no key list";
            return picker->reject();
        }
        // An empty key box: the list opens on the key being edited.
        EXPECT_EQ(keys->currentItem()->data(Qt::UserRole).toInt(), kKeyA);
        // Typing "print" in the filter leaves exactly one key visible, and Return takes it.
        QTest::keyClicks(filter, "print");
        int shown = 0;
        for (int i = 0; i < keys->count(); ++i) shown += !keys->item(i)->isHidden();
        EXPECT_EQ(shown, 1);
        QTest::keyClick(filter, Qt::Key_Return);
    });
    Click("CONTROL_OSK");
    EXPECT_TRUE(seen);
    // The picker's choice fills the key box and checks the keyboard box again, although the mouse
    // box had been checked. It also brings the keyboard grab back.
    EXPECT_EQ(KeyBox(), KeyText(kKeyPrint));
    EXPECT_TRUE(Widget<QCheckBox>("FUNC_KEY_RADIO_KB").isChecked());
    EXPECT_EQ(QWidget::keyboardGrabber(), editor.get());

    // Opened again, it shows the key the box holds.
    QTimer::singleShot(0, [&] {
        auto* picker = qobject_cast<KeyPicker*>(QApplication::activeModalWidget());
        ASSERT_TRUE(picker);
        auto* keys = picker->findChild<QListWidget*>("keys");
        EXPECT_TRUE(keys && keys->currentItem() &&
                    keys->currentItem()->data(Qt::UserRole).toInt() == kKeyPrint);
        picker->reject();
    });
    Click("CONTROL_OSK");
    Click("CONTROL_OK");
    EXPECT_EQ(Record(0, kRowA), (KeyAssignment{kAssignKey, 0, kKeyPrint, 0, 0}));
}

TEST_F(Editor, TheMacroOnlyEditorShowsNoBlankPageButtonsAndTitlesItsOwnWork) {
    // The title comes from the text table upper-cased, not from the skin.
    const auto title = [this] { return Widget("CONTROL_TITLE").text(); };
    const auto upper = [](const char* key) {
        return QString::fromStdString(LookupText(key, 0)).toUpper();
    };
    Open();
    EXPECT_EQ(title(), upper("KEY_EDITOR_TITLE")) << "the skin leaves the words to the program";
    for (const char* page : {"CONTROL_KEY", "CONTROL_MEDIA", "CONTROL_FUNCTION"})
        EXPECT_TRUE(Widget(page).isVisible()) << page;
    Click("CONTROL_CANCEL");
    // A macro-only opening hides the page buttons it cannot use and titles itself as the macro
    // editor.
    Open(kRowA, true);
    EXPECT_EQ(title(), upper("MACRO_EDITOR_TITLE"));
    for (const char* page : {"CONTROL_KEY", "CONTROL_MEDIA", "CONTROL_FUNCTION"})
        EXPECT_FALSE(Widget(page).isVisible()) << page << ": a page it cannot open";
    EXPECT_TRUE(Widget("CONTROL_MACRO").isVisible());

    // The action list's buttons read alike: a long caption does not shrink alone.
    const int size = Widget("FUNC_MACRO_UP").CaptionFont().pointSize();
    for (const char* b :
         {"FUNC_MACRO_DELETE2", "FUNC_MACRO_CLEAR", "FUNC_MACRO_UP_TOP", "FUNC_MACRO_DOWN",
          "FUNC_MACRO_DOWN_BOTTOM", "FUNC_MACRO_COPY", "FUNC_MACRO_PASTE"})
        EXPECT_EQ(Widget(b).CaptionFont().pointSize(), size) << b;
}

// ---------------------------------------------------------------- macros

TEST_F(Editor, TheMacrosAndTheActionsDeleteButtonsAreToldApart) {
    const auto name = [this](const char* skinKey) {
        // Reads each button's accessible name, or an empty string if Qt gives no interface.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&Widget(skinKey));
        return a ? a->text(QAccessible::Name).toStdString() : std::string();
    };
    Open(kRowA, true);
    // Both captions read "Delete"; one of them takes the whole macro away.
    EXPECT_EQ(Widget("FUNC_MACRO_DELETE").text(), Widget("FUNC_MACRO_DELETE2").text());
    for (int language : {0, 3}) {
        // Switched through OnLanguage while the editor is open, the names follow languages 0 and
        // 3.
        editor->OnLanguage(language);
        EXPECT_EQ(name("FUNC_MACRO_DELETE"), LookupText("ACC_MACRO_DELETE", language));
        EXPECT_EQ(name("FUNC_MACRO_DELETE2"), LookupText("ACC_ACTION_DELETE", language));
    }
}

TEST_F(Editor, NewMacroNamesPassOverNamesThatBeginWithThem) {
    // "Macro 10" begins with "Macro 1", so the first free name is "Macro 2", then "Macro 3". Each
    // new macro becomes the current entry, here index 2.
    SetModelMacros({Macro(1, u"Macro 10")});
    Open(kRowA, true);
    EXPECT_EQ(ShownPage(*editor), "CONTROL_MACRO");
    Click("FUNC_MACRO_ADD");
    Click("FUNC_MACRO_ADD");
    EXPECT_EQ(MacroNames(), (std::vector<std::string>{"Macro 10", "Macro 2", "Macro 3"}));
    EXPECT_EQ(MacroBox().currentIndex(), 2);
}

TEST_F(Editor, TheHundredAndFirstMacroIsRefused) {
    MacroList all;
    // Fills the list with kMaxMacros macros, numbered from id 1.
    for (uint16_t id = 1; id <= kMaxMacros; ++id) all.push_back(Macro(id, u"M"));
    SetModelMacros(all);
    Open(kRowA, true);
    Click("FUNC_MACRO_ADD");
    ASSERT_EQ(messages.size(), 1u);
    // The refusal message names 100, and no macro is added.
    EXPECT_EQ(messages[0], FormatText(LookupText("MACRO_ERR_MAX", 0), 100));
    EXPECT_EQ(size_t(MacroBox().count()), kMaxMacros);
}

TEST_F(Editor, CyclesStayBetweenOneAnd255AndGoWithTheAssignment) {
    SetModelMacros({Macro(1, u"Fire")});
    Open();
    Click("CONTROL_MACRO");
    QLineEdit& cycles = Widget<QLineEdit>("FUNC_MACRO_CYCLES");
    // Emptied while typing, the field stays empty: typing 5 gives 5.
    TypeInto(&cycles, "");
    QTest::keyClick(&cycles, Qt::Key_Backspace);
    EXPECT_EQ(cycles.text(), "");
    QTest::keyClicks(&cycles, "5");
    EXPECT_EQ(cycles.text(), "5");
    // What is left when the field is left settles between 1 and 255.
    TypeInto(&cycles, "0");
    EXPECT_EQ(cycles.text(), "0");
    QTest::keyClick(&cycles, Qt::Key_Return);
    // Leaving the field with Return settles 0 to 1.
    EXPECT_EQ(cycles.text(), "1");
    TypeInto(&cycles, "300");
    // 300 is cut to 255 while typing, before the field is left.
    EXPECT_EQ(cycles.text(), "255");
    TypeInto(&cycles, "7");
    Click("CONTROL_OK");
    // The record carries the cycle count in its second field and macro id 1, and the macro stores
    // the count too.
    EXPECT_EQ(Record(0, kRowA), (KeyAssignment{kAssignMacro, 7, 1, 0, 0}));
    {
        std::lock_guard lock(ModelLock());
        EXPECT_EQ(WorkingModel().macros[0].cycles, 7);
    }

    // An empty field at OK is kept as one play.
    Open();
    Click("CONTROL_MACRO");
    TypeInto(&Widget<QLineEdit>("FUNC_MACRO_CYCLES"), "");
    QTest::keyClick(&Widget<QLineEdit>("FUNC_MACRO_CYCLES"), Qt::Key_Backspace);
    Click("CONTROL_OK");
    // An empty field at OK is stored as 1 in both the record and the macro.
    EXPECT_EQ(Record(0, kRowA).extra, 1) << "cycles";
    std::lock_guard lock(ModelLock());
    EXPECT_EQ(WorkingModel().macros[0].cycles, 1);
}

TEST_F(Editor, RenamingTypesIntoTheCurrentMacroAndAnEmptyListGetsANewOne) {
    Open(kRowA, true);
    // The macro as Apply writes it: one, of this name and the first id.
    const auto expectMacro = [](const std::u16string& name) {
        std::lock_guard lock(ModelLock());
        ASSERT_EQ(WorkingModel().macros.size(), 1u);
        EXPECT_EQ(MacroName(WorkingModel().macros[0]), name);
        EXPECT_EQ(WorkingModel().macros[0].id, 1);
    };
    // With no macros, typing into the combo box's edit creates the macro, and later typing renames
    // it instead of adding another.
    QTest::keyClicks(MacroBox().lineEdit(), "Jump");
    EXPECT_EQ(MacroNames(), std::vector<std::string>{"Jump"});
    Click("CONTROL2_APPLY");
    expectMacro(u"Jump");
    QTest::keyClicks(MacroBox().lineEdit(), "er");
    EXPECT_EQ(MacroNames(), std::vector<std::string>{"Jumper"});
    Click("CONTROL_OK");
    expectMacro(u"Jumper");
}

TEST_F(Editor, RecordingTakesKeysWithTheirOwnTimes) {
    // Fire holds one B press with delay 0. That row gets the wait before the first recorded key.
    SetModelMacros({Macro(1, u"Fire", {{0, kKeyB, kKeyPress}})});
    Open();
    Click("CONTROL_MACRO");
    ASSERT_EQ(Rows().size(), 1u);
    // Record delays is off at first; it is kept under a name of its own.
    const SettingsKey profiles = SettingsKey::AppSection("PROFILES");
    EXPECT_EQ(ReadRecordDelayOption(profiles), 0);
    // The checkbox writes the option at once, under its own name in PROFILES.
    QTest::mouseClick(&Widget<QCheckBox>("FUNC_MACRO_RECORD_DELAY"), Qt::LeftButton);
    EXPECT_EQ(ReadRecordDelayOption(profiles), 1);
    ClickAt("FUNC_MACRO_RECORD", 1000);
    ASSERT_TRUE(Recording());
    // The macro list is locked while recording.
    EXPECT_FALSE(MacroBox().isEnabled());
    Key(QEvent::KeyPress, KEY_A, 1250);
    // Repeats marked autoRepeat are dropped, so A counts as pressed at 1250 and released at 1800.
    Key(QEvent::KeyRelease, KEY_A, 1700, true); // the system's repeats
    Key(QEvent::KeyPress, KEY_A, 1700, true);
    Key(QEvent::KeyRelease, KEY_A, 1800);
    // Mute is dropped.
    Key(QEvent::KeyPress, KEY_MUTE, 1850); // media keys play on the desktop
    Key(QEvent::KeyPress, KEY_SYSRQ, 1900);
    Key(QEvent::KeyRelease, KEY_SYSRQ, 1930);
    Click("FUNC_MACRO_RECORD");
    EXPECT_FALSE(Recording());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    // The wait from Record to the first key is the old last row's.
    const std::vector<MacroAction> expected = {{250, kKeyB, kKeyPress},
                                               {550, kKeyA, kKeyPress},
                                               {100, kKeyA, kKeyRelease},
                                               {30, kKeyPrint, kKeyPress},
                                               {0, kKeyPrint, kKeyRelease}};
    // Each delay is the time to the next event: B gets 1250 − 1000 = 250, A down 1800 − 1250 =
    // 550, A up 1900 − 1800 = 100, Print down 1930 − 1900 = 30, and the last row 0.
    EXPECT_EQ(Rows(), Shown(expected));
    EXPECT_TRUE(Widget("CONTROL2_APPLY").isEnabled());

    // With record delays off, every gap is 50 ms.
    QTest::mouseClick(&Widget<QCheckBox>("FUNC_MACRO_RECORD_DELAY"), Qt::LeftButton);
    EXPECT_EQ(ReadRecordDelayOption(profiles), 0);
    // Add gives a new, empty macro to record into.
    Click("FUNC_MACRO_ADD");
    ClickAt("FUNC_MACRO_RECORD", 5000);
    Key(QEvent::KeyPress, KEY_A, 5100);
    Key(QEvent::KeyRelease, KEY_A, 9000);
    Key(QEvent::KeyPress, KEY_B, 9999);
    Click("FUNC_MACRO_RECORD");
    // B, pressed last without a release, is kept as a press with delay 0.
    EXPECT_EQ(Rows(),
              Shown({{50, kKeyA, kKeyPress}, {50, kKeyA, kKeyRelease}, {0, kKeyB, kKeyPress}}));
    Click("CONTROL_OK");
    std::lock_guard lock(ModelLock());
    ASSERT_EQ(WorkingModel().macros.size(), 2u);
    // After OK, the first macro holds the five recorded actions exactly.
    EXPECT_EQ(std::vector<MacroAction>(MacroActions(WorkingModel().macros[0]).begin(),
                                       MacroActions(WorkingModel().macros[0]).end()),
              expected);
}

TEST_F(Editor, AStepsKeyListOpensTwentyRowsHigh) {
    SetModelMacros({Macro(1, u"Fire", {{10, kKeyA, kKeyPress}})});
    Open(kRowA, true);
    ActionListView& view = ActionView();
    const QModelIndex at = view.model()->index(0, ActionListModel::kKeyColumn);
    view.setCurrentIndex(at);
    // Editing the key cell opens a combo box whose popup must appear. Its window height is held to
    // about twenty rows, allowing one row of margin.
    view.edit(at);
    auto* keys = qobject_cast<QComboBox*>(view.indexWidget(at));
    ASSERT_TRUE(keys);
    ASSERT_TRUE(WaitUntilShown(*keys->view()));
    const int row = keys->view()->sizeHintForRow(0);
    ASSERT_GT(row, 0);
    EXPECT_LE(keys->view()->window()->height(), 21 * row) << "not a column over the dialog";
    keys->hidePopup();
    // EndEdit closes the cell editor so the next test starts clean.
    view.EndEdit();
}

TEST_F(Editor, DelaysAreEditedInPlaceAndRowsMoveWithTheirDelays) {
    SetModelMacros({Macro(
        1, u"Fire", {{10, kKeyA, kKeyPress}, {20, kKeyA, kKeyRelease}, {30, kKeyB, kKeyPress}})});
    Open(kRowA, true);
    ActionListView& view = ActionView();
    const auto editDelay = [&](int row, const QString& text) {
        // Sets the text in the cell's line edit, ends the edit, and lets queued events run before
        // the value is read back.
        const QModelIndex at = view.model()->index(row, ActionListModel::kDelayColumn);
        view.setCurrentIndex(at);
        view.edit(at);
        auto* box = qobject_cast<QLineEdit*>(view.indexWidget(at));
        ASSERT_TRUE(box);
        box->setText(text);
        view.EndEdit();
        QApplication::processEvents();
    };
    const auto delay = [&](int row) {
        return view.model()->index(row, ActionListModel::kDelayColumn).data().toString();
    };
    editDelay(0, "12345");
    // 12345 comes back as 12340, with no message.
    EXPECT_EQ(delay(0), "12340");
    EXPECT_TRUE(messages.empty());
    editDelay(1, "50000");
    // 50000 is cut to 40000, and one message names the 40000 limit.
    EXPECT_EQ(delay(1), "40000");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], FormatText(LookupText("MACRO_ACTION_ERR_DELAY_MAX", 0), 40000));

    view.setCurrentIndex(view.model()->index(0, 0));
    // Bottom moves row 0 to the end with its delay, and the selection follows it to row 2.
    Click("FUNC_MACRO_DOWN_BOTTOM");
    EXPECT_EQ(
        Rows(),
        Shown({{40000, kKeyA, kKeyRelease}, {30, kKeyB, kKeyPress}, {12340, kKeyA, kKeyPress}}));
    EXPECT_EQ(SelectedRows(), std::vector<int>{2});
    view.setCurrentIndex(view.model()->index(1, 0));
    // Delete2 removes only the selected step.
    Click("FUNC_MACRO_DELETE2");
    EXPECT_EQ(Rows(), Shown({{40000, kKeyA, kKeyRelease}, {12340, kKeyA, kKeyPress}}));

    answer = false;
    // Clear asks first; No keeps both rows.
    Click("FUNC_MACRO_CLEAR");
    EXPECT_EQ(Rows().size(), 2u);
    answer = true;
    Click("FUNC_MACRO_CLEAR");
    EXPECT_TRUE(Rows().empty());
    // Each Clear asked exactly once.
    EXPECT_EQ(questions.size(), 2u);
}

TEST_F(Editor, CopyAndPasteCarryAMacroAsText) {
    const std::initializer_list<MacroAction> actions = {{120, kKeyA, kKeyPress},
                                                        {0, kKeyA, kKeyRelease},
                                                        {40000, 0x047, kKeyPress},
                                                        {0, 0x047, kKeyRelease}};
    SetModelMacros({Macro(1, u"Fire", actions)});
    Open(kRowA, true);
    Click("FUNC_MACRO_COPY");
    // Copy writes the key, its state and its delay for each step, separated by commas. Code 0x047
    // reads as Num 7 in language 0.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "A down 120, A up 0, Num 7 down 40000, Num 7 up 0");
    Click("FUNC_MACRO_ADD");
    // Pasting into the new macro reproduces the same rows.
    Click("FUNC_MACRO_PASTE");
    EXPECT_EQ(Rows(), Shown(actions));

    // Text that does not read changes nothing and says why.
    QGuiApplication::clipboard()->setText("A sideways 10");
    Click("FUNC_MACRO_PASTE");
    ASSERT_EQ(messages.size(), 1u);
    // Text that does not parse is quoted in the message, and the rows stay as they were.
    EXPECT_NE(messages[0].find("A sideways 10"), std::string::npos) << messages[0];
    EXPECT_EQ(Rows(), Shown(actions));
    Click("CONTROL_OK");
    std::lock_guard lock(ModelLock());
    ASSERT_EQ(WorkingModel().macros.size(), 2u);
    // Both macros are stored, and the pasted one has four actions.
    EXPECT_EQ(WorkingModel().macros[1].actionCount, 4);
}

// ---------------------------------------------------------------- placement

TEST(EditorPlacement, SitsOnTheFirstSideOfTheKeyWithRoom) {
    struct Case {
        const char* name;
        QRect key, screen;
        bool centred;
        QPoint expected;
    };
    const QSize dialog(560, 482);
    const QRect fullHd(0, 0, 1920, 1080);
    // The dialog is 560×482. Below right puts it at the key's bottom-right corner, (140, 140). For
    // a key at y 900, 940 + 482 passes 1080, so the dialog goes above, at 900 − 482 = 418. Near
    // the right edge it goes left, at 1700 − 560 = 1140.
    const Case cases[] = {
        {"below right", QRect(100, 100, 40, 40), fullHd, false, {140, 140}},
        {"above right", QRect(100, 900, 40, 40), fullHd, false, {140, 418}},
        {"below left", QRect(1700, 100, 40, 40), fullHd, false, {1140, 140}},
        {"above left", QRect(1700, 900, 40, 40), fullHd, false, {1140, 418}},
        {"nowhere: below right",
         QRect(500, 400, 40, 40),
         QRect(0, 0, 1000, 800),
         false,
         {540, 440}},
        {"just fits below right", QRect(0, 0, 40, 40), QRect(0, 0, 600, 522), false, {40, 40}},
        {"centred, rounding down", QRect(), QRect(0, 0, 1921, 1081), true, {680, 299}},
        {"on a second screen",
         QRect(2020, 100, 40, 40),
         QRect(1920, 0, 1280, 1024),
         false,
         {2060, 140}},
    };
    // With no side free on a 1000×800 screen, the dialog still opens below right. Fitting is
    // inclusive: 40 + 560 = 600 and 40 + 482 = 522 fill the screen exactly. Centred placement
    // ignores the key: (1921 − 560) / 2 = 680.5 and (1081 − 482) / 2 = 299.5 round down to 680 and
    // 299. Positions stay in absolute screen coordinates, so a second screen starting at x 1920
    // works the same way.
    for (const Case& c : cases)
        EXPECT_EQ(EditorPlacement(c.key, dialog, c.screen, c.centred), c.expected) << c.name;
}

} // namespace
