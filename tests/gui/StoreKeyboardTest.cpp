// After keyboard faults, the store says what the keyboard holds, or the
// difference is still held as changes not applied and the user was told:
// the main window against the simulated keyboard, in-process.
#include "SimHarness.h"
#include "WaitUntil.h"
#include "WindowHarness.h"
#include "core/app/Sync.h"
#include "core/model/ImageModel.h"
#include "core/model/Macro.h"
#include "core/model/ProfileFile.h"
#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/dialogs/UserPrompts.h"
#include "gui/main/MainCommands.h"

#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace t740;
namespace fs = std::filesystem;

namespace {

// Every test works on the one row of key A, found from its code by KeyRowOfCode, and kAToB is the
// assignment that points that row at key B.
constexpr KeyCode kKeyA = 0x01E;
constexpr KeyCode kKeyB = 0x030;
const KeyRow kRowA = KeyRowOfCode(kKeyA);
const KeyAssignment kAToB{kAssignKey, 0, kKeyB};

using guitest::WaitUntil;

// Looks a text up with language 0, the English the harness runs in, so expected texts compare
// equal to what the window's message and question sinks caught.
std::string English(std::string_view key) {
    return LookupText(key, 0);
}

// Runs the whole program in-process on the simulated keyboard. Tests call Start themselves after
// SetUp, so they can set members such as exit first, and Restart gives a second run on the same
// keyboard memory.
class StoreKeyboard : public ::testing::Test, public guitest::WindowHarness {
protected:
    void SetUp() override {
        // Prepare unsets T740LMX_SIM_STATE, so the state file can only be named after it. The file
        // lies in the test's own folder, which Finish removes.
        Prepare("store", "socket=off");
        // The keyboard keeps its memory from one run of the program to the next.
        setenv("T740LMX_SIM_STATE", (folder / "keyboard.state").c_str(), 1);
    }
    void TearDown() override {
        // Finish drops the window, tray and session before the variable goes, and removes the
        // folder with the keyboard's state file in it.
        Finish();
        unsetenv("T740LMX_SIM_STATE");
    }

    void Start() {
        Make();
        // The exit question always answers with the exit member as it is when asked, so a test
        // sets exit before it asks to quit.
        app->Prompts().SetExitQuestion([this](const UserPrompts::ExitTexts&) { return exit; });
        // Begin starts the window and finds the simulator controls. Settled(1) then waits for one
        // connected keyboard and the connected tray icon, and Idle waits for the start's device
        // jobs to hand back their results.
        ASSERT_TRUE(Begin());
        ASSERT_TRUE(Settled(1));
        ASSERT_TRUE(Idle());
    }
    // A new run of the program, as after a kill: the exit sequence, and no
    // question answered. The keyboard keeps its memory and answers again.
    // `meanwhile` runs between the two runs.
    void Restart(const std::function<void()>& meanwhile = {}) {
        // Faults the test set are cleared, so the exit sequence and the next start talk to a
        // keyboard that answers.
        control.apply("drop=0,refuse=0");
        End();
        if (meanwhile) meanwhile();
        // Clearing these leaves only what the second run shows or asks for the test to compare.
        messages.clear();
        questions.clear();
        Start();
    }

    // Edits the current profile's working model as the window would: first the record under
    // ModelLock, then the modified flag once the block has released the lock.
    void Change(KeyRow row, const KeyAssignment& record) {
        {
            std::lock_guard lock(ModelLock());
            WorkingModel().Record(Profile(), row) = record;
        }
        Context().SetSettingsModified(true);
    }
    bool ApplyAndWait() {
        // The spy exists before Apply runs, so an applied signal sent at once is not missed. The
        // result is true only when exactly one signal came and its first argument is true, and a
        // timeout also fails the test.
        QSignalSpy spy(window, &MainWindow::applied);
        window->Apply();
        EXPECT_TRUE(WaitUntil([&] { return spy.count() == 1; }, 20000));
        return spy.count() == 1 && spy.at(0).at(0).toBool();
    }
    KeyAssignment Stored(int profile, KeyRow row) {
        ImageModel stored;
        // The store keeps every profile in the one file ProfileFilePath gives for 0, and `profile`
        // picks the record out of it.
        EXPECT_TRUE(LoadImageFile(ProfileFilePath(options.storeFolder, 0), stored));
        return stored.Record(profile, row);
    }
    // The tests expect this file to be gone once a run has ended or the held changes were settled.
    bool Staged() { return fs::exists(StagedChangesPath(Context())); }
    // The store and the keyboard agree on key A of `profile`.
    void ExpectAgreeOnA(int profile, const KeyAssignment& record) {
        EXPECT_EQ(OnKeyboard(profile, kRowA), record);
        EXPECT_EQ(Stored(profile, kRowA), record);
    }
    // Macros on key A that the keyboard's macro memory cannot hold; how many
    // bytes too many.
    size_t ChangeToMacrosTooLarge() {
        // Adds macros, each with the most actions a macro may have, until MacroOverflow reports
        // bytes beyond the keyboard's macro memory or the list holds kMaxMacros. In the second
        // case over stays 0 and the test's ASSERT_GT fails. Each id is the list size plus one at
        // the time it is pushed.
        size_t over = 0;
        {
            std::lock_guard lock(ModelLock());
            MacroList& macros = WorkingModel().macros;
            while (over == 0 && macros.size() < kMaxMacros) {
                MacroRecord m;
                m.id = uint16_t(macros.size() + 1);
                m.actionCount = kMaxMacroActions;
                for (size_t i = 0; i < kMaxMacroActions; ++i)
                    m.actions[i] = MacroAction{100, kKeyB, uint16_t(i & 1)};
                macros.push_back(m);
                over = MacroOverflow(Context(), macros);
            }
        }
        // Points key A at macro id 1 and, through Change, marks the settings modified.
        Change(kRowA, {kAssignMacro, 0, 1});
        return over;
    }

    // A backup whose three profiles each hold a record of their own on key A.
    fs::path Backup() {
        // Profile p's key A gets key B's code plus p, so each profile holds a different record and
        // a restore written to the wrong profile shows in ExpectAllRestored.
        ImageModel model;
        model.image = BlankImage();
        for (int p = 0; p < 3; ++p) model.Record(p, kRowA) = Restored(p);
        const fs::path file = folder / "backup.kbp";
        EXPECT_TRUE(ExportImageFile(file, model));
        return file;
    }
    static KeyAssignment Restored(int profile) {
        return {kAssignKey, 0, uint32_t(kKeyB + profile)};
    }
    ImportResult RestoreAndWait(const fs::path& file) {
        // The spy is made before Restore so the restored signal is caught. With no signal in time
        // the result is Invalid.
        QSignalSpy spy(Find<MainCommands>(), &MainCommands::restored);
        EXPECT_TRUE(Find<MainCommands>()->Restore(QString::fromStdString(file.string())));
        EXPECT_TRUE(WaitUntil([&] { return spy.count() == 1; }, 20000));
        return spy.count() ? spy.at(0).at(0).value<ImportResult>() : ImportResult::Invalid;
    }
    void ExpectAllRestored() {
        for (int p = 0; p < 3; ++p) ExpectAgreeOnA(p, Restored(p));
    }

    // The answer the exit question gives. It is Discard unless a test sets it.
    UserPrompts::ExitChoice exit = UserPrompts::ExitChoice::Discard;
};

// One way an Apply can fail: a simulator fault string, or, with macrosTooLarge, a change whose
// macros do not fit while the keyboard refuses nothing.
struct FaultCase {
    const char* name;
    const char* fault; // the simulated keyboard's, for the Apply
    bool macrosTooLarge;
};

class FailedApply : public StoreKeyboard, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FailedApply, KeepsTheStoreAsOnTheKeyboardAndQuittingWithoutApplyingDropsTheChange) {
    Start();
    // What key A held before the change, read from the simulated keyboard's own memory.
    const KeyAssignment before = OnKeyboard(Profile(), kRowA);
    size_t over = 0;
    if (GetParam().macrosTooLarge)
        over = ChangeToMacrosTooLarge();
    else
        Change(kRowA, kAToB);
    // The fault is set after the change, so only the Apply meets it.
    control.apply(GetParam().fault);
    EXPECT_FALSE(ApplyAndWait());

    // No part of the change reached either side: both still hold the record from before.
    ExpectAgreeOnA(Profile(), before);
    EXPECT_TRUE(Context().SettingsModified()) << "still held, to apply again";
    EXPECT_TRUE(Button("CONTROL2_APPLY")->isEnabled());
    if (GetParam().macrosTooLarge) {
        ASSERT_GT(over, 0u);
        EXPECT_EQ(messages, std::vector<std::string>{FormatText(
                                English(TextKey("EXTRA_MACRO_TOO_LONG")), int(over))})
            << "one message, naming how much is over";
    } else {
        EXPECT_EQ(messages, std::vector<std::string>{English(TextKey("MAIN_APPLY_FAILED"))});
    }

    // With faults cleared, quitting and discarding must still leave the store as on the keyboard
    // for profile 0, and must remove the file of held changes.
    control.apply("drop=0,refuse=0");
    exit = UserPrompts::ExitChoice::Discard;
    window->ExitAsked();
    // runEnds counts the calls of the run-end hook the harness installs.
    ASSERT_TRUE(WaitUntil([this] { return runEnds > 0; }));
    ExpectAgreeOnA(0, before);
    EXPECT_FALSE(Staged());
}

// Each test name comes from FaultCase::name.
INSTANTIATE_TEST_SUITE_P(StoreKeyboard, FailedApply,
                         ::testing::Values(FaultCase{"Refused", "refuse=1000", false},
                                           FaultCase{"Dropped", "drop=1000", false},
                                           FaultCase{"MacrosTooLarge", "refuse=0", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With drop=10 set, the apply that the switch asks for fails. The profile, its highlight, the
// keyboard's profile and the held changes all stay, and after one good Apply only profile 0
// carries the change.
TEST_F(StoreKeyboard, ASwitchWhoseApplyFailsKeepsTheProfileAndItsChanges) {
    Start();
    ASSERT_EQ(Profile(), 0);
    Change(kRowA, kAToB);
    control.apply("drop=10");
    answer = true; // apply first
    // The spy is made before the click so the profileSelected result, false here, is not missed.
    QSignalSpy selected(window, &MainWindow::profileSelected);
    Button("FUNC_PROFILE2")->click();
    ASSERT_TRUE(WaitUntil([&] { return selected.count() == 1; }, 20000));
    EXPECT_FALSE(selected.at(0).at(0).toBool());
    EXPECT_EQ(Profile(), 0);
    EXPECT_TRUE(Button("FUNC_PROFILE1")->Highlighted());
    EXPECT_EQ(control.Memory(T740SIM_REGION_INFO)[10], 0) << "the keyboard stays on profile 1";
    EXPECT_TRUE(Context().SettingsModified());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), English(TextKey("PROFILE_SWITCH_KEPT")));
    // Neither the store nor the keyboard holds the change yet: both keep the empty record.
    ExpectAgreeOnA(0, {});

    // Apply writes the profile the changes were made in.
    control.apply("drop=0");
    ASSERT_TRUE(ApplyAndWait());
    ExpectAgreeOnA(0, kAToB);
    // Profile 1 on the keyboard stays untouched, because the Apply wrote to profile 0, where the
    // changes were made.
    EXPECT_EQ(OnKeyboard(1, kRowA), KeyAssignment{});
}

class FailedRestore : public StoreKeyboard, public ::testing::WithParamInterface<const char*> {};

// A restore whose upload fails leaves the store as it was in all three profiles and holds the
// whole backup as changes, with one message. A single Apply with faults cleared then writes every
// profile and clears the modified flag.
TEST_P(FailedRestore, StaysHeldWholeAndApplyWritesAllThreeProfiles) {
    Start();
    const fs::path file = Backup();
    control.apply(GetParam());
    EXPECT_EQ(RestoreAndWait(file), ImportResult::NotUploaded);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(Stored(p, kRowA), KeyAssignment{}) << p;
    EXPECT_TRUE(Context().SettingsModified());
    EXPECT_TRUE(Button("CONTROL2_APPLY")->isEnabled());
    EXPECT_EQ(messages, std::vector<std::string>{English(TextKey("MAIN_RESTORE_PENDING"))});

    control.apply("drop=0,refuse=0");
    ASSERT_TRUE(ApplyAndWait());
    ExpectAllRestored();
    EXPECT_FALSE(Context().SettingsModified());
}

// Test names come from the first four letters of the fault string.
INSTANTIATE_TEST_SUITE_P(StoreKeyboard, FailedRestore, ::testing::Values("drop=10", "refuse=10"),
                         [](const auto& info) {
                             return std::string(info.param).substr(0, 4) == "drop" ? "Dropped"
                                                                                   : "Refused";
                         });

// The simulator unplugs the keyboard during the restore's upload. After the plug, the held restore
// is offered with one question and written whole.
TEST_F(StoreKeyboard, ARestoreCutByAnUnplugIsOfferedWholeWhenTheKeyboardComesBack) {
    Start();
    const fs::path file = Backup();
    control.apply("unplug-after=15");
    EXPECT_EQ(RestoreAndWait(file), ImportResult::NotUploaded);
    ASSERT_TRUE(Settled(0));
    EXPECT_TRUE(Context().SettingsModified());
    for (int p = 0; p < 3; ++p) EXPECT_EQ(Stored(p, kRowA), KeyAssignment{}) << p;

    // Clearing the questions leaves only the one asked after the plug to compare.
    questions.clear();
    control.plug();
    ASSERT_TRUE(Settled(1));
    // The held changes count as settled once the modified flag clears.
    ASSERT_TRUE(WaitUntil([this] { return !Context().SettingsModified(); }, 10000));
    EXPECT_EQ(questions, std::vector<std::string>{English(TextKey("MAIN_REPLUG_CHANGES"))});
    ExpectAllRestored();
}

class EndedRun : public StoreKeyboard, public ::testing::WithParamInterface<bool> {};

// A refused Apply leaves the change held. The next run, after an exit that answered nothing, asks
// once and then, by the parameter, writes the change or keeps the keyboard's record, in the store
// and in the working model alike.
TEST_P(EndedRun, LeftChangesAreOfferedAtTheNextStart) {
    const bool write = GetParam();
    Start();
    Change(kRowA, kAToB);
    control.apply("refuse=1000");
    EXPECT_FALSE(ApplyAndWait());
    ExpectAgreeOnA(0, {});

    // writeChanges picks how the start question is answered: true writes the held change, false
    // keeps the keyboard's record, as the expectations below show.
    writeChanges = write;
    Restart();
    EXPECT_EQ(questions, std::vector<std::string>{English(TextKey("MAIN_START_CHANGES"))});
    ASSERT_TRUE(WaitUntil([this] { return !Context().SettingsModified(); }, 10000));
    ExpectAgreeOnA(0, write ? kAToB : KeyAssignment{});
    EXPECT_FALSE(Staged());
    // The lock stays held to the end of the test while the working model is read.
    std::lock_guard lock(ModelLock());
    EXPECT_EQ(WorkingModel().Record(0, kRowA), write ? kAToB : KeyAssignment{});
}

INSTANTIATE_TEST_SUITE_P(StoreKeyboard, EndedRun, ::testing::Bool(), [](const auto& info) {
    return info.param ? "Write" : "ShowTheKeyboards";
});

class StoreAhead : public StoreKeyboard, public ::testing::WithParamInterface<bool> {};

// Between two runs the store gains a record the keyboard lacks. The start asks once and writes or
// drops that record by the parameter, leaving profile 0's applied change alone and showing no
// message.
TEST_P(StoreAhead, AStoreTheKeyboardDoesNotHoldIsOfferedAtStart) {
    const bool write = GetParam();
    Start();
    Change(kRowA, kAToB);
    ASSERT_TRUE(ApplyAndWait());
    // Between the runs another program changed the store, and its upload
    // to the keyboard failed.
    const KeyAssignment disabled{kAssignDisabled};
    writeChanges = write;
    // The lambda runs after the first run ended and before the second starts, and it edits profile
    // 1 of the store file directly.
    Restart([&] {
        ImageModel stored;
        ASSERT_TRUE(LoadImageFile(ProfileFilePath(options.storeFolder, 0), stored));
        stored.Record(1, kRowA) = disabled;
        ASSERT_TRUE(ExportImageFile(ProfileFilePath(options.storeFolder, 0), stored));
    });
    EXPECT_EQ(questions, std::vector<std::string>{English(TextKey("MAIN_STORE_DIFFERS"))});
    ASSERT_TRUE(WaitUntil([this] { return !Context().SettingsModified(); }, 10000));
    ExpectAgreeOnA(0, kAToB);
    ExpectAgreeOnA(1, write ? disabled : KeyAssignment{});
    EXPECT_TRUE(messages.empty());

    // Once they agree, the next start asks nothing.
    Restart();
    EXPECT_TRUE(questions.empty());
}

INSTANTIATE_TEST_SUITE_P(StoreKeyboard, StoreAhead, ::testing::Bool(), [](const auto& info) {
    return info.param ? "Write" : "ShowTheKeyboards";
});

// A clean exit after a good Apply leaves nothing held, so the next start asks no question and the
// change stays on both sides.
TEST_F(StoreKeyboard, ANewStartWithNothingLeftAsksNothing) {
    Start();
    Change(kRowA, kAToB);
    ASSERT_TRUE(ApplyAndWait());
    Restart();
    EXPECT_TRUE(questions.empty());
    ExpectAgreeOnA(0, kAToB);
}

} // namespace
