// The assignment editor on its own, offscreen: what Apply writes for each
// choice, the macro page, the recorder fed with key events as the desktop
// delivers them (native scan code = evdev code + 8, the events' own
// timestamps), in-place delay edits, the key picker, Copy and Paste, and
// where the dialog opens.
#include "RecordingFrontEnd.h"
#include "core/app/AppContext.h"
#include "core/model/ImageModel.h"
#include "core/model/KeyNames.h"
#include "core/model/MacroText.h"
#include "core/text/FormatText.h"
#include "core/text/TextTables.h"
#include "gui/editors/ActionListView.h"
#include "gui/editors/EditorIds.h"
#include "gui/editors/KeyEditor.h"
#include "gui/editors/KeyPicker.h"
#include "gui/editors/Placement.h"
#include "gui/skin/ImageButton.h"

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
namespace ids = t740::editor_ids;
namespace fs = std::filesystem;

namespace {

constexpr KeyRow kRowA = 0x01E;
constexpr KeyCode kKeyA = 0x01E, kKeyB = 0x030, kKeyPrint = 0x137, kKeyLeftWin = 0x15B;
constexpr int kButtonA = 1046; // any key button: the editor only keeps it

MacroRecord Macro(uint16_t id, const std::u16string& name,
                  std::initializer_list<MacroAction> actions = {}) {
    MacroRecord m;
    m.id = id;
    SetMacroName(m, name);
    m.actionCount = uint16_t(actions.size());
    std::copy(actions.begin(), actions.end(), m.actions.begin());
    return m;
}

class Editor : public ::testing::Test {
public: // the Apply cases drive the fixture
    void SetUp() override {
        folder = fs::temp_directory_path() / ("t740-editor-" + std::to_string(getpid()));
        fs::remove_all(folder);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        context.frontEnd = &frontEnd;
        context.texts = &texts;
        context.currentProfile = 0;
        ResetModel();
        editor = std::make_unique<KeyEditor>(context, SettingsKey::AppSection("PROFILES"),
                                             ProgramPaths::In(T740_DATA_DIR));
        editor->SetMessageSink(
            [this](const QString& text) { messages.push_back(text.toStdString()); });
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
    static void ResetModel() {
        std::lock_guard lock(ModelLock());
        WorkingModel() = ImageModel{};
    }
    static KeyAssignment Record(int profile, KeyRow row) {
        std::lock_guard lock(ModelLock());
        return WorkingModel().Record(profile, row);
    }

    void Open(KeyRow row = kRowA, bool macroOnly = false) {
        editor->Prepare({row, macroOnly ? ids::kMacroOnlyButton : kButtonA, macroOnly, {}});
        editor->show();
        QApplication::processEvents();
    }
    void Click(int id) {
        ImageButton* b = editor->Button(id);
        ASSERT_TRUE(b && b->isEnabled() && b->isVisible()) << "button " << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // A key event as the desktop delivers it: to the widget that holds the
    // keyboard, else to the one with the focus.
    void Key(QEvent::Type type, int evdev, ulong time = 0, bool autoRepeat = false) {
        QKeyEvent event(type, 0, Qt::NoModifier, quint32(evdev + 8), 0, 0, QString(), autoRepeat);
        event.setTimestamp(time);
        QWidget* target = QWidget::keyboardGrabber();
        if (!target) target = QApplication::focusWidget();
        if (!target) target = editor.get();
        QApplication::sendEvent(target, &event);
    }
    void Tap(int evdev, ulong time = 0) {
        Key(QEvent::KeyPress, evdev, time);
        Key(QEvent::KeyRelease, evdev, time);
    }
    // A click whose press and release carry these times, as the record
    // button gets it from the desktop.
    void ClickAt(int id, ulong time) {
        ImageButton* b = editor->Button(id);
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
    void TypeInto(QWidget* w, const QString& text) {
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier); // select all
        QTest::keyClicks(w, text);
    }
    std::vector<MacroAction> Rows() const { return editor->Actions().Rows(); }
    std::vector<std::string> MacroNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < editor->MacroCombo().count(); ++i)
            names.push_back(editor->MacroCombo().itemText(i).toStdString());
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
             t.Tap(KEY_SYSRQ);
             EXPECT_EQ(t.editor->ChosenKey(), kKeyPrint);
             t.Tap(KEY_LEFTMETA);
         },
         {kAssignKey, 0, kKeyLeftWin, 0, 0}},
        {"a media key is not taken",
         {},
         [](Editor& t) {
             t.Tap(KEY_B);
             t.Tap(KEY_MUTE);
         },
         {kAssignKey, 0, kKeyB, 0, 0}},
        {"holding a key keeps its first press",
         {},
         [](Editor& t) {
             t.Key(QEvent::KeyPress, KEY_B);
             t.Key(QEvent::KeyPress, KEY_C, 0, true); // not a fresh press
         },
         {kAssignKey, 0, kKeyB, 0, 0}},
        {"a mouse function",
         {},
         [](Editor& t) {
             QTest::mouseClick(t.editor->Control(ids::kMouseCheck), Qt::LeftButton);
             static_cast<QComboBox*>(t.editor->Control(ids::kMouseCombo))->setCurrentIndex(4);
             t.Tap(KEY_B); // the keyboard box is off: not taken
         },
         {kAssignKey, 0, kKeyWheelDown, 0, 0}},
        {"a mouse function shown again",
         {kAssignKey, 0, kKeyMouseRight, 0, 0},
         [](Editor& t) {
             EXPECT_TRUE(static_cast<QCheckBox*>(t.editor->Control(ids::kMouseCheck))->isChecked());
         },
         {kAssignKey, 0, kKeyMouseRight, 0, 0}},
        {"a multimedia entry",
         {},
         [](Editor& t) {
             t.Click(ids::kPageMedia);
             static_cast<QComboBox*>(t.editor->Control(ids::kMediaCombo))->setCurrentIndex(3);
         },
         {kAssignMedia, 0, 3, 0, 0}},
        {"a function entry",
         {},
         [](Editor& t) {
             t.Click(ids::kPageFunction);
             static_cast<QComboBox*>(t.editor->Control(ids::kFunctionCombo))->setCurrentIndex(10);
         },
         {kAssignDeviceFunction, 0, 10, 0, 0}},
        {"the macro page without macros", {}, [](Editor& t) { t.Click(ids::kPageMacro); }, {}},
        {"Clear gives the key its own function",
         {kAssignMedia, 0, 5, 0, 0},
         [](Editor& t) {
             t.Click(ids::kClear);
             EXPECT_EQ(t.editor->ShownPage(), KeyEditor::Page::Key);
         },
         {}},
        {"a record the editor does not make is kept",
         {kAssignDisabled, 0, 0, 0, 0},
         [](Editor&) {},
         {kAssignDisabled, 0, 0, 0, 0}},
    };
    for (const ApplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModel();
        {
            std::lock_guard lock(ModelLock());
            WorkingModel().Record(0, kRowA) = c.before;
        }
        Open();
        c.edit(*this);
        Click(ids::kOk);
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(Record(0, kRowA), c.expected);
        EXPECT_EQ(editor->OpenCount(), 0);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Editor, ApplyIsEnabledExactlyWhileModifiedAndWritesOnlyTheCurrentProfile) {
    context.currentProfile = 2;
    Open();
    ImageButton* apply = editor->Button(ids::kApply);
    EXPECT_FALSE(apply->isEnabled());
    Tap(KEY_B);
    EXPECT_TRUE(apply->isEnabled());
    Click(ids::kApply);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(Record(2, kRowA), (KeyAssignment{kAssignKey, 0, kKeyB, 0, 0}));
    EXPECT_EQ(Record(0, kRowA), KeyAssignment{});
    EXPECT_TRUE(context.SettingsModified());
    EXPECT_EQ(frontEnd.Calls(), std::vector<std::string>{"refresh"});

    // Without a known profile nothing is written.
    context.currentProfile = -1;
    Tap(KEY_C);
    Click(ids::kApply);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], LookupText("APPLY_PROMPT", 0));
    EXPECT_EQ(Record(2, kRowA), (KeyAssignment{kAssignKey, 0, kKeyB, 0, 0}));
}

TEST_F(Editor, DeletedMacrosTakeTheirKeysAlongInEveryProfile) {
    SetModelMacros({Macro(1, u"Fire"), Macro(2, u"Reload")});
    {
        std::lock_guard lock(ModelLock());
        WorkingModel().Record(1, 0x10) = {kAssignMacro, 1, 2, 0, 0};
        WorkingModel().Record(3, 0x11) = {kAssignMacro, 1, 2, 0, 0};
        WorkingModel().Record(2, 0x12) = {kAssignMacro, 1, 1, 0, 0}; // Fire stays
    }
    Open();
    Click(ids::kPageMacro);
    editor->MacroCombo().setCurrentIndex(1);
    answer = false;
    Click(ids::kDeleteMacro); // keys use it: asked, and kept on No
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(MacroNames(), (std::vector<std::string>{"Fire", "Reload"}));
    answer = true;
    Click(ids::kDeleteMacro);
    EXPECT_EQ(MacroNames(), std::vector<std::string>{"Fire"});
    // A new macro takes the free id 2; the keys of the old one do not follow it.
    Click(ids::kAddMacro);
    ASSERT_EQ(editor->Macros().size(), 2u);
    EXPECT_EQ(editor->Macros()[1].id, 2);
    Click(ids::kOk);

    EXPECT_EQ(Record(1, 0x10), (KeyAssignment{kAssignDefault, 1, 2, 0, 0}));
    EXPECT_EQ(Record(3, 0x11), (KeyAssignment{kAssignDefault, 1, 2, 0, 0}));
    EXPECT_EQ(Record(2, 0x12), (KeyAssignment{kAssignMacro, 1, 1, 0, 0}));
    // The edited key plays the new macro, once.
    EXPECT_EQ(Record(0, kRowA), (KeyAssignment{kAssignMacro, 1, 2, 0, 0}));
    std::lock_guard lock(ModelLock());
    ASSERT_EQ(WorkingModel().macros.size(), 2u);
    EXPECT_EQ(MacroName(WorkingModel().macros[1]), u"Macro 1");
    EXPECT_EQ(WorkingModel().macros[1].isNew, 0);
}

TEST_F(Editor, CancelAndCancelIfOpenKeepTheModel) {
    SetModelMacros({Macro(1, u"Fire")});
    Open();
    Tap(KEY_B);
    Click(ids::kCancel);
    EXPECT_EQ(Record(0, kRowA), KeyAssignment{});
    Open();
    Click(ids::kPageMacro);
    Click(ids::kAddMacro);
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
    EXPECT_EQ(QWidget::keyboardGrabber(), editor.get());
    Click(ids::kPageMacro);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    Click(ids::kRecord);
    EXPECT_TRUE(editor->Recording());
    EXPECT_EQ(QWidget::keyboardGrabber(), editor.get());
    Click(ids::kPageMedia); // another page stops the recording
    EXPECT_FALSE(editor->Recording());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    Click(ids::kPageKey);
    EXPECT_EQ(QWidget::keyboardGrabber(), editor.get());
    Click(ids::kCancel);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

TEST_F(Editor, EnterAndEscapeDoNotCloseItAndF1OpensTheHelp) {
    Open();
    Click(ids::kPageMedia);
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        QTest::keyClick(editor.get(), Qt::Key(key));
        EXPECT_TRUE(editor->isVisible());
    }
    QTest::keyClick(editor.get(), Qt::Key_F1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].toLocalFile().endsWith("index.html"));
}

TEST_F(Editor, TheKeyPickerChoosesAKeyAsAPressWould) {
    Open();
    QTest::mouseClick(editor->Control(ids::kMouseCheck), Qt::LeftButton);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* picker = qobject_cast<KeyPicker*>(QApplication::activeModalWidget());
        ASSERT_TRUE(picker);
        seen = true;
        EXPECT_EQ(QWidget::keyboardGrabber(), nullptr); // the filter takes typing
        QTest::keyClicks(picker->Filter(), "print");
        int shown = 0;
        for (int i = 0; i < picker->List()->count(); ++i)
            shown += !picker->List()->item(i)->isHidden();
        EXPECT_EQ(shown, 1);
        QTest::keyClick(picker->Filter(), Qt::Key_Return);
    });
    Click(ids::kKeyPicker);
    EXPECT_TRUE(seen);
    EXPECT_EQ(editor->ChosenKey(), kKeyPrint);
    EXPECT_TRUE(static_cast<QCheckBox*>(editor->Control(ids::kKeyboardKeyCheck))->isChecked());
    EXPECT_EQ(QWidget::keyboardGrabber(), editor.get());
    Click(ids::kOk);
    EXPECT_EQ(Record(0, kRowA), (KeyAssignment{kAssignKey, 0, kKeyPrint, 0, 0}));
}

// ---------------------------------------------------------------- macros

TEST_F(Editor, NewMacroNamesPassOverNamesThatBeginWithThem) {
    SetModelMacros({Macro(1, u"Macro 10")});
    Open(kRowA, true);
    EXPECT_EQ(editor->ShownPage(), KeyEditor::Page::Macro);
    Click(ids::kAddMacro);
    Click(ids::kAddMacro);
    EXPECT_EQ(MacroNames(), (std::vector<std::string>{"Macro 10", "Macro 2", "Macro 3"}));
    EXPECT_EQ(editor->CurrentMacro(), 2);
}

TEST_F(Editor, TheHundredAndFirstMacroIsRefused) {
    MacroList all;
    for (uint16_t id = 1; id <= kMaxMacros; ++id) all.push_back(Macro(id, u"M"));
    SetModelMacros(all);
    Open(kRowA, true);
    Click(ids::kAddMacro);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], FormatText(LookupText("MACRO_ERR_MAX", 0), 100));
    EXPECT_EQ(editor->Macros().size(), kMaxMacros);
}

TEST_F(Editor, CyclesStayBetweenOneAnd255AndGoWithTheAssignment) {
    SetModelMacros({Macro(1, u"Fire")});
    Open();
    Click(ids::kPageMacro);
    QLineEdit& cycles = editor->CyclesBox();
    TypeInto(&cycles, "0");
    EXPECT_EQ(cycles.text(), "1");
    TypeInto(&cycles, "300");
    EXPECT_EQ(cycles.text(), "255");
    TypeInto(&cycles, "7");
    Click(ids::kOk);
    EXPECT_EQ(Record(0, kRowA), (KeyAssignment{kAssignMacro, 7, 1, 0, 0}));
    std::lock_guard lock(ModelLock());
    EXPECT_EQ(WorkingModel().macros[0].cycles, 7);
}

TEST_F(Editor, RenamingTypesIntoTheCurrentMacroAndAnEmptyListGetsANewOne) {
    Open(kRowA, true);
    QTest::keyClicks(editor->MacroCombo().lineEdit(), "Jump");
    ASSERT_EQ(editor->Macros().size(), 1u);
    EXPECT_EQ(MacroName(editor->Macros()[0]), u"Jump");
    EXPECT_EQ(editor->Macros()[0].id, 1);
    QTest::keyClicks(editor->MacroCombo().lineEdit(), "er");
    EXPECT_EQ(MacroNames(), std::vector<std::string>{"Jumper"});
    EXPECT_EQ(MacroName(editor->Macros()[0]), u"Jumper");
}

TEST_F(Editor, RecordingTakesKeysWithTheirOwnTimes) {
    SetModelMacros({Macro(1, u"Fire", {{0, kKeyB, kKeyPress}})});
    Open();
    Click(ids::kPageMacro);
    ASSERT_EQ(Rows().size(), 1u);
    // Record delays is off at first; it is kept under a name of its own.
    const SettingsKey profiles = SettingsKey::AppSection("PROFILES");
    EXPECT_EQ(ReadRecordDelayOption(profiles), 0);
    QTest::mouseClick(editor->Control(ids::kRecordDelays), Qt::LeftButton);
    EXPECT_EQ(ReadRecordDelayOption(profiles), 1);
    ClickAt(ids::kRecord, 1000);
    ASSERT_TRUE(editor->Recording());
    EXPECT_FALSE(editor->Control(ids::kMacroCombo)->isEnabled());
    Key(QEvent::KeyPress, KEY_A, 1250);
    Key(QEvent::KeyRelease, KEY_A, 1700, true); // the system's repeats
    Key(QEvent::KeyPress, KEY_A, 1700, true);
    Key(QEvent::KeyRelease, KEY_A, 1800);
    Key(QEvent::KeyPress, KEY_MUTE, 1850); // media keys play on the desktop
    Key(QEvent::KeyPress, KEY_SYSRQ, 1900);
    Key(QEvent::KeyRelease, KEY_SYSRQ, 1930);
    Click(ids::kRecord);
    EXPECT_FALSE(editor->Recording());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    // The wait from Record to the first key is the old last row's.
    const std::vector<MacroAction> expected = {{250, kKeyB, kKeyPress},
                                               {550, kKeyA, kKeyPress},
                                               {100, kKeyA, kKeyRelease},
                                               {30, kKeyPrint, kKeyPress},
                                               {0, kKeyPrint, kKeyRelease}};
    EXPECT_EQ(Rows(), expected);
    EXPECT_TRUE(editor->Button(ids::kApply)->isEnabled());

    // With record delays off, every gap is 50 ms.
    QTest::mouseClick(editor->Control(ids::kRecordDelays), Qt::LeftButton);
    EXPECT_EQ(ReadRecordDelayOption(profiles), 0);
    Click(ids::kAddMacro);
    ClickAt(ids::kRecord, 5000);
    Key(QEvent::KeyPress, KEY_A, 5100);
    Key(QEvent::KeyRelease, KEY_A, 9000);
    Key(QEvent::KeyPress, KEY_B, 9999);
    Click(ids::kRecord);
    EXPECT_EQ(Rows(),
              (std::vector<MacroAction>{
                  {50, kKeyA, kKeyPress}, {50, kKeyA, kKeyRelease}, {0, kKeyB, kKeyPress}}));
    Click(ids::kOk);
    std::lock_guard lock(ModelLock());
    ASSERT_EQ(WorkingModel().macros.size(), 2u);
    EXPECT_EQ(std::vector<MacroAction>(MacroActions(WorkingModel().macros[0]).begin(),
                                       MacroActions(WorkingModel().macros[0]).end()),
              expected);
}

TEST_F(Editor, DelaysAreEditedInPlaceAndRowsMoveWithTheirDelays) {
    SetModelMacros({Macro(
        1, u"Fire", {{10, kKeyA, kKeyPress}, {20, kKeyA, kKeyRelease}, {30, kKeyB, kKeyPress}})});
    Open(kRowA, true);
    ActionListView& view = editor->ActionView();
    const auto editDelay = [&](int row, const QString& text) {
        const QModelIndex at = view.model()->index(row, ActionListModel::kDelayColumn);
        view.setCurrentIndex(at);
        view.edit(at);
        auto* box = qobject_cast<QLineEdit*>(view.indexWidget(at));
        ASSERT_TRUE(box);
        box->setText(text);
        view.EndEdit();
        QApplication::processEvents();
    };
    editDelay(0, "12345");
    EXPECT_EQ(Rows()[0].delay, 12340u);
    EXPECT_TRUE(messages.empty());
    editDelay(1, "50000");
    EXPECT_EQ(Rows()[1].delay, 40000u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], FormatText(LookupText("MACRO_ACTION_ERR_DELAY_MAX", 0), 40000));
    EXPECT_EQ(view.model()->index(1, ActionListModel::kDelayColumn).data().toString(), "40000");

    view.setCurrentIndex(view.model()->index(0, 0));
    Click(ids::kMoveBottom);
    EXPECT_EQ(Rows(),
              (std::vector<MacroAction>{
                  {40000, kKeyA, kKeyRelease}, {30, kKeyB, kKeyPress}, {12340, kKeyA, kKeyPress}}));
    EXPECT_EQ(editor->Actions().Selection(), 2u);
    view.setCurrentIndex(view.model()->index(1, 0));
    Click(ids::kDeleteAction);
    EXPECT_EQ(Rows(),
              (std::vector<MacroAction>{{40000, kKeyA, kKeyRelease}, {12340, kKeyA, kKeyPress}}));

    answer = false;
    Click(ids::kClearActions);
    EXPECT_EQ(Rows().size(), 2u);
    answer = true;
    Click(ids::kClearActions);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(questions.size(), 2u);
}

TEST_F(Editor, CopyAndPasteCarryAMacroAsText) {
    const std::initializer_list<MacroAction> actions = {{120, kKeyA, kKeyPress},
                                                        {0, kKeyA, kKeyRelease},
                                                        {40000, 0x047, kKeyPress},
                                                        {0, 0x047, kKeyRelease}};
    SetModelMacros({Macro(1, u"Fire", actions)});
    Open(kRowA, true);
    Click(ids::kCopyMacro);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "A down 120, A up 0, Num 7 down 40000, Num 7 up 0");
    Click(ids::kAddMacro);
    Click(ids::kPasteMacro);
    EXPECT_EQ(Rows(), std::vector<MacroAction>(actions));

    // Text that does not read changes nothing and says why.
    QGuiApplication::clipboard()->setText("A sideways 10");
    Click(ids::kPasteMacro);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("A sideways 10"), std::string::npos) << messages[0];
    EXPECT_EQ(Rows(), std::vector<MacroAction>(actions));
    Click(ids::kOk);
    std::lock_guard lock(ModelLock());
    ASSERT_EQ(WorkingModel().macros.size(), 2u);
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
    for (const Case& c : cases)
        EXPECT_EQ(EditorPlacement(c.key, dialog, c.screen, c.centred), c.expected) << c.name;
}

} // namespace
