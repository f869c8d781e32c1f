// The assignment editor from the main window, on the simulated keyboard: a
// key's click and the macro-edit button open it, removal of the keyboard
// cancels it, Apply takes its record to the keyboard, and the profile file
// it leaves is the one t740ctl's assign leaves for the same choice.
#include "EditorWidgets.h"
#include "RunProgram.h"
#include "SimHarness.h"
#include "WindowHarness.h"
#include "core/app/Profiles.h"
#include "core/model/ImageModel.h"
#include "core/model/KeyMap.h"
#include "core/model/KeyTable.h"
#include "core/model/MacroArea.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "core/util/AtomicFile.h"
#include "gui/editors/KeyEditor.h"
#include "gui/main/EditorCommands.h"
#include "gui/main/MainWindow.h"
#include "gui/skin/ImageButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

using namespace t740;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr KeyRow kRowA = 0x01E;
constexpr KeyCode kKeyB = 0x030;

using guitest::EditorWidget;
using guitest::ShownPage;
using guitest::WaitUntil;

// Reads the whole file into a string; the result of ReadWholeFile is not checked, so callers judge
// success by the returned bytes, as the profile-file test does by asserting they are not empty.
std::string Contents(const fs::path& file) {
    std::string bytes;
    ReadWholeFile(file, bytes);
    return bytes;
}

// Each test starts with the window launched and shown. A failed ASSERT in SetUp ends the test
// before its body runs. TearDown always calls Finish.
class EditorWindow : public ::testing::Test, public guitest::WindowHarness {
protected:
    void SetUp() override {
        // Sets up the harness under the name "editor-window" with the socket option off, then sets
        // the harness's `answer` to true before launching.
        Prepare("editor-window", "socket=off");
        answer = true;
        ASSERT_TRUE(Launch());
        ASSERT_TRUE(Settled(1));
        window->Open();
        ASSERT_TRUE(WaitUntil([this] { return window->isVisible(); }));
    }
    void TearDown() override { Finish(); }

    // Looks up the key in KeyButtonTable and returns the window's button for the first matching
    // entry. It returns null when no entry has that key, so callers that need the button assert on
    // it.
    ImageButton* ButtonOfKey(KeyCode key) {
        for (const t740::KeyButton& k : KeyButtonTable)
            if (k.key == key) return KeyButton(k.button);
        return nullptr;
    }
    // Can be null before any editor has been created, which is why WhileOpen's wait checks for
    // null before asking for visibility.
    KeyEditor* Editor() { return Find<EditorCommands>()->Editor(); }
    // Runs `inside` once the editor shows, while the click that opened it
    // has not returned yet.
    void WhileOpen(std::function<void(KeyEditor&)> inside) {
        // The zero-delay timer only runs once control is back in an event loop. That loop is the
        // one entered by the click that opens the editor, which does not return while the editor
        // is open. `inside` must close the editor, or that click never returns. An ASSERT failing
        // here leaves only this lambda, not the test. `inside` is captured by copy so it outlives
        // this call.
        QTimer::singleShot(0, window, [this, inside] {
            ASSERT_TRUE(WaitUntil([this] { return Editor() && Editor()->isVisible(); }));
            inside(*Editor());
        });
    }
    // Sends a press and then a release that carry only the native scan code. Qt's key is 0, so the
    // editor has to read the scan code. Evdev codes are offset by 8 to match X keycodes. Events go
    // to whatever widget grabs the keyboard, falling back to the editor.
    void Press(KeyEditor& editor, int evdev) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, 0, Qt::NoModifier, quint32(evdev + 8), 0, 0);
            QWidget* target = QWidget::keyboardGrabber();
            QApplication::sendEvent(target ? target : &editor, &event);
        }
    }
    bool ApplyAndWait() {
        // The spy exists before Apply so that an emission made inside Apply is also counted.
        QSignalSpy spy(window, &MainWindow::applied);
        window->Apply();
        // Waits for exactly one `applied` signal and returns its first argument. If the wait
        // fails, the short-circuit keeps `spy.at(0)` from being read on an empty spy.
        return WaitUntil([&] { return spy.count() == 1; }) && spy.at(0).at(0).toBool();
    }
};

TEST_F(EditorWindow, AKeysClickOpensTheEditorBesideItAndApplyTakesTheChoiceToTheKeyboard) {
    ImageButton* a = ButtonOfKey(0x01E);
    ASSERT_TRUE(a);
    bool inside = false;
    WhileOpen([&](KeyEditor& editor) {
        inside = true;
        EXPECT_TRUE(Find<EditorCommands>()->IsOpen());
        // No profile switch under an open editor.
        const int profile = Profile();
        // Asks for whichever profile is not current. The editor being open must turn this into a
        // single prompt message, with no work started and the profile left unchanged.
        window->SelectProfile(profile == 0 ? 1 : 0);
        EXPECT_EQ(messages, std::vector{LookupText(TextKey("PROFILE_SEELCT_PROMPT2"), 0)});
        messages.clear();
        EXPECT_FALSE(session->Worker().Busy());
        EXPECT_EQ(Profile(), profile);
        EXPECT_EQ(ShownPage(editor), "CONTROL_KEY");
        // Below and to the right of the key, where the screen has room.
        const QPoint keyCorner = a->mapToGlobal(QPoint(a->width(), a->height()));
        const QRect screen = a->screen()->geometry();
        // The position is checked only when the screen has room for the whole editor below and to
        // the right of the key's bottom-right corner.
        if (screen.right() - keyCorner.x() >= editor.width() &&
            screen.bottom() - keyCorner.y() >= editor.height()) {
            EXPECT_EQ(editor.pos(), keyCorner);
        }
        // Pressing B on the key page chooses B, then OK closes the editor and lets the click
        // return.
        Press(editor, KEY_B);
        QTest::mouseClick(EditorWidget(editor, "CONTROL_OK"), Qt::LeftButton);
    });
    QTest::mouseClick(a, Qt::LeftButton); // returns once the editor closed
    ASSERT_TRUE(inside);
    EXPECT_FALSE(Find<EditorCommands>()->IsOpen());
    const int profile = GetCurrentProfile(Context());
    {
        std::lock_guard lock(ModelLock());
        // Read under the model lock: row A of the current profile now holds a plain key assignment
        // to kKeyB, the code the editor recorded for KEY_B.
        EXPECT_EQ(WorkingModel().Record(profile, kRowA),
                  (KeyAssignment{kAssignKey, 0, kKeyB, 0, 0}));
    }
    // The pending edit enables Apply. After a successful apply, the keyboard holds the same
    // assignment and no messages were raised.
    EXPECT_TRUE(Button("CONTROL2_APPLY")->isEnabled());
    ASSERT_TRUE(ApplyAndWait());
    EXPECT_EQ(OnKeyboard(profile, kRowA).kind, kAssignKey);
    EXPECT_EQ(OnKeyboard(profile, kRowA).value, kKeyB);
    EXPECT_TRUE(messages.empty());
}

TEST_F(EditorWindow, AnEditorOpenedOnAnotherKeyStartsEachListAtItsFirstEntry) {
    // Earlier keys leave a choice in each list: a mouse function, a media
    // function and a keyboard function.
    const struct {
        KeyCode key;
        const char* page; // null: the key page
        const char* list;
        int entry;
    } earlier[] = {{0x02C, nullptr, "FUNC_MOUSE_SELECT", 4},
                   {0x02E, "CONTROL_MEDIA", "FUNC_MEDIA_SELECT", 3},
                   {0x02D, "CONTROL_FUNCTION", "FUNC_FUNCTION_SELECT", 10}};
    // Each pass opens the editor on a different key, moves to the page (the mouse radio for the
    // key page), picks a non-first entry in that page's list and confirms.
    for (const auto& e : earlier) {
        WhileOpen([&](KeyEditor& editor) {
            if (e.page)
                QTest::mouseClick(EditorWidget(editor, e.page), Qt::LeftButton);
            else
                QTest::mouseClick(EditorWidget<QCheckBox>(editor, "FUNC_KEY_RADIO_MOU"),
                                  Qt::LeftButton);
            EditorWidget<QComboBox>(editor, e.list)->setCurrentIndex(e.entry);
            QTest::mouseClick(EditorWidget(editor, "CONTROL_OK"), Qt::LeftButton);
        });
        QTest::mouseClick(ButtonOfKey(e.key), Qt::LeftButton);
    }

    std::vector<int> entries;
    // On a fresh key every list must be back at index 0. The editor then takes the mouse radio
    // with its first entry, which the final check shows becomes kKeyMouseLeft.
    WhileOpen([&](KeyEditor& editor) {
        for (const char* list : {"FUNC_MOUSE_SELECT", "FUNC_MEDIA_SELECT", "FUNC_FUNCTION_SELECT"})
            entries.push_back(EditorWidget<QComboBox>(editor, list)->currentIndex());
        QTest::mouseClick(EditorWidget<QCheckBox>(editor, "FUNC_KEY_RADIO_MOU"), Qt::LeftButton);
        QTest::mouseClick(EditorWidget(editor, "CONTROL_OK"), Qt::LeftButton);
    });
    QTest::mouseClick(ButtonOfKey(0x022), Qt::LeftButton); // G, unassigned
    EXPECT_EQ(entries, (std::vector<int>{0, 0, 0}));
    ASSERT_TRUE(ApplyAndWait());
    EXPECT_EQ(OnKeyboard(Profile(), KeyRowOfCode(0x022)),
              (KeyAssignment{kAssignKey, 0, kKeyMouseLeft, 0, 0}));
}

TEST_F(EditorWindow, TheMacroButtonEditsG9OnTheMacroPageCentred) {
    // The button's face is captured before any edit so that the later grab can show that the face
    // changed.
    const QImage g9Before = KeyButton(kMacroEditButton)->grab().toImage();
    bool inside = false;
    WhileOpen([&](KeyEditor& editor) {
        inside = true;
        EXPECT_EQ(ShownPage(editor), "CONTROL_MACRO");
        EXPECT_FALSE(EditorWidget(editor, "CONTROL_KEY")->isEnabled());
        const QRect screen = window->screen()->geometry();
        // Centred on the window's screen. For example, a 1920×1080 screen at (0,0) and a 400×300
        // editor give (760, 390).
        EXPECT_EQ(editor.pos(), screen.topLeft() + QPoint((screen.width() - editor.width()) / 2,
                                                          (screen.height() - editor.height()) / 2));
        QTest::mouseClick(EditorWidget(editor, "FUNC_MACRO_ADD"), Qt::LeftButton);
        QTest::mouseClick(EditorWidget(editor, "CONTROL_OK"), Qt::LeftButton);
    });
    QTest::mouseClick(Button("FUNC_MACRO"), Qt::LeftButton);
    ASSERT_TRUE(inside);
    // G9 shows what it was given, as any assigned key.
    QCoreApplication::processEvents();
    ImageButton* g9Button = KeyButton(kMacroEditButton);
    ASSERT_TRUE(g9Button);
    EXPECT_FALSE(g9Button->isEnabled()) << "no key of its own on this keyboard";
    EXPECT_NE(g9Button->grab().toImage(), g9Before) << "its face shows it is assigned";
    EXPECT_NE(g9Button->toolTip().toStdString().find("Macro 1"), std::string::npos)
        << g9Button->toolTip().toStdString();
    std::lock_guard lock(ModelLock());
    ASSERT_EQ(WorkingModel().macros.size(), 1u);
    // Macro edit writes to G9, which is G-slot index 8 on layer A. The record there is a macro
    // assignment whose value is the id of the one macro in the model.
    const KeyAssignment g9 =
        WorkingModel().Record(GetCurrentProfile(Context()), GSlotRow(8, GLayer::A));
    EXPECT_EQ(g9.kind, kAssignMacro);
    EXPECT_EQ(g9.value, WorkingModel().macros[0].id);
}

TEST_F(EditorWindow, TheMacroPageShowsHowMuchOfTheKeyboardsMacroMemoryTheMacrosUse) {
    const int capacity = Context().macroCapacity.load();
    ASSERT_GT(capacity, 0);
    std::vector<std::pair<int, int>> shown; // used, capacity
    WhileOpen([&](KeyEditor& editor) {
        // Pulls "used / capacity" out of the macroMemory label. Each reading is recorded even when
        // the text does not match, so the size check below still fails cleanly.
        const auto read = [&] {
            const QString text = editor.findChild<QLabel*>("macroMemory")->text();
            const QRegularExpressionMatch m = QRegularExpression("(\\d+) / (\\d+)").match(text);
            EXPECT_TRUE(m.hasMatch()) << text.toStdString();
            shown.emplace_back(m.captured(1).toInt(), m.captured(2).toInt());
        };
        read();
        QTest::mouseClick(EditorWidget(editor, "FUNC_MACRO_ADD"), Qt::LeftButton);
        read();
        // Cancel closes the editor, so the added macro only needs to show in the second reading.
        QTest::mouseClick(EditorWidget(editor, "CONTROL_CANCEL"), Qt::LeftButton);
    });
    QTest::mouseClick(Button("FUNC_MACRO"), Qt::LeftButton);
    ASSERT_EQ(shown.size(), 2u);
    // Before any macro exists, "used" equals the macro area size for an empty list without names,
    // and the capacity is the one reported through the context.
    EXPECT_EQ(shown[0], std::make_pair(int(MacroAreaSizes({}).withoutNames), capacity));
    EXPECT_GT(shown[1].first, shown[0].first) << "the new macro takes room";
    EXPECT_EQ(shown[1].second, capacity);
}

TEST_F(EditorWindow, RemovingTheKeyboardCancelsTheEditor) {
    bool inside = false;
    WhileOpen([&](KeyEditor& editor) {
        inside = true;
        Press(editor, KEY_B);
        // Unplugging while the editor is open must close it on its own, which is what lets the
        // opening click return.
        control.unplug();
        EXPECT_TRUE(WaitUntil([&] { return !editor.isVisible(); }));
    });
    QTest::mouseClick(ButtonOfKey(0x01E), Qt::LeftButton);
    ASSERT_TRUE(inside);
    EXPECT_FALSE(Find<EditorCommands>()->IsOpen());
    // No keyboard grab survives the cancel. The B press is discarded, so profile 0's row A stays
    // at its default.
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    std::lock_guard lock(ModelLock());
    EXPECT_EQ(WorkingModel().Record(0, kRowA).kind, kAssignDefault);
}

TEST_F(EditorWindow, TheEditorAndTheCommandLineLeaveTheSameProfileFile) {
    // The window: A becomes B, B plays Mute; then Apply stores and uploads.
    WhileOpen([&](KeyEditor& editor) {
        Press(editor, KEY_B);
        QTest::mouseClick(EditorWidget(editor, "CONTROL_OK"), Qt::LeftButton);
    });
    QTest::mouseClick(ButtonOfKey(0x01E), Qt::LeftButton);
    WhileOpen([&](KeyEditor& editor) {
        QTest::mouseClick(EditorWidget(editor, "CONTROL_MEDIA"), Qt::LeftButton);
        auto* media = EditorWidget<QComboBox>(editor, "FUNC_MEDIA_SELECT");
        media->setCurrentIndex(7); // Mute
        QTest::mouseClick(EditorWidget(editor, "CONTROL_OK"), Qt::LeftButton);
    });
    QTest::mouseClick(ButtonOfKey(kKeyB), Qt::LeftButton);
    ASSERT_TRUE(ApplyAndWait());
    // The window's stored profile file after Apply, which is kept as raw bytes for comparison.
    const std::string window = Contents(options.storeFolder / "$Profile0");
    ASSERT_FALSE(window.empty());

    // t740ctl on a simulated keyboard of its own, from the same start.
    const fs::path ctl = folder / "ctl";
    fs::create_directories(ctl);
    // The command line gets its own folder and environment, so it starts from the same defaults
    // without seeing the window's store.
    const auto env = t740::testing::IsolatedEnvironment(ctl);
    for (std::vector<std::string> args : {std::vector<std::string>{"assign", "A", "key:B"},
                                          std::vector<std::string>{"assign", "B", "media:Mute"}}) {
        // Each run is prefixed with the program path and its own simulated keyboard state file.
        // Both assignments run in order against that one state, and each must exit with status 0.
        args.insert(args.begin(), {T740CTL, "--simulate=" + (ctl / "keyboard.state").string()});
        const auto run = t740::testing::RunProgram(args, env, ctl);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    const std::string cli = Contents(ctl / "data" / "T740LMX" / "$Profile0");
    // Sizes are compared first so that a length mismatch is reported plainly before the byte
    // comparison.
    ASSERT_EQ(window.size(), cli.size());
    EXPECT_TRUE(window == cli) << "the two profile files differ";
}

} // namespace
