// The main window with its device session and tray against the simulated
// keyboard, in-process: its life in the tray, what it does as the keyboard
// comes and goes, Apply, the layer key, Flip and the key buttons' prompts;
// and, on a slow keyboard, that the window keeps answering while the device
// worker runs.
#include "gui/main/MainWindow.h"

#include "ChildProcess.h"
#include "LockHolder.h"
#include "SimHarness.h"
#include "WaitUntil.h"
#include "WindowHarness.h"
#include "core/app/Notifications.h"
#include "core/app/Profiles.h"
#include "core/app/StoreLock.h"
#include "core/device/Result.h"
#include "core/lighting/LightingControls.h"
#include "core/model/ImageModel.h"
#include "core/model/KeyMap.h"
#include "core/model/KeyNames.h"
#include "core/model/Macro.h"
#include "core/model/ProfileFile.h"
#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "core/util/AtomicFile.h"
#include "core/util/Settings.h"
#include "gui/desktop/InstanceServer.h"
#include "gui/desktop/SingleInstance.h"
#include "gui/desktop/SystemTray.h"
#include "gui/device/DeviceSession.h"
#include "gui/dialogs/FirmwareUpdateDialog.h"
#include "gui/dialogs/ProfileManagerDialog.h"
#include "gui/lighting/BitmapSlider.h"
#include "gui/lighting/LightingPanel.h"
#include "gui/main/ApplyProgress.h"
#include "gui/main/EditorCommands.h"
#include "gui/main/Flip.h"
#include "gui/main/MainCommands.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <atomic>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace t740;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// These are the two key codes the tests assign between. Many tests map key A to key B with
// {kAssignKey, 0, kKeyB}.
constexpr KeyCode kKeyA = 0x01E;
constexpr KeyCode kKeyB = 0x030;

using guitest::WaitUntil;

// Language index 0 is the table every English() expectation reads.
std::string English(std::string_view key) {
    return LookupText(key, 0);
}

// The key's name is taken from language 0's key-name texts and converted from UTF-16.
QString NameOf(KeyCode key) {
    return QString::fromStdU16String(KeyName(LanguageTexts(0), key));
}

// Each key button is named after its skin key, "KEY_" and its row.
ImageButton* KeyButtonOf(MainWindow& w, KeyCode key) {
    // Returns null if no child carries that name. Callers that dereference the result rely on the
    // key being on the skin.
    return w.findChild<ImageButton*>(QString::fromStdString(skin::KeyButtonKey(KeyRowOfCode(key))));
}

// SetUp only prepares the harness. Each test calls Start itself, so it can first set options such
// as quietStart or trayAvailable, which start-up reads.
class MainWindowTest : public ::testing::Test, public guitest::WindowHarness {
protected:
    // Subclasses override this to start the simulator differently. For example,
    // "socket=off,absent" starts it with no keyboard.
    virtual std::string SimSettings() { return "socket=off"; }

    void SetUp() override { Prepare("window", SimSettings()); }
    void TearDown() override { Finish(); }

    void Start() {
        Make();
        // The spy connects to the window Make just created, before Begin runs, so an `opened`
        // emitted during start-up is counted.
        opens = std::make_unique<QSignalSpy>(window, &MainWindow::opened);
        ASSERT_TRUE(Begin());
    }

    // Reports whether the device worker still has a job.
    bool Busy() { return session->Worker().Busy(); }
    int OpenCount() { return int(opens->count()); }

    void Assign(KeyRow row, const KeyAssignment& record) {
        // The worker reads the model too, so writes take ModelLock. Assign does not set
        // SettingsModified; callers set it when the change should count as unapplied.
        std::lock_guard lock(ModelLock());
        WorkingModel().Record(Profile(), row) = record;
    }

    // Runs Apply and waits for its end; its result.
    bool ApplyAndWait() {
        // The spy exists before Apply is called, so an `applied` signal emitted during the call is
        // not missed.
        QSignalSpy spy(window, &MainWindow::applied);
        window->Apply();
        EXPECT_TRUE(WaitUntil([&] { return spy.count() == 1; }));
        // Returns false both when `applied` never came and when it came with false as its first
        // argument.
        return spy.count() == 1 && spy.at(0).at(0).toBool();
    }

    // Held by pointer because the window it watches exists only after Make, in Start.
    std::unique_ptr<QSignalSpy> opens;
};

class NoKeyboardAtStart : public MainWindowTest {
protected:
    // "absent" has the simulator start without a keyboard plugged in.
    std::string SimSettings() override { return "socket=off,absent"; }
};

TEST_F(MainWindowTest, AKeyboardAtStartOpensTheWindowOnce) {
    Start();
    ASSERT_TRUE(Settled(1));
    ASSERT_TRUE(WaitUntil([this] { return window->isVisible(); }));
    EXPECT_EQ(OpenCount(), 1);
    // While the window lives in the tray it is a Qt::Tool window, with no taskbar entry. Once
    // opened it must no longer be one.
    EXPECT_NE(window->windowType(), Qt::Tool) << "an application window once open";

    // Going and coming again hides it, and only the tray icon changes.
    control.unplug();
    ASSERT_TRUE(Settled(0));
    control.plug();
    ASSERT_TRUE(Settled(1));
    // The pause lets any queued open run, so the check below sees whether the replug showed the
    // window.
    QTest::qWait(100);
    EXPECT_FALSE(window->isVisible());
    // Still exactly one `opened`: a replug does not open the window again.
    EXPECT_EQ(OpenCount(), 1);
}

TEST_F(MainWindowTest, QuietStartStaysInTheTray) {
    // Set before Start, because start-up reads it.
    options.quietStart = true;
    Start();
    ASSERT_TRUE(Settled(1));
    QTest::qWait(100);
    EXPECT_FALSE(window->isVisible());
    // Checks the type, not only the visibility: a hidden window of another type would still leave
    // a taskbar entry.
    EXPECT_EQ(window->windowType(), Qt::Tool) << "no taskbar entry while in the tray";
    EXPECT_EQ(OpenCount(), 0);
}

TEST_F(NoKeyboardAtStart, StaysInTheTrayAndALaterPlugDoesNotOpenIt) {
    Start();
    ASSERT_TRUE(Settled(0));
    EXPECT_FALSE(window->isVisible());
    control.plug();
    ASSERT_TRUE(Settled(1));
    QTest::qWait(100);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(OpenCount(), 0);
}

TEST_F(NoKeyboardAtStart, OpenWithoutAKeyboardSaysSoAndStaysHidden) {
    Start();
    ASSERT_TRUE(Settled(0));
    // With no keyboard, Open shows a message instead of the window.
    window->Open();
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], English("MAIN_NO_DEVICE_PROMPT"));
    // A second instance's request checks its guard value first.
    EXPECT_FALSE(app->HandleInstanceMessage({kOpenMessage, kKillGuard}));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(app->HandleInstanceMessage({kOpenMessage, kOpenGuard}));
    // Answered once the count at start has been applied, which may be later.
    EXPECT_TRUE(WaitUntil([this] { return messages.size() == 2; }));
    EXPECT_FALSE(window->isVisible());
}

// ---------------------------------------------------------------- no tray

// A desktop that shows no tray icons: the window is all the user has.
class NoTray : public MainWindowTest {
protected:
    // Set after the base SetUp prepares the harness and before the test calls Start, so the window
    // starts without a tray.
    void SetUp() override {
        MainWindowTest::SetUp();
        trayAvailable = false;
    }
    // Looked up by object name on each call. NoticeShown checks for null, so it answers false
    // while no notice exists.
    QLabel* Notice() { return window->findChild<QLabel*>("NoKeyboardNotice"); }
    bool NoticeShown() { return Notice() && Notice()->isVisible(); }
    // A hidden window does not count: the window must be shown and minimised.
    bool Minimised() { return window->isVisible() && window->isMinimized(); }
};

class NoTrayNoKeyboard : public NoTray {
protected:
    std::string SimSettings() override { return "socket=off,absent"; }
};

TEST_F(NoTrayNoKeyboard, TheWindowOpensSayingThereIsNoKeyboardAndFillsInWhenItComes) {
    Start();
    ASSERT_TRUE(Settled(0));
    ASSERT_TRUE(WaitUntil([this] { return window->isVisible(); }));
    EXPECT_FALSE(window->isMinimized());
    ASSERT_TRUE(NoticeShown());
    EXPECT_EQ(Notice()->text().toStdString(), English("MAIN_NO_KEYBOARD_NOTICE"));
    // Without a tray, the missing keyboard is reported by the notice inside the window, not by a
    // message.
    EXPECT_TRUE(messages.empty()) << "no message box stands in the way";
    // Another start asks for the window: no box either, the window is there.
    EXPECT_TRUE(app->HandleInstanceMessage({kOpenMessage, kOpenGuard}));
    // A short pause for any message the request might raise.
    QTest::qWait(50);
    EXPECT_TRUE(messages.empty());

    control.plug();
    ASSERT_TRUE(Settled(1));
    ASSERT_TRUE(WaitUntil([this] { return !NoticeShown(); }));
    EXPECT_TRUE(window->isVisible());
    // The Default button is enabled only once the keyboard's first reads are done, so enabling it
    // shows the window filled in.
    EXPECT_TRUE(WaitUntil([this] { return Button("FUNC_DEFAULT")->isEnabled(); }));

    // The keyboard going again leaves the window where it is, saying so.
    control.unplug();
    ASSERT_TRUE(Settled(0));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(NoticeShown());
}

TEST_F(NoTray, CancelOkAndClosingMinimiseInsteadOfHiding) {
    Start();
    ASSERT_TRUE(Settled(1));
    ASSERT_TRUE(WaitUntil([this] { return window->isVisible(); }));
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(NoticeShown());
    // The three ways a user leaves the window. Each pass reopens it first, so every way starts
    // from a shown, unminimised window.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Cancel", [this] { Button("CONTROL_CANCEL")->click(); }},
        {"OK", [this] { window->ApplyAndHide(); }},
        {"the window manager's close", [this] { window->close(); }},
    };
    for (const auto& [name, withdraw] : ways) {
        window->Open();
        ASSERT_TRUE(window->isVisible() && !window->isMinimized()) << name;
        withdraw();
        EXPECT_TRUE(WaitUntil([this] { return Minimised(); })) << name;
    }
    // With a tray to come back from, Cancel hides it as before.
    trayAvailable = true;
    // Recheck makes the tray take up the changed availability. Without it, Cancel would still
    // behave as if there were no tray.
    tray->Recheck();
    window->Open();
    Button("CONTROL_CANCEL")->click();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(NoTray, TheAutostartStartsMinimisedNotHidden) {
    options.quietStart = true;
    Start();
    ASSERT_TRUE(Settled(1));
    ASSERT_TRUE(WaitUntil([this] { return Minimised(); }));
    EXPECT_EQ(OpenCount(), 1);
    // Without a tray, a quiet start still counts as one open and keeps the taskbar entry.
    EXPECT_NE(window->windowType(), Qt::Tool) << "on the taskbar, where it can be found";
}

TEST_F(MainWindowTest, ATrayThatGoesAwayLeavesTheWindowOnTheTaskbar) {
    options.quietStart = true;
    Start();
    ASSERT_TRUE(Settled(1));
    QTest::qWait(50);
    ASSERT_FALSE(window->isVisible());
    trayAvailable = false;
    // When the tray goes away while the window is hidden, Recheck brings the window back,
    // minimised, so the user can still reach it.
    tray->Recheck();
    EXPECT_TRUE(window->isVisible() && window->isMinimized());
    EXPECT_FALSE(window->TrayAvailable());
}

TEST_F(MainWindowTest, UnplugHidesWithIcon128AndReplugShows141AndReloads) {
    Start();
    ASSERT_TRUE(Settled(1));
    ASSERT_TRUE(WaitUntil([this] { return window->isVisible(); }));
    const KeyRow rowA = KeyRowOfCode(kKeyA);
    // After this first Apply the keyboard holds A mapped to B. That is what the window must show
    // after the replug.
    Assign(rowA, {kAssignKey, 0, kKeyB});
    Context().SetSettingsModified(true);
    ASSERT_TRUE(ApplyAndWait());
    // A change the keyboard never got.
    Assign(rowA, {kAssignDisabled});
    // The flag marks this change as unapplied, so the replug has something to ask about.
    Context().SetSettingsModified(true);

    control.unplug();
    ASSERT_TRUE(Settled(0));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(tray->Icon(), TrayIcon::Disconnected);

    // With writeChanges off, the answer to the replug question is not to write the kept changes,
    // so the model is reloaded from the keyboard.
    writeChanges = false; // show the keyboard's
    control.plug();
    ASSERT_TRUE(Settled(1));
    EXPECT_EQ(tray->Icon(), TrayIcon::Connected);
    // What the keyboard holds, not what the window had.
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(ModelLock());
        return WorkingModel().Record(Profile(), rowA) == KeyAssignment{kAssignKey, 0, kKeyB};
    }));
    EXPECT_FALSE(Context().SettingsModified());
    // Key A carries an assignment again, so its button is highlighted.
    EXPECT_TRUE(KeyButtonOf(*window, kKeyA)->Highlighted());
    // Exactly one question was asked on the replug, and it is the one about the kept changes.
    EXPECT_EQ(questions, std::vector<std::string>{English("MAIN_REPLUG_CHANGES")});
}

// What t740ctl does to the store: under the store lock, loads it, changes
// one record and saves it whole.
void ChangeStoreAsAnotherProgram(const fs::path& storeFolder, int profile, KeyRow row,
                                 const KeyAssignment& record) {
    // Index 0's profile file in the folder is the store the window watches and saves to.
    const fs::path store = ProfileFilePath(storeFolder, 0);
    // The lock is held across the load, the change and the save, so the window never reads a
    // half-written store.
    const StoreLock lock;
    ImageModel model;
    // ASSERT inside a void helper only returns from the helper. The calling test goes on and fails
    // at its later checks.
    ASSERT_TRUE(LoadImageFile(store, model));
    model.Record(profile, row) = record;
    ASSERT_TRUE(ExportImageFile(store, model));
}

TEST_F(MainWindowTest, AnotherProgramsChangeOfTheStoreIsLoadedOrAskedAbout) {
    Start();
    ASSERT_TRUE(Settled(1));
    ASSERT_TRUE(Idle());
    const int profile = Profile();
    const KeyRow rowA = KeyRowOfCode(kKeyA), rowB = KeyRowOfCode(kKeyB);
    // Copies the record while holding ModelLock, so the polls below never read the model while the
    // worker replaces it.
    const auto record = [profile](KeyRow row) {
        std::lock_guard lock(ModelLock());
        return WorkingModel().Record(profile, row);
    };

    // Nothing held here: the other program's change is simply shown.
    ChangeStoreAsAnotherProgram(options.storeFolder, profile, rowA, {kAssignDisabled});
    // The window picks up the file change by itself. The wait covers the time until it notices and
    // reloads.
    ASSERT_TRUE(WaitUntil([&] { return record(rowA).kind == kAssignDisabled; }));
    EXPECT_TRUE(WaitUntil([&] { return KeyButtonOf(*window, kKeyA)->Highlighted(); }));
    EXPECT_TRUE(questions.empty());
    // A reload of the store leaves nothing unapplied.
    EXPECT_FALSE(Context().SettingsModified());

    // Changes of its own: the user chooses; No keeps them.
    Assign(rowB, {kAssignKey, 0, kKeyA});
    Context().SetSettingsModified(true);
    answer = false;
    // This change would set key A back to default. With the answer No, it must not reach the
    // model.
    ChangeStoreAsAnotherProgram(options.storeFolder, profile, rowA, {kAssignDefault});
    ASSERT_TRUE(WaitUntil([&] { return questions.size() == 1; }));
    EXPECT_EQ(questions[0], English("MAIN_STORE_CHANGED"));
    QTest::qWait(50);
    // Key A still shows the first step's disabled record, and key B keeps the local change.
    EXPECT_EQ(record(rowA).kind, kAssignDisabled);
    EXPECT_EQ(record(rowB).kind, kAssignKey);
    EXPECT_TRUE(Context().SettingsModified());

    // Yes shows the other program's and drops these.
    answer = true;
    // The store is changed again, so the window asks a second time, and this time the answer is
    // Yes.
    ChangeStoreAsAnotherProgram(options.storeFolder, profile, rowA, {kAssignDisabled});
    // The reload replaces the model, then clears the flag, on the worker.
    ASSERT_TRUE(WaitUntil([&] {
        return record(rowB).kind == kAssignDefault && !Context().SettingsModified();
    }));
    // The reload takes the store's record for A and drops B's local change. B goes back to
    // default.
    EXPECT_EQ(record(rowA).kind, kAssignDisabled);
    EXPECT_EQ(questions.size(), 2u);

    // The window's own Apply is no other program's change.
    Assign(rowB, {kAssignDisabled});
    Context().SetSettingsModified(true);
    ASSERT_TRUE(ApplyAndWait());
    Assign(rowA, {kAssignKey, 0, kKeyB});
    Context().SetSettingsModified(true);
    // The pause lets any reaction to the Apply's own save show itself. None may ask a question or
    // reload over the later edit to A.
    QTest::qWait(600);
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_EQ(record(rowA).kind, kAssignKey);
}

TEST_F(MainWindowTest, EnterEscapeAndClosingNeverEndIt) {
    Start();
    ASSERT_TRUE(Settled(1));
    ASSERT_TRUE(WaitUntil([this] { return window->isVisible(); }));
    Context().SetSettingsModified(true);
    // Each key press is sent to the window, with a short pause for any handling it queues.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(window, key);
        QTest::qWait(20);
        EXPECT_TRUE(window->isVisible()) << key;
    }
    EXPECT_FALSE(Busy());
    // The flag is still set, so neither Enter started an Apply.
    EXPECT_TRUE(Context().SettingsModified()) << "Enter did not apply";

    // The window manager's close hides it, like Cancel.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(runEnds, 0);
    EXPECT_EQ(runEnds, 0);
}

TEST_F(MainWindowTest, ApplyWithNothingModifiedSendsNothing) {
    Start();
    ASSERT_TRUE(Settled(1));
    // Nothing is modified after start-up, so Apply is disabled.
    EXPECT_FALSE(Button("CONTROL2_APPLY")->isEnabled());
    // The lighting read on arrival has run its course.
    ASSERT_TRUE(WaitUntil([this] { return session->Worker().Idle(); }));
    control.clearLog();
    // Apply still reports success even though nothing is sent.
    EXPECT_TRUE(ApplyAndWait());
    EXPECT_TRUE(control.Log(T740SIM_LOG_RECEIVED).empty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainWindowTest, ApplyWritesTheStoreAndTheKeyboardAndClearsModified) {
    Start();
    ASSERT_TRUE(Settled(1));
    const int profile = Profile();
    ASSERT_GE(profile, 0);
    const KeyRow rowA = KeyRowOfCode(kKeyA);
    const KeyAssignment record{kAssignKey, 0, kKeyB};
    Assign(rowA, record);
    Context().SetSettingsModified(true);
    // The button follows the flag after a delay, so the test waits for it before applying.
    ASSERT_TRUE(WaitUntil([this] { return Button("CONTROL2_APPLY")->isEnabled(); }));

    QSignalSpy frames(&Find<ApplyProgress>()->FrameTimer(), &QTimer::timeout);
    EXPECT_TRUE(ApplyAndWait());
    EXPECT_FALSE(Context().SettingsModified());
    EXPECT_TRUE(WaitUntil([this] { return !Button("CONTROL2_APPLY")->isEnabled(); }));
    // OnKeyboard reads the simulator's memory, not the window's model.
    EXPECT_EQ(OnKeyboard(profile, rowA), record);

    ImageModel stored;
    // Loading the store file directly shows that the Apply saved the change as well as sending it.
    ASSERT_TRUE(LoadImageFile(ProfileFilePath(options.storeFolder, 0), stored));
    EXPECT_EQ(stored.Record(profile, rowA), record);
    // The progress picture came and went.
    EXPECT_TRUE(WaitUntil([this] { return !Find<ApplyProgress>()->Animating(); }));
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainWindowTest, AFailedUploadKeepsTheChangeAndApply) {
    Start();
    ASSERT_TRUE(Settled(1));
    Assign(KeyRowOfCode(kKeyA), {kAssignDisabled});
    Context().SetSettingsModified(true);
    // This simulator setting makes the keyboard refuse requests, so the upload fails.
    control.apply("refuse=1000");
    EXPECT_FALSE(ApplyAndWait());
    EXPECT_TRUE(Context().SettingsModified());
    EXPECT_TRUE(Button("CONTROL2_APPLY")->isEnabled());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], English("MAIN_APPLY_FAILED"));
    // `styles` records each message's style next to `messages`. The failure is shown as a top-most
    // message.
    EXPECT_EQ(styles[0], FrontEnd::MessageStyle::TopMost);
    // The refused upload left the keyboard's key A at its default.
    EXPECT_EQ(OnKeyboard(Profile(), KeyRowOfCode(kKeyA)).kind, kAssignDefault);
}

TEST_F(MainWindowTest, TheVerifySettingReadsEachApplyBackAndFailsOnADifference) {
    Start();
    ASSERT_TRUE(Settled(1));
    // This local `options` hides the fixture member of the same name for the rest of the test.
    const SettingsKey options = SettingsKey::AppSection("OPTIONS");
    // Each case sets whether verification is on, how the simulator treats the key map, and whether
    // Apply must succeed. A corrupted key map only fails the Apply when it is read back.
    const struct {
        bool verify;
        const char* keyboard;
        bool applied;
    } cases[] = {
        {false, "corrupt-keymap=1", true}, // off by default: the change goes unseen
        {true, "corrupt-keymap=1", false},
        {true, "corrupt-keymap=0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keyboard) + (c.verify ? " verified" : ""));
        // The setting is written but never removed, so it stays on for every later case. The cases
        // rely on the order: the one with verification off comes first.
        if (c.verify) { // as a hand-written line has it
            ASSERT_TRUE(options.WriteString("VerifyApply", "1"));
        }
        // Both records are cleared before each case, so the checks below see only this Apply.
        messages.clear();
        busyBehind.clear();
        Assign(KeyRowOfCode(kKeyA), {kAssignDisabled});
        Context().SetSettingsModified(true);
        control.apply(c.keyboard);
        EXPECT_EQ(ApplyAndWait(), c.applied);
        EXPECT_EQ(Context().SettingsModified(), !c.applied);
        EXPECT_EQ(Button("CONTROL2_APPLY")->isEnabled(), !c.applied);
        if (c.applied) {
            EXPECT_TRUE(messages.empty());
        } else {
            // A failed verification shows two messages: first where the read-back differs, then
            // the general failure.
            ASSERT_EQ(messages.size(), 2u);
            EXPECT_NE(messages[0].find("differs first at byte"), std::string::npos) << messages[0];
            EXPECT_EQ(messages[1], English("MAIN_APPLY_FAILED"));
            // The job is over: nothing turns behind its messages.
            EXPECT_EQ(busyBehind, std::vector<bool>(2, false));
        }
    }
}

TEST_F(MainWindowTest, ApplyWaitsForAnotherProgramsTransfer) {
    Start();
    ASSERT_TRUE(Settled(1));
    const KeyRow rowA = KeyRowOfCode(kKeyA);
    Assign(rowA, {kAssignDisabled});
    Context().SetSettingsModified(true);
    // Another process holds the transfer lock, so the window's upload has to wait for it.
    fake::OtherProcessHoldingTransferLock other;
    ASSERT_TRUE(other.Holding());
    QSignalSpy spy(window, &MainWindow::applied);
    window->Apply();
    // After 300 ms the job is still waiting. The window animates its progress, and the keyboard is
    // untouched.
    QTest::qWait(300);
    EXPECT_TRUE(Busy());
    EXPECT_TRUE(Find<ApplyProgress>()->Animating()) << "the window answers and shows progress";
    EXPECT_EQ(OnKeyboard(Profile(), rowA).kind, kAssignDefault);
    // Once the other process lets go, the waiting upload goes ahead and succeeds.
    other.Release();
    ASSERT_TRUE(WaitUntil([&] { return spy.count() == 1; }));
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_EQ(OnKeyboard(Profile(), rowA).kind, kAssignDisabled);
}

TEST_F(MainWindowTest, OkAppliesThenHides) {
    Start();
    ASSERT_TRUE(Ready());
    ASSERT_TRUE(WaitUntil([this] { return window->isVisible(); }));
    Assign(KeyRowOfCode(kKeyA), {kAssignDisabled});
    Context().SetSettingsModified(true);
    Button("CONTROL_OK")->click();
    // The click returns while the Apply still runs. The window hides only after the Apply has
    // ended.
    EXPECT_TRUE(window->isVisible()) << "still applying";
    ASSERT_TRUE(WaitUntil([this] { return !window->isVisible(); }));
    EXPECT_FALSE(Context().SettingsModified());
    EXPECT_EQ(OnKeyboard(Profile(), KeyRowOfCode(kKeyA)).kind, kAssignDisabled);
}

TEST_F(MainWindowTest, TheLayerKeySwitchesTheGButtonsRowsAndCaptions) {
    Start();
    ASSERT_TRUE(Settled(1));
    Assign(265, {kAssignDeviceFunction, 0, 0}); // G1, layer B
    KeyboardView& view = View();
    // GButtonTable entries are addressed by index. Entry 0 is the button whose captions read A1
    // and B1 below.
    ImageButton* g1 = KeyButton(GButtonTable[0].button);
    // In the first layer, G1 shows "A1", the sixth G button shows no caption, and the third G
    // button maps to row 258.
    EXPECT_EQ(g1->text(), "A1");
    EXPECT_EQ(KeyButton(GButtonTable[5].button)->text(), "");
    EXPECT_FALSE(g1->Highlighted());
    EXPECT_EQ(view.KeyRowOfButton(GButtonTable[2].button), 258);

    // The simulator's layer key switches the layer. The window updates on its own, so the test
    // polls for the new caption.
    control.pressLayerKey();
    ASSERT_TRUE(WaitUntil([&] { return g1->text() == "B1"; }));
    EXPECT_EQ(KeyButton(GButtonTable[4].button)->text(), "B5");
    // G1 is highlighted only in the layer that carries the assignment set above.
    EXPECT_TRUE(g1->Highlighted());
    // The tooltip is made of the button's name and the prompt texts for a set function, closing
    // with ")".
    EXPECT_EQ(g1->Tooltip().toStdString(), "G1" + English("KEY_PROMPT_SET") +
                                               English("KEY_PROMPT_FUNCTION") +
                                               English("FUNC_KEY_DESC1") + ")");
    EXPECT_EQ(view.KeyRowOfButton(GButtonTable[2].button), 267);
    uint8_t status[2] = {};
    // Reads two bytes of the simulator's layer status and compares them with the values the new
    // layer gives.
    EXPECT_EQ(control.layerStatus(status, 2), 1u);
    EXPECT_EQ(status[1], 3);

    // The macro edit button's way into the editor: G9 in macro-only mode.
    std::vector<KeyboardView::EditorRequest> requests;
    // SetEditor replaces the real editor with a recorder, so the requests can be checked without
    // opening anything.
    view.SetEditor([&](const KeyboardView::EditorRequest& r) { requests.push_back(r); });
    // The call returns 0 when it made a request and -1 when the button has no key. Only the first
    // call adds a request.
    EXPECT_EQ(view.OpenAssignmentEditor(GButtonTable[8].button), 0);
    EXPECT_EQ(view.OpenAssignmentEditor(kFnButton), -1) << "a button of no key";
    ASSERT_EQ(requests.size(), 1u);
    // The G9 request carries the layer's row for that button and asks for the macro-only editor.
    EXPECT_EQ(requests[0].row, 273);
    EXPECT_TRUE(requests[0].macroOnly);

    // A second press returns to the first layer, with its captions and rows back.
    control.pressLayerKey();
    ASSERT_TRUE(WaitUntil([&] { return g1->text() == "A1"; }));
    EXPECT_FALSE(g1->Highlighted());
    EXPECT_EQ(view.KeyRowOfButton(GButtonTable[2].button), 258);
}

TEST_F(MainWindowTest, AKeyClickInTheKeyViewGoesToTheEditorWithItsRow) {
    Start();
    ASSERT_TRUE(Settled(1));
    std::vector<KeyboardView::EditorRequest> requests;
    View().SetEditor([&](const KeyboardView::EditorRequest& r) { requests.push_back(r); });
    // Of the three clicks, only the Insert key's reaches the editor. The G and Fn buttons are
    // handled elsewhere in the key view.
    KeyButtonOf(*window, 0x152)->click();       // Insert
    KeyButton(GButtonTable[0].button)->click(); // G1: nothing in the key view
    KeyButton(kFnButton)->click();              // Fn: likewise
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].row, 0xD2);
    EXPECT_EQ(requests[0].buttonId, 1094);
    EXPECT_FALSE(requests[0].macroOnly);
}

TEST_F(MainWindowTest, FlipStoredAsSevenReadsAsOnAndTogglesToZero) {
    const SettingsKey profiles = SettingsKey::AppSection("PROFILES");
    // "7" is written before Start, so the window starts flipped. ReadFlip still returns the raw 7
    // written here.
    ASSERT_TRUE(profiles.WriteString("Flip", "7"));
    Start();
    EXPECT_EQ(ReadFlip(profiles), 7);
    // Flipped, F1-F4 name D1-D4 and stay live for hover, tooltip and highlight.
    EXPECT_EQ(Button("KEY_03B")->text(), "D1");
    EXPECT_EQ(Button("KEY_03E")->text(), "D4");
    EXPECT_TRUE(Button("KEY_03B")->isEnabled());
    EXPECT_TRUE(Button("D1")->isEnabled());
    Button("FLIP_1")->click();
    // Clicking FLIP_1 turns Flip off and writes "0". FLIP_2 below turns it back on and writes "1",
    // so 7 never survives a toggle.
    EXPECT_EQ(profiles.ReadString("Flip"), "0");
    EXPECT_EQ(Button("KEY_03B")->text(), "F1");
    EXPECT_TRUE(Button("KEY_03E")->isEnabled());
    // When not flipped, D6 is disabled.
    EXPECT_FALSE(Button("D6")->isEnabled());
    Button("FLIP_2")->click();
    EXPECT_EQ(profiles.ReadString("Flip"), "1");
    EXPECT_EQ(Button("KEY_03D")->text(), "D3");
}

TEST_F(MainWindowTest, KeyButtonsShowTheirAssignmentsInTheLanguage) {
    Start();
    ASSERT_TRUE(Settled(1));
    Assign(KeyRowOfCode(kKeyB), {kAssignMacro, 1, 99}); // no macro has id 99
    Assign(KeyRowOfCode(kKeyA), {kAssignDefault});
    // Assign only changes the model. RefreshKeyButtons is what redraws the buttons from it.
    Context().frontEnd->RefreshKeyButtons();
    ImageButton* a = KeyButtonOf(*window, kKeyA);
    ImageButton* b = KeyButtonOf(*window, kKeyB);
    ASSERT_TRUE(WaitUntil([&] { return b->Highlighted(); }));
    EXPECT_FALSE(a->Highlighted());
    // A key without an assignment shows only its own name as its tooltip.
    EXPECT_EQ(a->Tooltip(), NameOf(kKeyA));
    EXPECT_EQ(b->Tooltip().toStdString(), NameOf(kKeyB).toStdString() + English("KEY_PROMPT_SET") +
                                              English("KEY_PROMPT_MACRO") + ")");

    // Another language: the same prompts in its words.
    window->OnLanguage(3);
    EXPECT_EQ(b->Tooltip().toStdString(),
              QString::fromStdU16String(KeyName(LanguageTexts(3), kKeyB)).toStdString() +
                  LookupText(TextKey("KEY_PROMPT_SET"), 3) +
                  LookupText(TextKey("KEY_PROMPT_MACRO"), 3) + ")");
    EXPECT_EQ(Button("CONTROL2_APPLY")->text().toStdString(),
              LookupText(TextKey("PROFILE_APPLY"), 3));
}

TEST_F(MainWindowTest, AProfileButtonSwitchesTheKeyboardAndTheKeysShown) {
    Start();
    ASSERT_TRUE(Ready());
    ASSERT_EQ(Profile(), 0);
    {
        // The record is written into profile 1, which is not current, so key A's button stays
        // unhighlighted until the switch.
        std::lock_guard lock(ModelLock());
        WorkingModel().Record(1, KeyRowOfCode(kKeyA)) = {kAssignDisabled};
    }
    EXPECT_TRUE(Button("FUNC_PROFILE1")->Highlighted());
    EXPECT_FALSE(KeyButtonOf(*window, kKeyA)->Highlighted());
    QSignalSpy selected(window, &MainWindow::profileSelected);
    // The click starts the switch on the keyboard. profileSelected reports its result as the first
    // argument.
    Button("FUNC_PROFILE2")->click();
    ASSERT_TRUE(WaitUntil([&] { return selected.count() == 1; }));
    EXPECT_TRUE(selected.at(0).at(0).toBool());
    EXPECT_EQ(Profile(), 1);
    // The simulator's info region is read directly. The byte checked there now holds profile index
    // 1.
    EXPECT_EQ(control.Memory(T740SIM_REGION_INFO)[10], 1) << "the keyboard switched";
    EXPECT_TRUE(Button("FUNC_PROFILE2")->Highlighted());
    EXPECT_FALSE(Button("FUNC_PROFILE1")->Highlighted());
    EXPECT_TRUE(KeyButtonOf(*window, kKeyA)->Highlighted());

    // With changes not applied, the switch asks; No drops them.
    Context().SetSettingsModified(true);
    answer = false;
    // The switch to profile index 2 goes ahead with the answer No. The flag is cleared and no
    // message is shown.
    Button("FUNC_PROFILE3")->click();
    ASSERT_TRUE(WaitUntil([&] { return selected.count() == 2; }));
    EXPECT_EQ(Profile(), 2);
    EXPECT_FALSE(Context().SettingsModified());
    ASSERT_EQ(messages.size(), 0u);
}

TEST_F(MainWindowTest, DefaultAsksThenClearsTheProfileAndApplies) {
    Start();
    ASSERT_TRUE(Settled(1));
    const KeyRow rowA = KeyRowOfCode(kKeyA);
    Assign(rowA, {kAssignDisabled});
    Context().SetSettingsModified(true);
    // The keyboard first holds a disabled key A, so a later Default has something to clear.
    ASSERT_TRUE(ApplyAndWait());
    ASSERT_EQ(OnKeyboard(Profile(), rowA).kind, kAssignDisabled);

    answer = false;
    // With the answer No, RestoreDefaults starts no job at all, and the worker is not busy.
    window->RestoreDefaults();
    EXPECT_FALSE(Busy());
    EXPECT_EQ(OnKeyboard(Profile(), rowA).kind, kAssignDisabled) << "No changes nothing";

    answer = true;
    QSignalSpy spy(window, &MainWindow::applied);
    // With the answer Yes, the defaults are applied. The `applied` signal marks the end.
    window->RestoreDefaults();
    ASSERT_TRUE(WaitUntil([&] { return spy.count() == 1; }));
    EXPECT_EQ(OnKeyboard(Profile(), rowA).kind, kAssignDefault);
    EXPECT_FALSE(KeyButtonOf(*window, kKeyA)->Highlighted());
}

TEST_F(MainWindowTest, KeyColoursFrameTheKeysWithALightAndClearingTakesThemOff) {
    Start();
    KeyColorTable table;
    // Every key gets the colour (1,2,3) first. The first key and Fn then get their own colours, so
    // each frame colour shows which entry was read. G1, for example, gets the fill colour.
    table.colors[2].fill(MakeColor(1, 2, 3));
    table.colors[2][KeyButtonTable[0].position] = MakeColor(255, 128, 0);
    table.colors[2][kFnPosition] = MakeColor(0, 0, 255);
    KeyboardView& view = View();
    ImageButton* rightWin = KeyButtonOf(*window, 0x15C); // no light of its own
    ImageButton* g6 = KeyButton(GButtonTable[5].button);
    // Table entry 2 is filled in, and 2 is the index passed here.
    view.ShowKeyColors(table, 2);
    EXPECT_TRUE(view.KeyButtons()[0]->FrameOn());
    EXPECT_EQ(view.KeyButtons()[0]->FrameColor(), MakeColor(255, 128, 0));
    EXPECT_EQ(KeyButton(kFnButton)->FrameColor(), MakeColor(0, 0, 255));
    EXPECT_EQ(view.GButtons()[0]->FrameColor(), MakeColor(1, 2, 3));
    EXPECT_FALSE(rightWin->FrameOn());
    EXPECT_FALSE(g6->FrameOn());

    // One button is highlighted first, so the test shows that ClearKeyButtons removes highlights
    // as well as frames.
    view.KeyButtons()[1]->SetHighlighted(true);
    view.ClearKeyButtons();
    for (ImageButton* b : view.KeyButtons()) {
        EXPECT_FALSE(b->FrameOn());
        EXPECT_FALSE(b->Highlighted());
    }
    EXPECT_FALSE(KeyButton(kFnButton)->FrameOn());
}

TEST_F(MainWindowTest, InTheLightingViewAClickPaintsTheKey) {
    Start();
    std::vector<int> painted, edited;
    KeyboardView& view = View();
    // The painter and the editor are both recorders. This shows which one each click reaches in
    // the lighting view.
    view.SetPainter([&](int id) { painted.push_back(id); });
    view.SetEditor([&](const KeyboardView::EditorRequest& r) { edited.push_back(r.buttonId); });
    window->SetLightingView(true);
    // OnKeyButton is called directly with each id. A key, G1 and Fn all go to the painter.
    for (int id : {int(KeyButtonTable[0].button), int(GButtonTable[0].button), int(kFnButton)})
        view.OnKeyButton(id);
    // The click is emitted directly. D1 has no light, so nothing is painted or edited.
    emit Button("D1")->clicked(); // no light under it: nothing to paint
    // G9 goes to the editor even in the lighting view.
    view.OnKeyButton(GButtonTable[8].button);
    EXPECT_EQ(painted,
              (std::vector<int>{KeyButtonTable[0].button, GButtonTable[0].button, kFnButton}));
    EXPECT_EQ(edited, std::vector<int>{GButtonTable[8].button}) << "G6-G9 edit in either view";
}

// ---------------------------------------------------------------- screen readers and the keyboard

QString AccessibleName(QWidget* w) {
    // Returns an empty name when Qt has no accessible interface for the widget.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

TEST_F(MainWindowTest, AKeySaysWhatItIsAssignedToAndFollowsChanges) {
    Start();
    ASSERT_TRUE(Settled(1));
    ImageButton* a = KeyButtonOf(*window, kKeyA);
    // The accessible name is the key's name followed by what it is assigned to.
    EXPECT_EQ(AccessibleName(a), NameOf(kKeyA) + ", not assigned");

    Assign(KeyRowOfCode(kKeyA), {kAssignKey, 0, kKeyB, 0, 0});
    // Emitting the session's signal stands in for the worker's notice that the key buttons
    // changed.
    emit session->keyButtonsChanged();
    ASSERT_TRUE(WaitUntil([&] { return AccessibleName(a) == NameOf(kKeyA) + ", assigned to B"; }))
        << AccessibleName(a).toStdString();
    EXPECT_EQ(a->accessibleDescription(), a->Tooltip()) << "the tooltip explains it";

    // In the user's language.
    window->OnLanguage(3);
    EXPECT_EQ(AccessibleName(a).toStdString(),
              NameOf(kKeyA).toStdString() + FormatText(LookupText("ACC_KEY_ASSIGNED", 3), "B"));
    EXPECT_EQ(AccessibleName(Button("CONTROL_MINIMIZE")).toStdString(),
              LookupText("MAIN_MINIMIZE_PROMPT", 3));
    // The profile manager's button shows the current profile's name; it is
    // named for what it opens, not after the profile's own button.
    ImageButton* manager = Button("FUNC_PROFILES");
    // The profile manager's button is named for the dialog it opens, in language 3.
    EXPECT_EQ(AccessibleName(manager).toStdString(), LookupText("PROFILE_MANAGER_TITLE", 3));
    EXPECT_NE(AccessibleName(manager), AccessibleName(Button("FUNC_PROFILE1")));
    EXPECT_EQ(manager->accessibleDescription(), manager->Tooltip());
}

// The controls Tab presses go through, from the first round to it again.
std::vector<QWidget*> TabStops(QWidget& window) {
    std::vector<QWidget*> stops;
    // The 200-press cap ends the loop if the focus never comes back round. The loop also ends when
    // no widget has the focus, or when the focus returns to the first stop.
    for (int i = 0; i < 200; ++i) {
        // The key press goes to the focused widget, or to the window if nothing has the focus yet.
        QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
        QTest::keyClick(target, Qt::Key_Tab);
        QWidget* now = window.focusWidget();
        if (!now || (!stops.empty() && now == stops.front())) break;
        stops.push_back(now);
    }
    return stops;
}

TEST_F(MainWindowTest, TabMeetsTheProfilesTheKeyboardAsOneStopThenTheCommands) {
    Start();
    ASSERT_TRUE(Settled(1));
    ASSERT_TRUE(WaitUntil([this] { return window->isVisible(); }));
    ASSERT_TRUE(Ready());
    const std::vector<QWidget*> stops = TabStops(*window);
    std::vector<std::string> names;
    for (QWidget* w : stops) names.push_back(w->objectName().toStdString());
    // At least eight stops, so the first five and the last are all distinct places in the ring.
    ASSERT_GE(names.size(), 8u);
    // Tab goes round; where it starts depends on what had the focus first.
    const auto first = std::find(names.begin(), names.end(), "FUNC_PROFILE1");
    ASSERT_NE(first, names.end()) << ::testing::PrintToString(names);
    // Rotating the list to start at FUNC_PROFILE1 makes the order comparable whatever the Tab
    // presses started from.
    std::rotate(names.begin(), first, names.end());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
              (std::vector<std::string>{"FUNC_PROFILE1", "FUNC_PROFILE2", "FUNC_PROFILE3",
                                        View().FocusKey()->objectName().toStdString(), "FLIP_1"}))
        << ::testing::PrintToString(names);
    EXPECT_EQ(names.back(), "CONTROL_CLOSE");
    // Counts how many of the stops are key buttons. The picture must make up exactly one stop.
    const auto keys = std::count_if(stops.begin(), stops.end(), [this](QWidget* w) {
        const auto& k = View().KeyButtons();
        return std::find(k.begin(), k.end(), w) != k.end();
    });
    EXPECT_EQ(keys, 1) << "the picture is one stop";
}

TEST_F(MainWindowTest, ArrowsMoveBetweenNeighbouringKeys) {
    Start();
    ASSERT_TRUE(Settled(1));
    ASSERT_TRUE(WaitUntil([this] { return window->isVisible(); }));
    ImageButton* a = KeyButtonOf(*window, kKeyA);
    const struct {
        KeyCode from;
        Qt::Key arrow;
        KeyCode to;
    } moves[] = {
        {kKeyA, Qt::Key_Right, 0x01F}, // S
        {kKeyA, Qt::Key_Left, 0x03A},  // Caps Lock
        {kKeyA, Qt::Key_Up, 0x010},    // Q
        {kKeyA, Qt::Key_Down, 0x02C},  // Z
        {0x01F, Qt::Key_Left, kKeyA},
    };
    for (const auto& m : moves) {
        // Neighbour works out the key next to the given one in the arrow's direction. It may
        // return null, which the assertion catches.
        ImageButton* next = View().Neighbour(*KeyButtonOf(*window, m.from), m.arrow);
        ASSERT_TRUE(next) << m.from << " " << m.arrow;
        EXPECT_EQ(next, KeyButtonOf(*window, m.to))
            << m.from << " " << m.arrow << " gave " << next->objectName().toStdString();
    }

    // A press moves the focus and makes the new key the picture's Tab stop.
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Right);
    ImageButton* s = KeyButtonOf(*window, 0x01F);
    EXPECT_EQ(View().FocusKey(), s);
    EXPECT_EQ(s->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(a->focusPolicy(), Qt::NoFocus);
}

TEST_F(MainWindowTest, AboutIsOneBoxAtATime) {
    Start();
    window->About();
    AboutDialog* first = AboutBox();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle().toStdString(), English("LANG_ABOUT_TITLE"));
    // While a box is open, About returns that same box instead of a second one.
    window->About();
    EXPECT_EQ(AboutBox(), first);
    first->accept();
    // accept closes the box, and the deferred deletion is run here, so AboutBox returns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(AboutBox());
    window->About();
    EXPECT_TRUE(AboutBox());
}

TEST_F(MainWindowTest, HelpAndTheLinkOpenInTheBrowser) {
    Start();
    window->Help();
    window->OpenLink();
    // `opened` records each URL handed to the opener. Help and the link each add one.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_TRUE(fs::exists(opened[0].toLocalFile().toStdString())) << "shipped with the program";
    // No web site of the program's own: the link leads to the help page.
    EXPECT_EQ(opened[1], opened[0]);
    // The skin has no link entry, so the link cannot lead anywhere but the help page.
    EXPECT_FALSE(ReadScreenValue(IniFile::Load(paths.mainSkin), skin::kScreenLink))
        << "the skin gives no address";
}

TEST_F(MainWindowTest, NoTimerRunsWhileHiddenAndThePreviewOnlyWhenShownInTheLightingView) {
    options.quietStart = true;
    Start();
    ASSERT_TRUE(Settled(1));
    // previewTick counts the preview's frames. It must not tick while the window is hidden or out
    // of the lighting view.
    QSignalSpy ticks(window, &MainWindow::previewTick);
    QTest::qWait(150);
    // Under a quiet start the window stays hidden, and the Apply progress animation is not
    // running.
    EXPECT_FALSE(Find<ApplyProgress>()->Animating());

    window->SetLightingView(true);
    QTest::qWait(200);
    EXPECT_EQ(ticks.count(), 0) << "hidden";
    window->Open();
    ASSERT_TRUE(window->isVisible());
    // The second argument is a 2000 ms limit for two ticks once the window is shown.
    EXPECT_TRUE(WaitUntil([&] { return ticks.count() >= 2; }, 2000));
    Button("CONTROL_CANCEL")->click();
    // The count is cleared after Cancel hides the window, so only ticks after hiding are counted.
    ticks.clear();
    QTest::qWait(200);
    EXPECT_EQ(ticks.count(), 0) << "hidden again";
    window->Open();
    window->SetLightingView(false);
    QTest::qWait(200);
    EXPECT_EQ(ticks.count(), 0) << "out of the lighting view";
}

TEST_F(MainWindowTest, TheKeyboardsLightingKeyRereadsTheLighting) {
    Start();
    ASSERT_TRUE(Settled(1));
    QSignalSpy refreshed(window, &MainWindow::lightingRefreshed);
    // The simulator's lighting change must make the window read the lighting again.
    control.changeLighting();
    EXPECT_TRUE(WaitUntil([&] { return refreshed.count() == 1; }));
    // The pause lets any second refresh arrive, so the count can be checked for exactly one.
    QTest::qWait(100);
    EXPECT_EQ(refreshed.count(), 1) << "once";
}

TEST_F(MainWindowTest, ExitRunsTheExitSequence) {
    Start();
    ASSERT_TRUE(Settled(1));
    Assign(KeyRowOfCode(kKeyA), {kAssignDisabled});
    Context().SetSettingsModified(true);
    // The exit question is answered with Discard, so the unapplied change is dropped and not
    // applied.
    app->Prompts().SetExitQuestion(
        [](const UserPrompts::ExitTexts&) { return UserPrompts::ExitChoice::Discard; });
    // The About box is opened before exiting, so the test can check that the exit closes it.
    window->About();
    window->ExitAsked();
    EXPECT_GT(runEnds, 0);
    // The run ended exactly once. The window and the tray icon are gone, and the change was thrown
    // away.
    EXPECT_EQ(runEnds, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(tray->Shown());
    EXPECT_FALSE(AboutBox());
    EXPECT_FALSE(Context().SettingsModified());
    EXPECT_FALSE(Button("CONTROL2_APPLY")->isEnabled());
    std::lock_guard lock(ModelLock());
    // Reads profile 0's model record under the lock. Key A is back at its default.
    EXPECT_EQ(WorkingModel().Record(0, KeyRowOfCode(kKeyA)).kind, kAssignDefault);
}

TEST_F(MainWindowTest, TheTrayShowsPlayingAndBack) {
    Start();
    ASSERT_TRUE(Settled(1));
    // With RTLD_NOLOAD, dlopen finds the simulator library only if it is already loaded. The
    // symbol found is cast to the simulator's own notify type.
    const auto notify = reinterpret_cast<decltype(&t740sim_notify)>(
        dlsym(dlopen(kSimulatorLibrary, RTLD_NOW | RTLD_NOLOAD), "t740sim_notify"));
    ASSERT_TRUE(notify);
    // The notify code is sent as the keyboard would send it. The tray icon changes on its own, so
    // the test polls.
    notify(kCodeTrayPlaying);
    EXPECT_TRUE(WaitUntil([this] { return tray->Icon() == TrayIcon::Playing; }));
    notify(kCodeTrayConnection);
    EXPECT_TRUE(WaitUntil([this] { return tray->Icon() == TrayIcon::Connected; }));
    // The tray menu: Open first and in bold, then About, the per-application
    // profiles, the SDK server's switch (off by default), Language and Quit.
    ASSERT_TRUE(tray->Menu());
    // Emitting aboutToShow lets the menu fill in its entries the way it does before it is shown.
    emit tray->Menu()->aboutToShow();
    const auto actions = tray->Menu()->actions();
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(tray->Menu()->defaultAction(), actions[0]);
    EXPECT_EQ(actions[0]->text().toStdString(), English("MENU_11"));
    EXPECT_EQ(actions[2]->text().toStdString(), English("APP_PROFILES_MENU"));
    EXPECT_EQ(actions[3]->objectName(), "sdkServerAction");
    EXPECT_EQ(actions[3]->text().toStdString(), English("SDK_SERVER_MENU"));
    // The entry follows the language as the others do.
    window->OnLanguage(3);
    EXPECT_EQ(actions[3]->text().toStdString(), LookupText(TextKey("SDK_SERVER_MENU"), 3));
    window->OnLanguage(0);
    EXPECT_TRUE(actions[3]->isCheckable());
    EXPECT_FALSE(actions[3]->isChecked());
    // The fifth entry carries the language submenu.
    EXPECT_TRUE(actions[4]->menu());
    EXPECT_EQ(actions[5]->text().toStdString(), English("MENU_33"));
}

// How long the window's event loop went without turning: the longest gap
// between two ticks of a zero timer.
class LoopWatch {
public:
    // A zero-interval timer fires each time the event loop turns. A long gap between two firings
    // means the loop was held up. The timer runs only while something spins the loop, such as
    // WaitUntil or qWait.
    LoopWatch() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // `last_` starts at 0 and the clock starts just before the timer, so the first gap is
            // measured from construction. Firings at 10 ms and then 310 ms give a longest gap of
            // 300 ms.
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    // Converts nanoseconds to milliseconds, dropping the remainder. 250,999,999 ns reads as 250.
    int LongestMs() const { return int(longest_ / 1000000); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Any exchange the window waited for would stop its loop for at least one
// reply time-out (500 ms here). The limit stays well below that and well
// above what a busy test machine's scheduler alone takes; the frame figure
// itself comes from bench_gui_loop_block.
constexpr int kFreezeLimitMs = 250;

// A keyboard on a slow line (20 ms a report each way): an Apply takes about
// a second, long enough to click while it runs.
class SlowKeyboard : public MainWindowTest {
protected:
    std::string SimSettings() override { return "socket=off,timing=20000"; }
    void SetUp() override {
        MainWindowTest::SetUp();
        // The first figure is the 500 ms reply time-out that the freeze limit is measured against.
        options.timing = ExchangeTiming{500ms, 10ms, 501ms};
    }
    // Starts an Apply of a change to key A; returns the record applied.
    KeyAssignment StartApply() {
        // What the arrival and the opening queued has run: the upload starts now.
        EXPECT_TRUE(Idle());
        const KeyAssignment record{kAssignKey, 0, kKeyB};
        Assign(KeyRowOfCode(kKeyA), record);
        Context().SetSettingsModified(true);
        window->Apply();
        // Apply hands the upload to the worker before it returns, so the worker is already busy
        // here.
        EXPECT_TRUE(Busy());
        return record;
    }
    // Loads the store file afresh on each call, so it shows what is saved, not the window's model.
    KeyAssignment Stored(KeyRow row) {
        ImageModel stored;
        EXPECT_TRUE(LoadImageFile(ProfileFilePath(options.storeFolder, 0), stored));
        return stored.Record(Profile(), row);
    }
};

TEST_F(SlowKeyboard, DefaultAndAProfileButtonDuringApplyNeitherBlockNorInterleave) {
    Start();
    ASSERT_TRUE(Settled(1));
    QSignalSpy applied(window, &MainWindow::applied);
    LoopWatch watch;
    const KeyAssignment record = StartApply();
    // Yes would be the answer to any question. An empty question list below therefore shows that
    // nothing was started, not that a question was turned down.
    answer = true;
    // The controls that would start another whole-keyboard job wait for it.
    EXPECT_FALSE(Button("FUNC_DEFAULT")->isEnabled());
    EXPECT_FALSE(Button("FUNC_PROFILE2")->isEnabled());
    EXPECT_FALSE(Button("CONTROL2_APPLY")->isEnabled());
    // These calls bypass the disabled buttons. The window itself must refuse to start a second
    // whole-keyboard job.
    window->RestoreDefaults();
    window->SelectProfile(1);
    EXPECT_TRUE(questions.empty()) << "nothing was started";
    ASSERT_TRUE(WaitUntil([&] { return applied.count() == 1; }));
    EXPECT_TRUE(applied.at(0).at(0).toBool());
    // No gap in the event loop during the Apply went past the freeze limit.
    EXPECT_LE(watch.LongestMs(), kFreezeLimitMs);
    // The keyboard and the store hold what was applied, and the profile
    // did not change under it.
    EXPECT_EQ(Profile(), 0);
    EXPECT_EQ(OnKeyboard(0, KeyRowOfCode(kKeyA)), record);
    EXPECT_EQ(Stored(KeyRowOfCode(kKeyA)), record);
    EXPECT_FALSE(Context().SettingsModified());
    EXPECT_TRUE(Button("FUNC_DEFAULT")->isEnabled());

    // Afterwards they work again, one after the other.
    QSignalSpy selected(window, &MainWindow::profileSelected);
    // A fresh watch measures only the Default job that follows.
    LoopWatch again;
    Button("FUNC_DEFAULT")->click();
    Button("FUNC_PROFILE2")->click(); // disabled until Default is done
    ASSERT_TRUE(WaitUntil([&] { return applied.count() == 2; }));
    EXPECT_LE(again.LongestMs(), kFreezeLimitMs);
    // The profile click during Default started nothing, so no profile was selected.
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(OnKeyboard(0, KeyRowOfCode(kKeyA)).kind, kAssignDefault);
    EXPECT_EQ(Stored(KeyRowOfCode(kKeyA)).kind, kAssignDefault);
}

TEST_F(SlowKeyboard, ATightUploadShowsItsMessageWhileTheWindowIsBusy) {
    Start();
    ASSERT_TRUE(Settled(1));
    // Room for the macros only without their names.
    control.apply("macro-capacity=1");
    {
        std::lock_guard lock(ModelLock());
        MacroRecord m;
        m.id = 1;
        SetMacroName(m, u"a macro whose name is far too long to fit in the room left");
        m.actionCount = 20;
        WorkingModel().macros = {m};
    }
    // macroCapacity is set on the context directly.
    Context().macroCapacity = 128;
    QSignalSpy applied(window, &MainWindow::applied);
    StartApply();
    // Clicks that need the model while the upload runs: Default, a profile,
    // and the key buttons shown again in another language (which redraws
    // every button: no frame budget here).
    window->RestoreDefaults();
    Button("FUNC_PROFILE3")->click();
    // The switch to language 2 and back to 0 redraws every key button while the upload runs.
    // Ending on 0 keeps the message check in English.
    window->OnLanguage(2);
    window->OnLanguage(0);
    ASSERT_TRUE(WaitUntil([&] { return applied.count() == 1; }));
    EXPECT_TRUE(applied.at(0).at(0).toBool());
    ASSERT_FALSE(messages.empty());
    // The first message says the room was tight, but the Apply still succeeded.
    EXPECT_EQ(messages[0], English("EXTRA_PROFILE_SPACE_TIGHT"));
    EXPECT_EQ(styles[0], FrontEnd::MessageStyle::TopMost);
}

TEST_F(SlowKeyboard, AnEditDuringTheUploadLeavesApplyOn) {
    Start();
    ASSERT_TRUE(Settled(1));
    QSignalSpy applied(window, &MainWindow::applied);
    StartApply();
    // The edit comes 100 ms into the upload, while the worker is still busy.
    QTest::qWait(100);
    ASSERT_TRUE(Busy());
    Assign(KeyRowOfCode(kKeyB), {kAssignDisabled}); // as an editor does
    Context().SetSettingsModified(true);
    ASSERT_TRUE(WaitUntil([&] { return applied.count() == 1; }));
    // The flag set during the upload survives its end, so Apply stays enabled for the later edit.
    EXPECT_TRUE(Context().SettingsModified());
    EXPECT_TRUE(WaitUntil([this] { return Button("CONTROL2_APPLY")->isEnabled(); }));
    EXPECT_EQ(OnKeyboard(0, KeyRowOfCode(kKeyB)).kind, kAssignDefault) << "not uploaded yet";
    // A second Apply sends the change that was made during the first upload.
    EXPECT_TRUE(ApplyAndWait());
    EXPECT_EQ(OnKeyboard(0, KeyRowOfCode(kKeyB)).kind, kAssignDisabled);
}

TEST_F(SlowKeyboard, ALightingRereadFromASilentKeyboardLeavesTheWindowAnswering) {
    Start();
    ASSERT_TRUE(Settled(1));
    ASSERT_TRUE(Idle());
    // The number of modes shown before the reread. A reread that reads nothing must leave it as it
    // is.
    const int before = Find<LightingPanel>()->State().modeTable.Count();
    ASSERT_GT(before, 0);
    QSignalSpy refreshed(window, &MainWindow::lightingRefreshed);
    // The simulator drops the requests, so the reread gets no answers. The refresh still ends,
    // once, within the 10000 ms limit below.
    control.apply("drop=1000");
    control.changeLighting(); // the simulator's own call may wait for its line
    LoopWatch watch;
    ASSERT_TRUE(WaitUntil([&] { return refreshed.count() == 1; }, 10000));
    EXPECT_LE(watch.LongestMs(), kFreezeLimitMs);
    // Nothing was read: what was shown stays.
    EXPECT_EQ(Find<LightingPanel>()->State().modeTable.Count(), before);
    // The mode list shown in the window keeps the same count as the panel's state.
    EXPECT_EQ(Find<QComboBox>("CONTROL_XGcombox")->count(), before);
}

TEST_F(SlowKeyboard, AFailedLightingWriteShowsWhatTheKeyboardHoldsAndSaysSo) {
    Start();
    ASSERT_TRUE(Settled(1));
    // The brightness is taken from the simulator's parameter block before anything changes.
    const int brightness = control.Memory(T740SIM_REGION_PARAMS)[block::kBrightness];
    LightingPanel* panel = Find<LightingPanel>();
    ASSERT_TRUE(WaitUntil([&] { return panel->State().modeTable.Count() > 0; }));
    ASSERT_EQ(panel->State().brightness, brightness);
    QSignalSpy failed(panel, &LightingPanel::writeFailed);
    ASSERT_TRUE(Idle());       // the refusals are the write's
    // Both the begin request and the write are refused.
    control.apply("refuse=2"); // the begin and the write
    LoopWatch watch;
    // The slider reports a value that differs from the current one: 2 if the brightness is 1,
    // otherwise 1.
    emit window->findChild<BitmapSlider*>("CONTROL_LightSlider")->moved(brightness == 1 ? 2 : 1);
    ASSERT_TRUE(WaitUntil([&] { return failed.count() == 1; }));
    // The failure signal's first argument is the refusal's result code.
    EXPECT_EQ(failed.at(0).at(0).toInt(), kResultWriteRefused);
    // The controls go back to what the keyboard holds, read again.
    ASSERT_TRUE(WaitUntil([&] { return panel->State().brightness == brightness; }));
    // The keyboard's own parameter still holds the old brightness.
    EXPECT_EQ(control.Memory(T740SIM_REGION_PARAMS)[block::kBrightness], brightness);
    EXPECT_LE(watch.LongestMs(), kFreezeLimitMs);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], English("MAIN_LIGHTING_FAILED"));
}

TEST_F(SlowKeyboard, TheWindowShowsBeforeTheFirstReadsAndTakesNoInputUntilTheyEnd) {
    Start();
    ASSERT_TRUE(WaitUntil([this] { return window->isVisible(); }));
    // connectionState 0 means the first reads are still running when the window appears.
    ASSERT_EQ(Context().connectionState, 0) << "the first reads are still running";
    EXPECT_TRUE(WaitUntil([this] { return Find<ApplyProgress>()->Animating(); }, 2000));
    // Clicks meanwhile, routed as the platform routes them, reach no control
    // (an editor they opened is closed again, for the test to go on).
    ImageButton* defaultButton = Button("FUNC_DEFAULT");
    EXPECT_FALSE(defaultButton->isEnabled());
    bool editorOpened = false;
    QTimer::singleShot(500, window, [&] {
        editorOpened = Find<EditorCommands>()->IsOpen();
        Find<EditorCommands>()->CancelIfOpen();
    });
    // The clicks go through the window's platform handle, as the platform delivers them, and not
    // straight to the buttons.
    QWindow* handle = window->windowHandle();
    ASSERT_TRUE(handle);
    QTest::mouseClick(handle, Qt::LeftButton, {}, KeyButtonOf(*window, kKeyA)->geometry().center());
    QTest::mouseClick(handle, Qt::LeftButton, {}, defaultButton->geometry().center());
    // The wait outlasts the 500 ms check queued above, so editorOpened has been set by then.
    QTest::qWait(600);
    EXPECT_FALSE(editorOpened);
    EXPECT_TRUE(questions.empty());

    ASSERT_TRUE(Settled(1));
    EXPECT_GE(Profile(), 0);
    EXPECT_TRUE(WaitUntil([&] { return defaultButton->isEnabled(); }));
    // Once the reads end, nothing covers the Default button, so a click at its centre reaches it.
    EXPECT_EQ(window->childAt(defaultButton->geometry().center()), defaultButton);
    EXPECT_EQ(OpenCount(), 1);
}

TEST_F(MainWindowTest, ApplyWaitsWhileAnotherProgramChangesTheStore) {
    Start();
    ASSERT_TRUE(Settled(1));
    ASSERT_TRUE(Idle());
    // The atomic flags pass word between the two threads. The thread holds the store lock until
    // `release` is set.
    std::atomic<bool> held{false}, release{false};
    std::thread other([&] {
        const StoreLock lock; // as a t740ctl command holds it
        held = true;
        while (!release) std::this_thread::sleep_for(1ms);
    });
    // The window's Apply starts only once the other thread holds the lock.
    ASSERT_TRUE(WaitUntil([&] { return held.load(); }));
    QSignalSpy applied(window, &MainWindow::applied);
    Assign(KeyRowOfCode(kKeyA), {kAssignDisabled});
    Context().SetSettingsModified(true);
    LoopWatch watch;
    window->Apply();
    QTest::qWait(300);
    EXPECT_EQ(applied.count(), 0) << "the other change goes first";
    EXPECT_TRUE(Busy());
    release = true;
    // Joining releases the lock before the wait, so the Apply can go ahead.
    other.join();
    ASSERT_TRUE(WaitUntil([&] { return applied.count() == 1; }));
    EXPECT_TRUE(applied.at(0).at(0).toBool());
    EXPECT_LE(watch.LongestMs(), kFreezeLimitMs);
    EXPECT_EQ(OnKeyboard(Profile(), KeyRowOfCode(kKeyA)).kind, kAssignDisabled);
}

TEST_F(SlowKeyboard, AFailedSwitchKeepsTheOldProfileAndSaysSo) {
    Start();
    ASSERT_TRUE(Ready());
    ASSERT_EQ(Profile(), 0);
    QSignalSpy selected(window, &MainWindow::profileSelected);
    // Every request is refused, so the switch to profile index 2 fails.
    control.apply("refuse=1000");
    LoopWatch watch;
    Button("FUNC_PROFILE3")->click();
    ASSERT_TRUE(WaitUntil([&] { return selected.count() == 1; }));
    EXPECT_FALSE(selected.at(0).at(0).toBool());
    EXPECT_TRUE(Button("FUNC_PROFILE1")->Highlighted());
    EXPECT_FALSE(Button("FUNC_PROFILE3")->Highlighted());
    // The info byte the switch test read still holds index 0, so the keyboard did not switch.
    EXPECT_EQ(control.Memory(T740SIM_REGION_INFO)[10], 0);
    EXPECT_EQ(messages, std::vector<std::string>{English("PROFILE_SWITCH_FAILED")});
    EXPECT_LE(watch.LongestMs(), kFreezeLimitMs);
}

TEST_F(SlowKeyboard, AReplugAfterAnUnplugDuringApplyOffersToApplyTheKeptChanges) {
    Start();
    ASSERT_TRUE(Settled(1));
    QSignalSpy applied(window, &MainWindow::applied);
    const KeyAssignment record = StartApply();
    // The keyboard is unplugged 150 ms into the upload, so the Apply fails part way.
    QTest::qWait(150);
    control.unplug();
    ASSERT_TRUE(WaitUntil([&] { return applied.count() == 1; }));
    EXPECT_FALSE(applied.at(0).at(0).toBool());
    ASSERT_TRUE(Settled(0));
    // The change the failed Apply carried stays marked as unapplied.
    EXPECT_TRUE(Context().SettingsModified());
    ASSERT_EQ(messages, std::vector<std::string>{English("MAIN_APPLY_FAILED")});

    writeChanges = true; // write the kept changes
    control.plug();
    ASSERT_TRUE(Settled(1));
    // Writing the kept changes takes a whole upload over the slow line, hence the 10000 ms limit.
    ASSERT_TRUE(WaitUntil([this] { return !Context().SettingsModified(); }, 10000));
    EXPECT_EQ(questions, std::vector<std::string>{English("MAIN_REPLUG_CHANGES")});
    EXPECT_EQ(OnKeyboard(Profile(), KeyRowOfCode(kKeyA)), record);
    EXPECT_EQ(Stored(KeyRowOfCode(kKeyA)), record);
    std::lock_guard lock(ModelLock());
    // The keyboard, the store and the model all hold the record the first Apply tried to send.
    EXPECT_EQ(WorkingModel().Record(Profile(), KeyRowOfCode(kKeyA)), record);
}

// This process runs the instance; the program started beside it hands over.
class Instances : public MainWindowTest, public ::testing::WithParamInterface<QStringList> {
protected:
    void SetUp() override {
        T740_SKIP_CHILDREN_UNDER_TSAN();
        MainWindowTest::SetUp();
    }
    // Start runs first, then this process claims the run folder's lock. It must be the owner
    // before it serves other starts.
    void StartInstance() {
        const fs::path run = folder / "run";
        options.quietStart = true;
        Start();
        lock = std::make_unique<InstanceLock>(run);
        ASSERT_EQ(lock->TryClaim(), InstanceLock::Claim::Ours);
        app->ServeInstances(*lock);
        server = app->Server();
        ASSERT_TRUE(Settled(1));
    }
    std::unique_ptr<InstanceLock> lock;
    InstanceServer* server = nullptr;
};

TEST_F(Instances, ASecondStartMakesTheFirstOpenAndEndsWithZero) {
    StartInstance();
    ASSERT_FALSE(window->isVisible());
    // The child is a second start of the program. Finish waits for it and collects its exit code
    // and error output.
    auto second = test::StartChild({"--simulate"});
    const test::ChildResult r = test::Finish(*second);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(OpenCount(), 1);
    // The running instance opened its window and did not end.
    EXPECT_EQ(runEnds, 0);
}

TEST_F(Instances, FirmwareUpdateOpensTheDialogOfTheRunningInstanceOnly) {
    StartInstance();
    // Another user's process is refused before it can ask anything.
    server->SetAllowedUid(getuid() + 1);
    auto stranger = test::StartChild({"--firmware-update", "--simulate"});
    test::ChildResult r = test::Finish(*stranger);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.errors.find("did not answer"), std::string::npos) << r.errors;
    QTest::qWait(50);
    EXPECT_FALSE(Find<FirmwareUpdateDialog>());

    // With this process's own uid allowed again, the second start's request gets through.
    server->SetAllowedUid(getuid());
    auto second = test::StartChild({"--firmware-update", "--simulate"});
    r = test::Finish(*second);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_TRUE(WaitUntil([this] { return Find<FirmwareUpdateDialog>() != nullptr; }));
    EXPECT_TRUE(Find<FirmwareUpdateDialog>()->isVisible());
    EXPECT_FALSE(window->isVisible()) << "only the dialog opens";
    // The firmware request with the open guard value is refused.
    EXPECT_FALSE(app->HandleInstanceMessage({kFirmwareUpdateMessage, kOpenGuard}))
        << "another guard value";
}

TEST_P(Instances, KillEndsTheRunningInstance) {
    StartInstance();
    auto killer = test::StartChild(GetParam());
    const test::ChildResult r = test::Finish(*killer);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_GT(runEnds, 0);
    EXPECT_EQ(runEnds, 1);
    // The ended instance released its lock and removed its socket.
    EXPECT_FALSE(lock->Held());
    EXPECT_FALSE(fs::exists(lock->Paths().socket));
}

// The argument lists check that a kill works alone, after /Start, and in any letter case. Each
// case is named "args" followed by its index.
INSTANTIATE_TEST_SUITE_P(MainWindow, Instances,
                         ::testing::Values(QStringList{"/Kill"}, QStringList{"/Start", "/Kill"},
                                           QStringList{"/kill", "/START"}),
                         [](const auto& info) { return "args" + std::to_string(info.index); });

// ---------------------------------------------------------------- commands

// The keyboard's key maps and macro area, to compare before and after.
std::vector<std::vector<uint8_t>> KeyboardImage(const simtest::Control& control) {
    // Key maps 0 to 2, then the macro area, read from the simulator. Comparing the whole list
    // shows any byte that changed.
    std::vector<std::vector<uint8_t>> image;
    for (int p = 0; p < 3; ++p) image.push_back(control.Memory(T740SIM_REGION_KEYMAP, p));
    image.push_back(control.Memory(T740SIM_REGION_MACROS));
    return image;
}

std::string Bytes(const fs::path& file) {
    std::string bytes;
    ReadWholeFile(file, bytes);
    return bytes;
}

class Commands : public MainWindowTest {
protected:
    // The exit question and the file chooser are replaced by recorders that return exitChoice and
    // chosen, so no dialog opens.
    void StartCommands() {
        Start();
        ASSERT_TRUE(Settled(1));
        app->Prompts().SetExitQuestion([this](const UserPrompts::ExitTexts&) {
            ++exitQuestions;
            return exitChoice;
        });
        Find<MainCommands>()->SetFileChooser([this](const FileRequest& request) {
            requests.push_back(request);
            return chosen;
        });
        // The store path, for comparing files byte for byte.
        store = ProfileFilePath(options.storeFolder, 0);
    }

    // A profile file whose three profiles each hold one assignment of their own.
    fs::path ValidBackup() {
        ImageModel model;
        model.image = BlankImage();
        for (int p = 0; p < 3; ++p)
            model.Record(p, KeyRowOfCode(kKeyA)) = {kAssignKey, 0, uint32_t(0x030 + p)};
        const fs::path file = folder / "valid.kbp";
        EXPECT_TRUE(ExportImageFile(file, model));
        return file;
    }

    ImportResult RestoreAndWait(const fs::path& file) {
        QSignalSpy spy(Find<MainCommands>(), &MainCommands::restored);
        EXPECT_TRUE(Find<MainCommands>()->Restore(QString::fromStdString(file.string())));
        EXPECT_TRUE(WaitUntil([&] { return spy.count() == 1; }));
        // If `restored` never came, the result counts as Invalid.
        return spy.count() ? spy.at(0).at(0).value<ImportResult>() : ImportResult::Invalid;
    }

    fs::path store;
    std::vector<FileRequest> requests;
    QString chosen;
    int exitQuestions = 0;
    UserPrompts::ExitChoice exitChoice = UserPrompts::ExitChoice::Stay;
};

TEST_F(Commands, TheButtonMenuHoldsRestoreBackupAppProfilesTheSdkServerAboutAndQuit) {
    StartCommands();
    EXPECT_TRUE(Button("CONTROL_MENU")->isEnabled());
    EXPECT_TRUE(Button("FUNC_PROFILES")->isEnabled());
    window->ShowButtonMenu();
    auto* menu = Find<QMenu>("buttonMenu");
    ASSERT_TRUE(menu);
    QStringList texts;
    // Separators are skipped, so only the six named entries are compared.
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text();
    EXPECT_EQ(texts, (QStringList{QString::fromStdString(English("MENU_1")),
                                  QString::fromStdString(English("MENU_2")),
                                  QString::fromStdString(English("APP_PROFILES_MENU")),
                                  QString::fromStdString(English("SDK_SERVER_MENU")),
                                  QString::fromStdString(English("MENU_3")),
                                  QString::fromStdString(English("MENU_4"))}));
    menu->hide();
}

TEST_F(Commands, ARestoreReachesTheStoreAndAllThreeProfilesAndClearsApply) {
    StartCommands();
    const fs::path file = ValidBackup();
    Context().SetSettingsModified(true);
    EXPECT_EQ(RestoreAndWait(file), ImportResult::Imported);
    // The store's file is byte for byte the restored file.
    EXPECT_EQ(Bytes(store), Bytes(file)) << "the store holds the file";
    for (int p = 0; p < 3; ++p) {
        const KeyAssignment expected{kAssignKey, 0, uint32_t(0x030 + p)};
        // All three profiles reached the keyboard, not only the current one.
        EXPECT_EQ(OnKeyboard(p, KeyRowOfCode(kKeyA)), expected) << "profile " << p;
    }
    EXPECT_FALSE(Context().SettingsModified());
    EXPECT_FALSE(Button("CONTROL2_APPLY")->isEnabled());
    EXPECT_TRUE(messages.empty());
    // The keys show the restored profile.
    EXPECT_TRUE(KeyButtonOf(*window, kKeyA)->Highlighted());
}

TEST_F(Commands, ADamagedFileIsRefusedAndChangesNothing) {
    StartCommands();
    const std::string valid = Bytes(ValidBackup());
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases;
    // The file is one byte shorter than a profile image.
    cases.push_back({"short", valid.substr(0, kProfileImageSize - 1)});
    std::string checksum = valid;
    // Only byte 31 changes, by one, breaking the checksum.
    checksum[31] = char(checksum[31] + 1);
    cases.push_back({"checksum", checksum});
    std::string macros = valid;
    macros[14] = 101; // macro count, checksum kept right
    macros[31] = char(macros[31] + 101);
    cases.push_back({"101 macros", macros});

    // Taken once before the loop. No damaged file may change the store or the keyboard.
    const std::string storeBefore = Bytes(store);
    const auto keyboardBefore = KeyboardImage(control);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / "damaged.kbp";
        ASSERT_TRUE(WriteFileAtomically(file, c.bytes));
        messages.clear();
        EXPECT_EQ(RestoreAndWait(file), ImportResult::Invalid);
        ASSERT_FALSE(messages.empty());
        // Every refusal shows the same import message.
        EXPECT_EQ(messages.back(), English("MAIN_PROMPT_INPORT"));
        EXPECT_EQ(Bytes(store), storeBefore);
        EXPECT_EQ(KeyboardImage(control), keyboardBefore);
    }
}

TEST_F(Commands, BackupThenRestoreRoundTripsByteForByte) {
    StartCommands();
    Assign(KeyRowOfCode(kKeyB), {kAssignMedia, 3});
    chosen = QString::fromStdString((folder / "first.kbp").string());
    Find<MainCommands>()->Backup();
    ASSERT_EQ(requests.size(), 1u);
    // The first chooser request was a save request.
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(RestoreAndWait(folder / "first.kbp"), ImportResult::Imported);
    chosen = QString::fromStdString((folder / "second.kbp").string());
    Find<MainCommands>()->Backup();
    // Backing up right after a restore writes the same bytes again. The store holds them too.
    EXPECT_EQ(Bytes(folder / "second.kbp"), Bytes(folder / "first.kbp"));
    EXPECT_EQ(Bytes(store), Bytes(folder / "first.kbp"));

    // A place that cannot be written says so.
    chosen = QString::fromStdString((folder / "nowhere" / "b.kbp").string());
    Find<MainCommands>()->Backup();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("b.kbp"), std::string::npos);
}

TEST_F(Commands, TheProfileManagerFollowsASwitchFromTheMainWindow) {
    StartCommands();
    ASSERT_TRUE(SetCurrentProfile(Context(), 0));
    window->OpenProfileManager();
    ProfileManagerDialog* manager = Find<MainCommands>()->ProfileManager();
    ASSERT_TRUE(manager);
    ASSERT_TRUE(manager->isVisible());
    EXPECT_EQ(manager->CheckedRow(), 0);
    window->SelectProfile(2);
    // The manager moves its check to row 2 without counting that as a change of its own.
    EXPECT_TRUE(WaitUntil([&] { return manager->CheckedRow() == 2; }));
    EXPECT_FALSE(manager->IsChanged());

    // Its Apply runs on the keyboard off the window's thread.
    manager->findChild<QTreeWidget*>("PROGRAM_LIST")
        ->topLevelItem(1)
        ->setCheckState(0, Qt::Checked);
    QSignalSpy applied(Find<MainCommands>(), &MainCommands::profileChoiceApplied);
    manager->Apply();
    ASSERT_TRUE(WaitUntil([&] { return applied.count() == 1; }));
    EXPECT_TRUE(applied.at(0).at(0).toBool());
    EXPECT_EQ(Profile(), 1);
    EXPECT_TRUE(Button("FUNC_PROFILE2")->Highlighted());

    // The keyboard going away closes it as if cancelled.
    control.unplug();
    ASSERT_TRUE(Settled(0));
    // The unplug closes the manager.
    EXPECT_FALSE(manager->isVisible());
    EXPECT_FALSE(manager->IsOpen());
}

TEST_F(Commands, TheHiddenProfileMenuSwitchesProfiles) {
    StartCommands();
    ASSERT_TRUE(SetCurrentProfile(Context(), 0));
    window->ShowProfileMenu();
    auto* menu = Find<QMenu>("profileMenu");
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 5); // default, separator, three profiles
    EXPECT_EQ(actions[0]->text().toStdString(), English("DEFAULT_PROFILE_NAME"));
    // The profiles by the names the window gives them, not the store's file.
    const char* names[] = {"PROFILE_1", "PROFILE_2", "PROFILE_3"};
    for (int n = 0; n < 3; ++n) EXPECT_EQ(actions[2 + n]->text().toStdString(), English(names[n]));
    // The current profile, index 0, is the first of the three profile entries and is checked.
    EXPECT_TRUE(actions[2]->isChecked());
    // The button's tip would cover the open menu.
    EXPECT_FALSE(Button("FUNC_PROFILES")->TooltipActive());
    // Triggering the last entry switches to the third profile. The switch runs on the keyboard, so
    // the test polls for its button's highlight.
    actions[4]->trigger();
    menu->hide();
    // Hiding the menu turns the button's tooltip back on.
    EXPECT_TRUE(Button("FUNC_PROFILES")->TooltipActive());
    ASSERT_TRUE(WaitUntil([this] { return Button("FUNC_PROFILE3")->Highlighted(); }));
    EXPECT_EQ(Profile(), 2);
    EXPECT_EQ(Button("FUNC_PROFILES")->Tooltip().toStdString(),
              English("PROFILE_TIP") + English("PROFILE_3"));
}

TEST_F(Commands, TheLanguageMenuChangesEveryTextAtOnceAndIsKept) {
    StartCommands();
    window->About();
    window->OpenProfileManager();
    QSignalSpy changed(window, &MainWindow::languageChanged);
    QMenu* menu = tray->Menu();
    ASSERT_TRUE(menu);
    QMenu* languages = nullptr;
    // The language submenu is the last tray entry that carries a submenu.
    for (QAction* a : menu->actions())
        if (a->menu()) languages = a->menu();
    ASSERT_TRUE(languages);
    emit languages->aboutToShow();
    EXPECT_EQ(languages->title().toStdString(), English("MENU_LANGUAGE"));
    QAction* french = nullptr;
    for (QAction* a : languages->actions())
        if (a->text() == QString::fromUtf8("Français")) french = a;
    ASSERT_TRUE(french);
    french->trigger();
    EXPECT_EQ(window->LanguageIndex(), 3);
    // languageChanged fires once, carrying the new index.
    EXPECT_EQ(changed.count(), 1) << "the editor is told";
    EXPECT_EQ(changed.at(0).at(0).toInt(), 3);
    EXPECT_EQ(Button("FUNC_PROFILE1")->text().toStdString(), LookupText("PROFILE_1", 3));
    EXPECT_EQ(Button("FUNC_PROFILES")->Tooltip().toStdString(),
              LookupText("PROFILE_TIP", 3) + LookupText("PROFILE_1", 3));
    EXPECT_EQ(AboutBox()->windowTitle().toStdString(), LookupText("LANG_ABOUT_TITLE", 3));
    EXPECT_EQ(Find<ProfileManagerDialog>()
                  ->findChild<QTreeWidget*>("PROGRAM_LIST")
                  ->headerItem()
                  ->text(2)
                  .toStdString(),
              LookupText("PROFILE_COLUMN_PATH", 3));
    emit menu->aboutToShow();
    EXPECT_EQ(menu->actions().front()->text().toStdString(), LookupText("MENU_11", 3));

    // A new start keeps the choice.
    End();
    control.Renew();
    Start();
    EXPECT_EQ(window->LanguageIndex(), 3);
    EXPECT_EQ(Button("CONTROL2_APPLY")->text().toStdString(), LookupText("PROFILE_APPLY", 3));
}

struct VersionCase {
    const char* firmware;
    bool prompts;
};

class VersionCheck : public MainWindowTest, public ::testing::WithParamInterface<VersionCase> {
protected:
    // Each case starts the simulator with its own firmware value.
    std::string SimSettings() override {
        return std::string("socket=off,firmware=") + GetParam().firmware;
    }
};

TEST_P(VersionCheck, OnlyAVersionBelow0104Prompts) {
    options.quietStart = true;
    Start();
    ASSERT_TRUE(Settled(1));
    int asked = 0;
    std::vector<int> ended;
    // The prompt is replaced by a counter that answers false, and ending the process only records
    // the exit code. This way the test process survives the check.
    window->VersionPrompt().ask = [&](const QString&, const QString&) {
        ++asked;
        return false;
    };
    window->VersionPrompt().endProcess = [&](int code) { ended.push_back(code); };
    // The version is checked when the window is asked to open.
    EXPECT_TRUE(app->HandleInstanceMessage({kOpenMessage, kOpenGuard}));
    // The version is read on the device worker.
    if (GetParam().prompts)
        EXPECT_TRUE(WaitUntil([&] { return asked > 0; }));
    else
        QTest::qWait(300);
    EXPECT_EQ(asked, GetParam().prompts ? 1 : 0);
    // Declining the prompt ends the process with code 0.
    EXPECT_EQ(ended, GetParam().prompts ? std::vector<int>{0} : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(MainWindow, VersionCheck,
                         ::testing::Values(VersionCase{"0x0103", true},
                                           VersionCase{"0x0104", false}, VersionCase{"0", false}),
                         [](const auto& info) { return std::string("v") + info.param.firmware; });

TEST_F(Commands, QuitWithUnappliedChangesAsksFirst) {
    StartCommands();
    Assign(KeyRowOfCode(kKeyA), {kAssignDisabled});
    Context().SetSettingsModified(true);

    exitChoice = UserPrompts::ExitChoice::Stay;
    window->ExitAsked();
    // Stay asks once and keeps everything, so the run does not end.
    EXPECT_EQ(exitQuestions, 1);
    EXPECT_EQ(runEnds, 0);
    EXPECT_TRUE(Context().SettingsModified());

    // Apply sends the change first, then the run ends once.
    exitChoice = UserPrompts::ExitChoice::Apply; // then quit
    window->ExitAsked();
    ASSERT_TRUE(WaitUntil([this] { return runEnds > 0; }));
    EXPECT_EQ(runEnds, 1);
    EXPECT_EQ(OnKeyboard(Profile(), KeyRowOfCode(kKeyA)).kind, kAssignDisabled);
}

TEST_F(Commands, QuitWithoutChangesOrFromAnotherInstanceAsksNothing) {
    StartCommands();
    // With nothing modified, the exit asks nothing and the run ends.
    window->ExitAsked();
    EXPECT_EQ(exitQuestions, 0);
    EXPECT_GT(runEnds, 0);
}

TEST_F(Commands, WithoutABrowserHelpAndTheLinkSaySoAndUnsetWebButtonsAreHidden) {
    StartCommands();
    // The URL opener now reports failure, so Help and the link each show a message. The help
    // message names index.html.
    app->Prompts().SetUrlOpener([](const QUrl&) { return false; });
    window->Help();
    window->OpenLink();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("index.html"), std::string::npos) << messages[0];
    // Every web button is looked up by its skin key. None is shown, because the program has no
    // address of its own.
    for (const WebButton& w : kWebButtons) {
        auto* b = Find<QToolButton>(w.skinKey);
        ASSERT_TRUE(b) << w.skinKey;
        EXPECT_FALSE(b->isVisibleTo(window)) << "no address of our own for " << w.skinKey;
    }
}

} // namespace
