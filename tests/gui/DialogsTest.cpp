// The profile manager and the firmware update dialog against the simulated
// keyboard, driven through their real widgets.
#include "SimHarness.h"
#include "core/app/AppContext.h"
#include "core/app/Profiles.h"
#include "core/app/Sync.h"
#include "core/device/Commands.h"
#include "core/device/Result.h"
#include "core/lighting/InfoBlock.h"
#include "core/model/ImageModel.h"
#include "core/model/KeyTable.h"
#include "core/model/ProfileFile.h"
#include "core/text/FormatText.h"
#include "core/text/Language.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "core/util/Settings.h"
#include "gui/dialogs/FirmwarePrompt.h"
#include "gui/dialogs/FirmwareUpdateDialog.h"
#include "gui/dialogs/ProfileManagerDialog.h"
#include "gui/skin/ImageButton.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace t740;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Polls done every 5 ms through QTest::qWait, which keeps processing Qt events, so signals and
// timers the condition depends on can still fire. Returns true as soon as done holds, and false
// once more than limitMs has passed with it still false. With the default 5000 ms that is roughly
// a thousand polls.
bool WaitUntil(const std::function<bool()>& done, int limitMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QTest::qWait(5);
    }
    return true;
}

// Text for a key in language index 0, the table the tests compare against unless a test switches
// the language setting first.
QString English(std::string_view key) {
    return QString::fromStdString(LookupText(key, 0));
}

// Each test gets a fresh folder, environment and simulator binding. The subclasses below add a
// dialog on top, so they must call this SetUp first and this TearDown last.
class Dialogs : public ::testing::Test {
protected:
    // Read into T740LMX_SIM before the link binds the simulator library. A subclass changes the
    // simulated keyboard only by overriding this, as UpdateDialogUnplugged does with "absent".
    virtual std::string SimSettings() { return "socket=off"; }

    void SetUp() override {
        // The process id keeps concurrent test processes apart, and removing the folder first
        // drops anything left by an earlier run that got the same id.
        folder = fs::temp_directory_path() / ("t740-dialogs-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Set before the fixture or a dialog makes any settings key, so settings and stores
        // written by the code land under the test folder and are removed with it in TearDown.
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("LC_ALL", "C", 1);
        setenv("T740LMX_SIM", SimSettings().c_str(), 1);
        // Cleared so every test starts with the variable unset, whatever the shell exported.
        unsetenv("T740LMX_SIM_STATE");
        paths = ProgramPaths::In(T740_DATA_DIR);
        // The timing is set before Bind, so it applies to the binding made just below.
        link.SetTiming(ExchangeTiming{200ms, 10ms, 201ms});
        const BindResult bound = link.Bind(kSimulatorLibrary);
        // A failed ASSERT here returns from SetUp only. The subclasses' SetUp therefore check
        // HasFatalFailure before they use the link.
        ASSERT_TRUE(bound.ok) << bound.reason;
        control = simtest::Control::Find();
        // The tests later call inBootMode, clearLog, Log and Renew through this handle. The three
        // members checked here must all be present, or the test fails at once.
        ASSERT_TRUE(control.apply && control.end && control.inBootMode);
        context.link = &link;
        context.connectionState = 1;
        // The store folder sits under the test folder, so the store file that ReloadFromDevice
        // creates is removed in TearDown.
        context.storeFolder = folder / "store";
        context.programFolder = paths.folder;
        // InstallBlankModel runs under ModelLock, as every access to the working model in these
        // tests does, so each test starts from a blank model.
        std::lock_guard lock(ModelLock());
        InstallBlankModel();
    }

    void TearDown() override {
        // The event sink is cleared first, then control.Renew runs, and the folder goes last.
        link.SetEventSink(nullptr);
        control.Renew();
        fs::remove_all(folder);
    }

    int KeyboardProfile() {
        // Reads the simulated keyboard's info block and returns byte 10, which the tests compare
        // with profile numbers 0 to 2. It uses EXPECT rather than ASSERT, so on a failed read the
        // test goes on and this returns what the zero-filled array holds, which is 0.
        std::array<uint8_t, InfoBlock::kSize> info{};
        EXPECT_EQ(ReadInfoBlock(link, info), kResultOk);
        return info[10];
    }

    fs::path folder;
    ProgramPaths paths;
    DeviceLink link;
    AppContext context;
    simtest::Control control{};
    // Texts the dialogs would have shown in a message box, kept in order; tests compare the whole
    // sequence.
    std::vector<QString> messages;
};

class ProfileManager : public Dialogs {
protected:
    void SetUp() override {
        Dialogs::SetUp();
        // Without a bound link there is nothing to reload from, so setup stops here.
        if (HasFatalFailure()) return;
        ReloadFromDevice(context); // creates the store file
        settings = SettingsKey::AppSection("PROFILES");
        dialog = std::make_unique<ProfileManagerDialog>(paths, context, settings);
        // Sinks replace the real popups. Every file chooser request is kept in requests and
        // answered with whatever the test last put in chosen.
        dialog->SetMessageSink([this](const QString& text) { messages.push_back(text); });
        dialog->SetFileChooser([this](const FileRequest& request) {
            requests.push_back(request);
            return chosen;
        });
        // The owner runs the keyboard's part; here, at once.
        QObject::connect(dialog.get(), &ProfileManagerDialog::applyRequested, [this](int profile) {
            // Recorded in order. The value is -1 when Apply finds no checked row, as the
            // delete-everything test expects.
            applied.push_back(profile);
            ApplyProfileChoice(context, profile);
        });
    }
    void TearDown() override {
        dialog.reset();
        Dialogs::TearDown();
    }

    // Looks the button up by object name and asserts it is enabled, since a click on a disabled
    // button does nothing and the checks that follow would see the old state. These ASSERTs return
    // from this helper only, but they still mark the test failed.
    void Click(const char* button) {
        auto* b = dialog->findChild<ImageButton*>(button);
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Looked up by object name on each call. Row returns null for a row past the end.
    QTreeWidget* List() { return dialog->findChild<QTreeWidget*>("PROGRAM_LIST"); }
    QTreeWidgetItem* Row(int r) { return List()->topLevelItem(r); }
    bool ApplyEnabled() { return dialog->findChild<ImageButton*>("CONTROL2_APPLY")->isEnabled(); }

    // Made once the test's settings folder is in place.
    SettingsKey settings{{}, {}};
    std::unique_ptr<ProfileManagerDialog> dialog;
    std::vector<FileRequest> requests;
    QString chosen;
    std::vector<int> applied;
};

TEST_F(ProfileManager, OpensWithThreeRowsOfTheStoreFileAndTheCurrentProfileChecked) {
    // Profile 1 is made current before show, so row 1 must come up checked.
    ASSERT_TRUE(SetCurrentProfile(context, 1));
    dialog->show();
    EXPECT_TRUE(dialog->IsOpen());
    ASSERT_EQ(List()->topLevelItemCount(), 3);
    const fs::path store = ProfileFilePath(context.storeFolder, 0);
    const char* names[] = {"PROFILE_1", "PROFILE_2", "PROFILE_3"};
    for (int r = 0; r < 3; ++r) {
        // Named as the main window names them, not after the one file they share.
        EXPECT_EQ(Row(r)->text(1), English(names[r]));
        // Column 2 holds the store file's folder with a trailing slash on every row, because the
        // three on-board profiles share one store file.
        EXPECT_EQ(Row(r)->text(2).toStdString(), store.parent_path().string() + "/");
        EXPECT_EQ(Row(r)->checkState(0), r == 1 ? Qt::Checked : Qt::Unchecked);
    }
    EXPECT_EQ(List()->headerItem()->text(0), English("PROFILE_COLUMN_ACTIVE"));
    EXPECT_EQ(List()->columnWidth(1), 120);
    // A freshly opened list counts as unchanged, so Apply starts disabled.
    EXPECT_FALSE(dialog->IsChanged());
    EXPECT_FALSE(ApplyEnabled());
    Click("CONTROL_CANCEL");
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(settings.TypeOf("PROFILE00"), SettingType::Missing) << "Cancel stores nothing";
}

TEST_F(ProfileManager, CheckingRowTwoAndApplyingMakesItCurrentAndReloads) {
    ASSERT_TRUE(SetCurrentProfile(context, 0));
    dialog->show();
    const KeyRow row = KeyRowOfCode(0x01E);
    KeyAssignment onKeyboard;
    {
        // An edit not yet applied: the reload from the keyboard replaces it.
        std::lock_guard lock(ModelLock());
        // The keyboard's record is kept before the working model is overwritten, so the test can
        // check that Apply's reload brings it back.
        onKeyboard = WorkingModel().Record(2, row);
        WorkingModel().Record(2, row) = {kAssignStopMacro};
    }
    // Marked modified so the test can see the reload clear the flag.
    context.SetSettingsModified(true);

    // Checking row 2 unchecks row 0, because the list keeps one check at a time.
    Row(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(Row(0)->checkState(0), Qt::Unchecked) << "one row at a time";
    EXPECT_TRUE(dialog->IsChanged());
    EXPECT_TRUE(ApplyEnabled());
    // Apply emits applyRequested(2), and the fixture's handler runs ApplyProfileChoice at once. So
    // the keyboard, the context and the working model are all updated before Click returns.
    Click("CONTROL2_APPLY");

    EXPECT_EQ(applied, std::vector<int>{2});
    EXPECT_EQ(KeyboardProfile(), 2);
    EXPECT_EQ(context.currentProfile.load(), 2);
    EXPECT_FALSE(context.SettingsModified());
    {
        std::lock_guard lock(ModelLock());
        EXPECT_EQ(WorkingModel().Record(2, row), onKeyboard);
    }
    EXPECT_FALSE(dialog->IsChanged());
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_TRUE(dialog->isVisible()) << "Apply keeps the dialog open";
    const std::string store = ProfileFilePath(context.storeFolder, 0).string();
    // PROFILE00 holds the number of rows, here 3. PROFILE01 to PROFILE03 each hold the store file
    // path with .kbp appended.
    EXPECT_EQ(settings.ReadString("PROFILE00"), "3");
    for (const char* key : {"PROFILE01", "PROFILE02", "PROFILE03"})
        EXPECT_EQ(settings.ReadString(key), store + ".kbp") << key;

    // OK applies too, then closes.
    Row(1)->setCheckState(0, Qt::Checked);
    // Checking row 1 and then pressing OK applies profile 1 before the dialog closes, and the open
    // count drops back to 0.
    Click("CONTROL_OK");
    EXPECT_EQ(KeyboardProfile(), 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->OpenCount(), 0);
}

TEST_F(ProfileManager, DeletingEveryRowAndApplyingStoresAnEmptyListAndSetsNoProfile) {
    ASSERT_TRUE(SetCurrentProfile(context, 1));
    dialog->show();
    // With no current item, Delete removes nothing.
    Click("FUNC_DELETE"); // nothing selected: nothing removed
    EXPECT_EQ(List()->topLevelItemCount(), 3);
    // Deleting row 0 shifts the other rows up, so three rounds on Row(0) remove all three.
    for (int n = 0; n < 3; ++n) {
        List()->setCurrentItem(Row(0));
        Click("FUNC_DELETE");
    }
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    Click("CONTROL2_APPLY");
    // An empty list stores a count of "0" and requests profile -1, which sets no profile: the
    // keyboard keeps profile 1.
    EXPECT_EQ(settings.ReadString("PROFILE00"), "0");
    EXPECT_EQ(applied, std::vector<int>{-1});
    EXPECT_EQ(KeyboardProfile(), 1) << "no profile set";
}

TEST_F(ProfileManager, ALoadedFileIsKeptInTheListButNeverChecked) {
    dialog->show();
    // The chooser answers with a path the test never creates, so Load lists the file without it
    // having to exist.
    const fs::path other = folder / "elsewhere" / "Tournament.kbp";
    chosen = QString::fromStdString(other.string());
    Click("FUNC_LOAD");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].save);
    EXPECT_TRUE(requests[0].title.contains(English("PROFILE_LOAD"), Qt::CaseInsensitive))
        << "the Load button's dialog: " << requests[0].title.toStdString();
    // Load starts in the store folder, and its request has save false, unlike Add's.
    EXPECT_EQ(requests[0].start.toStdString(), context.storeFolder.string());
    ASSERT_EQ(List()->topLevelItemCount(), 4);
    // A loaded file's row is named by the file name without .kbp.
    EXPECT_EQ(Row(3)->text(1), "Tournament");
    // Its Active column says what it is instead of a box that does nothing.
    EXPECT_EQ(Row(3)->text(0), English("PROFILE_FILE_ROW"));
    EXPECT_EQ(Row(3)->toolTip(1), English("PROFILE_FILE_ROW_TIP"));
    EXPECT_TRUE(dialog->IsChanged());

    Row(0)->setCheckState(0, Qt::Checked);
    // Row 3 has no user-checkable flag, so setting its check state here does not leave it checked,
    // and CheckedRow still reports row 0.
    Row(3)->setCheckState(0, Qt::Checked);
    EXPECT_FALSE(Row(3)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_NE(Row(3)->checkState(0), Qt::Checked);
    EXPECT_EQ(dialog->CheckedRow(), 0);
    Click("CONTROL2_APPLY");
    EXPECT_EQ(applied, std::vector<int>{0});
    // The file row is the fourth row, so its path is stored as PROFILE04 next to the count.
    EXPECT_EQ(settings.ReadString("PROFILE04"), other.string());

    // Deleting an on-board row leaves the file a file, and the rows keep
    // their profiles: checking the row now second makes profile 3 current.
    List()->setCurrentItem(Row(0));
    Click("FUNC_DELETE");
    EXPECT_FALSE(Row(2)->flags() & Qt::ItemIsUserCheckable);
    Row(1)->setCheckState(0, Qt::Checked);
    // CheckedRow gives the row's profile index, 2, not its position in the list, which is 1.
    EXPECT_EQ(dialog->CheckedRow(), 2);
    // Cancel drops the deletion, so the next opening still has four rows.
    Click("CONTROL_CANCEL");

    // The list keeps the file from one opening to the next, after the three
    // on-board rows.
    dialog->show();
    ASSERT_EQ(List()->topLevelItemCount(), 4);
    // The file row keeps its full path under Qt::UserRole in column 0.
    EXPECT_EQ(Row(3)->data(0, Qt::UserRole).toString().toStdString(), other.string());
    EXPECT_EQ(Row(3)->text(0), English("PROFILE_FILE_ROW"));
}

TEST_F(ProfileManager, AddWritesABlankProfileFile) {
    dialog->show();
    const fs::path added = context.storeFolder / "Fresh.kbp";
    chosen = QString::fromStdString(added.string());
    Click("FUNC_ADD");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_TRUE(requests[0].title.contains(English("PROFILE_ADD"), Qt::CaseInsensitive))
        << "the Add button's dialog: " << requests[0].title.toStdString();
    EXPECT_EQ(requests[0].start.toStdString(),
              (context.storeFolder / (LookupText(TextKey("PROFILE_NEW"), 0) + ".kbp")).string());
    EXPECT_EQ(ValidateImageFile(added).result, kFileValid);
    // The written file passes ValidateImageFile and is exactly kProfileImageSize bytes long.
    EXPECT_EQ(fs::file_size(added), kProfileImageSize);
    EXPECT_EQ(List()->topLevelItemCount(), 4);

    // A place that cannot be written says so and lists nothing.
    chosen = QString::fromStdString((folder / "missing" / "x" / "y.kbp").string());
    // The missing folder is made read and execute only for its owner, so the nested x folder and
    // y.kbp cannot be created inside it. The permissions go back to owner_all right after the
    // click so that TearDown can remove the folder.
    fs::create_directories(folder / "missing");
    fs::permissions(folder / "missing", fs::perms::owner_read | fs::perms::owner_exec);
    Click("FUNC_ADD");
    fs::permissions(folder / "missing", fs::perms::owner_all);
    // Root ignores permission bits, so the write would succeed for root; these checks run only for
    // other users.
    if (geteuid() != 0) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].contains("y.kbp"));
        EXPECT_EQ(List()->topLevelItemCount(), 4);
    }
}

// The skin's pictures leave out the words; the dialogs write them in the
// user's language.
TEST_F(ProfileManager, TitleAndButtonsAreWordedInTheUsersLanguage) {
    // The language value is written before show. LanguageTable[3] selects table 3, which the
    // lambda below reads through LookupText.
    ASSERT_TRUE(SettingsKey::ProgramKey().WriteDword(kLanguageValueName, LanguageTable[3]));
    dialog->show();
    // The title and the button captions are compared upper-cased, while the list row in the last
    // check is not.
    const auto french = [](std::string_view key) {
        return QString::fromStdString(LookupText(key, 3)).toUpper();
    };
    auto* title = dialog->findChild<QLabel*>("DIALOG_TITLE");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), french(TextKey("PROFILE_MANAGER_TITLE")));
    const std::pair<const char*, std::string_view> words[] = {
        {"FUNC_ADD", TextKey("PROFILE_ADD")},       {"FUNC_LOAD", TextKey("PROFILE_LOAD")},
        {"FUNC_DELETE", TextKey("PROFILE_DELETE")}, {"CONTROL_OK", TextKey("PROFILE_OK")},
        {"CONTROL_CANCEL", kMainCancelKey},         {"CONTROL2_APPLY", TextKey("PROFILE_APPLY")}};
    for (const auto& [key, text] : words) {
        auto* b = dialog->findChild<ImageButton*>(key);
        ASSERT_TRUE(b) << key;
        // CaptionDrawn must hold for every button, which means the button paints its caption
        // itself instead of relying on the skin picture.
        EXPECT_TRUE(b->CaptionDrawn()) << key;
        EXPECT_EQ(b->text(), french(text)) << key;
    }
    EXPECT_EQ(Row(0)->text(1), QString::fromStdString(LookupText(TextKey("PROFILE_1"), 3)));
}

TEST_F(ProfileManager, ASwitchWhileOpenAndUnchangedMovesTheCheckAndClosingFromOutsideCancels) {
    ASSERT_TRUE(SetCurrentProfile(context, 0));
    dialog->show();
    // MarkActiveRow moves the check without counting as a change, because the list was unchanged
    // when the switch came.
    dialog->MarkActiveRow(2);
    EXPECT_EQ(dialog->CheckedRow(), 2);
    EXPECT_FALSE(dialog->IsChanged());
    // Closing from outside acts like Cancel: the dialog is hidden and closed, and nothing is
    // applied.
    dialog->CloseFromOutside();
    EXPECT_FALSE(dialog->IsOpen());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(applied.empty());
    dialog->CloseFromOutside(); // closed already: nothing
    EXPECT_EQ(dialog->OpenCount(), 0);
}

// This fixture plays the dialog's owner. On bootRequested it sends the boot packet through the
// link and hands the result back with OnBootSent. The program starter only records the path and
// returns startWorks.
class UpdateDialog : public Dialogs {
protected:
    void SetUp() override {
        Dialogs::SetUp();
        if (HasFatalFailure()) return;
        // SelectedUpdaterPath is shared state that outlives a dialog. It is cleared before the
        // dialog exists and again after the dialog is destroyed.
        SelectedUpdaterPath().clear();
        dialog = std::make_unique<FirmwareUpdateDialog>(paths);
        dialog->SetMessageSink([this](const QString& text) { messages.push_back(text); });
        dialog->SetFileChooser([this](const FileRequest& request) {
            requests.push_back(request);
            return chosen;
        });
        dialog->SetProgramStarter([this](const QString& program) {
            started.push_back(program);
            return startWorks;
        });
        QObject::connect(dialog.get(), &FirmwareUpdateDialog::bootRequested, [this] {
            ++bootRequests;
            dialog->OnBootSent(SendBootPacket(link));
        });
        updater = folder / "updater.sh";
        // A shell script with the owner's rwx bits gives the dialog an existing, executable file
        // to accept.
        std::ofstream(updater) << "#!/bin/sh\n";
        fs::permissions(updater, fs::perms::owner_all);
    }
    void TearDown() override {
        dialog.reset();
        SelectedUpdaterPath().clear();
        Dialogs::TearDown();
    }
    void Click(const char* button) {
        // Unlike the profile fixture's Click, this does not assert that the button is enabled.
        QTest::mouseClick(dialog->findChild<ImageButton*>(button), Qt::LeftButton);
    }
    QLabel* PathLabel() { return dialog->findChild<QLabel*>("CONTROL_UPStatic"); }
    void Choose(const fs::path& file) {
        chosen = QString::fromStdString(file.string());
        Click("CONTROL_OPENButton");
    }
    bool BootPacketReceived() {
        // Scans the simulator's received log for an entry of at least five bytes beginning 04 00
        // 00 EE EE. Tests clear the log first so earlier traffic cannot match.
        for (const T740SimLogEntry& e : control.Log(T740SIM_LOG_RECEIVED))
            if (e.length >= 5 && e.data[0] == 4 && e.data[1] == 0 && e.data[2] == 0 &&
                e.data[3] == 0xEE && e.data[4] == 0xEE)
                return true;
        return false;
    }

    std::unique_ptr<FirmwareUpdateDialog> dialog;
    std::vector<FileRequest> requests;
    QString chosen;
    std::vector<QString> started;
    bool startWorks = true;
    int bootRequests = 0;
    fs::path updater;
};

TEST_F(UpdateDialog, OpenShowsTheChoiceAndUpdateBootsTheKeyboardThenStartsTheUpdater) {
    dialog->show();
    // Nothing is chosen yet, so the label is empty.
    EXPECT_TRUE(PathLabel()->text().isEmpty());
    Choose(updater);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].start, QDir::homePath()) << "a folder, no file name";
    EXPECT_TRUE(requests[0].filter.isEmpty()) << "all files";
    EXPECT_EQ(PathLabel()->text().toStdString(), updater.string());
    EXPECT_EQ(SelectedUpdaterPath().toStdString(), updater.string());

    control.clearLog();
    // Update asks for boot mode once, and the fixture's handler sends the packet in that same
    // call.
    Click("CONTROL_UPButton");
    EXPECT_EQ(bootRequests, 1);
    // Written without a reply: the keyboard takes it in its own time.
    EXPECT_TRUE(WaitUntil([this] { return control.inBootMode() == 1; }));
    EXPECT_TRUE(BootPacketReceived()) << "04 00 00 EE EE, no checksum";
    // The starter is called once, with the chosen path. After that the choice is cleared and the
    // dialog hidden.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].toStdString(), updater.string());
    EXPECT_TRUE(SelectedUpdaterPath().isEmpty());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(messages.empty());
}

TEST_F(UpdateDialog, TitleButtonsAndNoteAreWordedInTheUsersLanguage) {
    // LanguageTable[1] selects language 1. Unlike the profile manager's, these texts are compared
    // as looked up, without upper-casing.
    ASSERT_TRUE(SettingsKey::ProgramKey().WriteDword(kLanguageValueName, LanguageTable[1]));
    dialog->show();
    const auto chinese = [](std::string_view key) {
        return QString::fromStdString(LookupText(key, 1));
    };
    EXPECT_EQ(dialog->findChild<QLabel*>("DIALOG_TITLE")->text(),
              chinese(TextKey("UPDATE_VERSION_TITLE")));
    EXPECT_EQ(dialog->findChild<QLabel*>("UPDATE_NOTE")->text(),
              chinese(TextKey("UPDATE_KEEP_PLUGGED")));
    const std::pair<const char*, std::string_view> words[] = {
        {"CONTROL_OPENButton", TextKey("UPDATE_OPEN")},
        {"CONTROL_BACKUPButton", TextKey("UPDATE_BACKUP")},
        {"CONTROL_UPButton", TextKey("UPDATE_START")},
        {"CONTROL_CUPButton", kMainCancelKey}};
    for (const auto& [key, text] : words) {
        auto* b = dialog->findChild<ImageButton*>(key);
        ASSERT_TRUE(b) << key;
        EXPECT_TRUE(b->CaptionDrawn()) << key;
        EXPECT_EQ(b->text(), chinese(text)) << key;
    }
}

TEST_F(UpdateDialog, UpdateWithADeletedOrUnrunnableFileSaysSoAndSendsNothing) {
    dialog->show();
    const fs::path text = folder / "notes.txt";
    std::ofstream(text) << "not a program";
    // Three Update clicks fail in turn: the chosen file was deleted, the next file has no execute
    // permission, and the last click follows a cancelled chooser with no choice. All three give
    // the same UPDATE_SELECT_FILE message.
    Choose(updater);
    fs::remove(updater);
    control.clearLog();
    Click("CONTROL_UPButton");
    Choose(text); // not executable
    Click("CONTROL_UPButton");
    // An empty chosen string is what the chooser returns on cancel.
    chosen.clear();
    Click("CONTROL_OPENButton"); // cancelled: the choice is cleared
    EXPECT_TRUE(SelectedUpdaterPath().isEmpty());
    Click("CONTROL_UPButton");
    EXPECT_EQ(messages, std::vector<QString>(3, English("UPDATE_SELECT_FILE")));
    // None of the failures reaches the keyboard: there is no boot request and no packet, boot mode
    // stays 0, and the dialog stays open.
    EXPECT_EQ(bootRequests, 0);
    EXPECT_FALSE(BootPacketReceived());
    EXPECT_EQ(control.inBootMode(), 0);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(UpdateDialog, AnUpdaterThatWillNotStartSaysSoAndTheChoiceOutlivesTheDialog) {
    dialog->show();
    Choose(updater);
    // reject hides the dialog without clearing SelectedUpdaterPath, yet the reopened dialog shows
    // an empty label.
    dialog->reject(); // closed another way: the choice stays for the next opening
    dialog->show();
    EXPECT_TRUE(PathLabel()->text().isEmpty());
    EXPECT_EQ(SelectedUpdaterPath().toStdString(), updater.string());
    // The starter now fails, so the dialog reports UPDATE_RUN_FAILED and stays open.
    startWorks = false;
    Click("CONTROL_UPButton");
    EXPECT_EQ(messages, std::vector<QString>{English("UPDATE_RUN_FAILED")});
    EXPECT_TRUE(dialog->isVisible());

    Choose(updater);
    // Cancel clears the choice and hides the dialog.
    Click("CONTROL_CUPButton");
    EXPECT_TRUE(SelectedUpdaterPath().isEmpty());
    EXPECT_FALSE(dialog->isVisible());
}

class UpdateDialogUnplugged : public UpdateDialog {
protected:
    // Adds "absent" to the simulator settings, so no keyboard is there to take the boot packet.
    std::string SimSettings() override { return "socket=off,absent"; }
};

TEST_F(UpdateDialogUnplugged, NoKeyboardMeansNoBootModeAndNoUpdater) {
    dialog->show();
    Choose(updater);
    Click("CONTROL_UPButton");
    // When the boot fails the dialog says so, starts nothing, and keeps the choice for another
    // try.
    EXPECT_EQ(messages, std::vector<QString>{English("UPDATE_BOOT_FAILED")});
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(SelectedUpdaterPath().toStdString(), updater.string()) << "kept for another try";
}

TEST_F(UpdateDialog, BackupWritesTheWorkingModelAndSaysWhetherItWorked) {
    {
        std::lock_guard lock(ModelLock());
        // The disabled record for code 0x030 in profile 1 marks the working model, so the test can
        // find it again in the backup file.
        WorkingModel().Record(1, KeyRowOfCode(0x030)) = {kAssignDisabled};
    }
    dialog->show();
    const fs::path backup = folder / "before-update.kbp";
    chosen = QString::fromStdString(backup.string());
    Click("CONTROL_BACKUPButton");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    // A successful backup gives exactly one message, UPDATE_BACKUP_OK.
    EXPECT_EQ(messages, std::vector<QString>{English("UPDATE_BACKUP_OK")});
    ImageModel read;
    ASSERT_TRUE(LoadImageFile(backup, read));
    EXPECT_EQ(read.Record(1, KeyRowOfCode(0x030)).kind, kAssignDisabled);

    // A folder that does not exist makes the save fail, which is reported as UPDATE_BACKUP_FAILED.
    chosen = QString::fromStdString((folder / "no-such-folder" / "b.kbp").string());
    Click("CONTROL_BACKUPButton");
    EXPECT_EQ(messages.back(), English("UPDATE_BACKUP_FAILED"));
}

// The version check's offer: OK opens the updater from the help folder, or
// says in the user's language why it could not; anything else ends the
// process with 0.
TEST(FirmwarePromptTest, OkOpensTheUpdaterOrSaysWhyAndCancelEndsTheProcess) {
    // Runs without the fixture. It sets its own locale and help folder, and every outside effect
    // of the prompt is a lambda that records its arguments.
    setenv("LC_ALL", "C", 1);
    const fs::path help = fs::temp_directory_path() / ("t740-prompt-" + std::to_string(getpid()));
    fs::remove_all(help);
    fs::create_directories(help);
    FirmwarePrompt prompt(help);
    std::vector<QString> asked, told;
    std::vector<QUrl> opened;
    std::vector<int> ended;
    bool ok = true, opens = true;
    prompt.ask = [&](const QString& text, const QString& title) {
        asked.push_back(title + "|" + text);
        return ok;
    };
    prompt.open = [&](const QUrl& url) {
        opened.push_back(url);
        return opens;
    };
    prompt.tell = [&](const QString& text, const QString&) { told.push_back(text); };
    // endProcess is recorded, not run, so the test survives the cancel case.
    prompt.endProcess = [&](int code) { ended.push_back(code); };

    // Not installed: nothing to open, and a message that names the folder.
    prompt.Offer();
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].toStdString(),
              FormatText(LookupText(TextKey("UPDATE_NOT_FOUND"), 0), help.string()));

    // The file only needs to exist for Offer to open it.
    std::ofstream(help / kVersionCheckUpdater) << "MZ";
    prompt.Offer();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toLocalFile().toStdString(), (help / kVersionCheckUpdater).string());
    EXPECT_EQ(told.size(), 1u) << "opened: nothing to say";
    opens = false;
    // Opening now fails, so UPDATE_RUN_FAILED is shown and the process is not ended.
    prompt.Offer();
    EXPECT_EQ(told.back(), English("UPDATE_RUN_FAILED"));
    EXPECT_TRUE(ended.empty());

    ok = false;
    // A declined question ends the process with 0 and opens nothing more. All four Offer calls
    // asked first, each with the title before the text.
    prompt.Offer();
    EXPECT_EQ(ended, std::vector<int>{0});
    EXPECT_EQ(opened.size(), 2u);
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0], English("UPDATE_VERSION_TITLE") + "|" + English("UPDATE_VERSION_LOW"));
    fs::remove_all(help);
}

} // namespace
