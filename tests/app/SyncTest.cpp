/*
 * Tests the sync layer against an in-memory keyboard behind a fake port. Every packet the link
 * sends is recorded, which lets tests check its command and address, and is then answered by a
 * responder: normally the keyboard's own answer, though some tests replace or script it to refuse
 * chosen packets. The fixture points the context at a per-process temporary store and a macro
 * capacity of 8192. It sets the keyboard's current-profile byte to 1 and fills its first three
 * 512-byte profile maps with the built-in default matrix. The working model is reset to a blank
 * image under ModelLock both before and after each test. Tests then run upload, download, reload,
 * apply, import and switching, and compare the keyboard memory, the store files and the front
 * end's calls.
 */
#include "core/app/Sync.h"

#include "FakePortmux.h"
#include "MemoryKeyboard.h"
#include "RecordingFrontEnd.h"
#include "core/app/AppContext.h"
#include "core/app/Profiles.h"
#include "core/device/DeviceLink.h"
#include "core/model/KeyButtons.h"
#include "core/model/KeyTable.h"
#include "core/model/MacroArea.h"
#include "core/model/ProfileFile.h"
#include "core/text/TextSource.h"
#include "core/util/AtomicFile.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace t740;
namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

namespace {

// Two of the texts are formats with a %s, so tests can expect messages such as "Bad file <path>!"
// and "Cannot write <path>!"; MACRO_NEW_PREFIX gives the stem of numbered macro names.
struct KeyTexts : TextSource {
    std::string Text(std::string_view key) const override {
        if (key == "MACRO_NEW_PREFIX") return "Macro ";
        if (key == "PROFILE_FORMAT_ERROR") return "Bad file %s!";
        if (key == "FILE_WRITE_FAILED") return "Cannot write %s!";
        return std::string(key);
    }
    std::string LightText(std::string_view key) const override { return std::string(key); }
    std::string ModeText(int mode) const override { return std::to_string(mode); }
};

// Where the keyboard's default matrix puts a key.
int PositionOf(KeyCode key) {
    // Linear scan of the built-in matrix, giving -1 if the key is absent; tests use 512 + p * 3 to
    // reach the key's first byte in profile 1's map.
    const DefaultKeyMap& defaults = BuiltInDefaultKeyMap();
    for (int p = 0; p < kKeyPositionCount; ++p)
        if (DecodeDeviceKeyCode(defaults[size_t(p)]) == key) return p;
    return -1;
}

// Same builder as the simulator test but with a delay of 100; the last field alternates 0 and 1
// with the action's index.
MacroRecord Macro(uint16_t id, std::u16string name, size_t actions) {
    MacroRecord m;
    m.id = id;
    SetMacroName(m, name);
    m.actionCount = uint16_t(actions);
    for (size_t i = 0; i < actions; ++i) m.actions[i] = MacroAction{100, 0x01E, uint16_t(i & 1)};
    return m;
}

class Sync : public ::testing::Test {
protected:
    void SetUp() override {
        fake.SetResponder(keyboard.AsResponder());
        ASSERT_TRUE(link.Attach(fake.Api()).ok);
        dir = fs::temp_directory_path() / ("t740-sync-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        context.link = &link;
        context.frontEnd = &frontEnd;
        context.texts = &texts;
        context.storeFolder = dir / "T740LMX";
        context.programFolder = dir / "program";
        context.macroCapacity = 8192;
        // Byte 10 of the information block is the current profile the keyboard reports;
        // GetCurrentProfile reads back 1 from it.
        keyboard.info[10] = 1;
        // The keyboard's default matrix is the built-in one.
        WriteDeviceKeyMap(BuiltInDefaultKeyMap(), keyboard.defaultKeyMap);
        // Profiles 0, 1 and 2 start 512 bytes apart, at 0, 512 and 1024.
        for (int p = 0; p < 3; ++p)
            std::copy(keyboard.defaultKeyMap.begin(), keyboard.defaultKeyMap.end(),
                      keyboard.keyMaps.begin() + p * 512);
        std::lock_guard lock(ModelLock());
        WorkingModel() = ImageModel{};
        WorkingModel().image = BlankImage();
    }
    void TearDown() override {
        fs::remove_all(dir);
        std::lock_guard lock(ModelLock());
        WorkingModel() = ImageModel{};
    }
    // Decodes each recorded write into its command and address, in the order they were sent.
    std::vector<std::pair<uint8_t, int>> Sent() { // command, address
        std::vector<std::pair<uint8_t, int>> out;
        for (const auto& w : fake.Writes())
            out.emplace_back(PacketCommand(w.packet.data()), PacketAddress(w.packet.data()));
        return out;
    }
    KeyTexts texts;
    fake::MemoryKeyboard keyboard;
    fake::FakePortmux fake;
    fake::RecordingFrontEnd frontEnd;
    DeviceLink link;
    AppContext context;
    fs::path dir;
};

TEST_F(Sync, UploadOfTheCurrentProfileWritesOnlyItsMapAfterTheMacros) {
    {
        std::lock_guard lock(ModelLock());
        WorkingModel().macros.push_back(Macro(1, u"ab", 2));
        WorkingModel().Record(1, 0x01E) = KeyAssignment{kAssignDisabled, 0, 0, 0, 0};
    }
    const UploadResult upload = UploadImage(context, false);
    ASSERT_TRUE(upload.ok);
    EXPECT_TRUE(upload.messages.empty());
    const auto sent = Sent();
    ASSERT_GE(sent.size(), 4u);
    // The current profile is read first and only once; the writes are framed by BEGIN and END.
    EXPECT_EQ(sent.front().first, CMD_READ_INFO); // the current profile, once
    EXPECT_EQ(sent[1].first, CMD_BEGIN);
    EXPECT_EQ(sent.back().first, CMD_END);
    std::vector<int> mapAddresses;
    // firstMap starts at sent.size() so that, with no map writes, the ordering check compares
    // against the end.
    size_t lastMacro = 0, firstMap = sent.size();
    for (size_t i = 0; i < sent.size(); ++i) {
        if (sent[i].first == CMD_WRITE_MACROS) lastMacro = i;
        if (sent[i].first == CMD_WRITE_KEYMAP) {
            mapAddresses.push_back(sent[i].second);
            firstMap = std::min(firstMap, i);
        }
    }
    EXPECT_LT(lastMacro, firstMap);
    EXPECT_EQ(mapAddresses, (std::vector<int>{512, 568, 624, 680, 736, 792, 848, 904}));
    // A disabled is stored as a zero first byte at its position in profile 1's map.
    EXPECT_EQ(keyboard.keyMaps[size_t(512 + PositionOf(0x01E) * 3)], 0); // A disabled on profile 1
    // 0xAA is the first byte of the macro area header that the other macro tests also use.
    EXPECT_EQ(keyboard.macros[0], 0xAA);
    EXPECT_TRUE(frontEnd.Calls().empty());
}

TEST_F(Sync, UploadOfAllProfilesWritesThreeMaps) {
    ASSERT_TRUE(UploadImage(context, true).ok);
    int maps = 0;
    for (const auto& [command, address] : Sent()) maps += command == CMD_WRITE_KEYMAP;
    // Three profiles, each written in eight pieces: 3 × 8 = 24.
    EXPECT_EQ(maps, 24);
}

TEST_F(Sync, AnUploadWhoseEndTheKeyboardRefusesFails) {
    context.currentProfile = 1;
    // Only END is refused as busy; every other packet is answered normally, so the failure comes
    // from the closing step alone.
    fake.SetResponder([this](const Packet& r) {
        return PacketCommand(r.data()) == CMD_END ? fake::ReplyWith(r, kStatusBusy)
                                                  : keyboard.Answer(r);
    });
    EXPECT_FALSE(UploadImage(context, false).ok);
    EXPECT_EQ(link.LastFailure(), kResultBusy);
    EXPECT_EQ(Sent().back().first, CMD_END);
}

TEST_F(Sync, NoCapacityRefusesWithoutAPacket) {
    // With no room at all, the upload fails before any packet and reports EXTRA_MACRO_TOO_LONG.
    context.macroCapacity = 0;
    context.currentProfile = 1;
    const UploadResult upload = UploadImage(context, false);
    EXPECT_FALSE(upload.ok);
    EXPECT_TRUE(fake.Writes().empty());
    EXPECT_EQ(upload.messages, Calls{"EXTRA_MACRO_TOO_LONG"});
}

TEST_F(Sync, NamesThatDoNotFitAreDroppedAndComeBackNumbered) {
    {
        std::lock_guard lock(ModelLock());
        WorkingModel().macros.push_back(Macro(1, u"first macro with a long name", 10));
        WorkingModel().macros.push_back(Macro(2, u"second", 10));
        const MacroSizes sizes = MacroAreaSizes(WorkingModel().macros);
        // Capacity set to exactly the size without names, so the names must be dropped for the
        // area to fit.
        context.macroCapacity = int(sizes.withoutNames);
    }
    const UploadResult upload = UploadImage(context, false);
    ASSERT_TRUE(upload.ok);
    EXPECT_EQ(upload.messages, Calls{"EXTRA_PROFILE_SPACE_TIGHT"});
    EXPECT_TRUE(frontEnd.Calls().empty());
    const fs::path file = dir / "download.kbp";
    fs::create_directories(dir);
    ASSERT_TRUE(DownloadImage(context, file));
    ImageModel back;
    ASSERT_TRUE(LoadImageFile(file, back));
    ASSERT_EQ(back.macros.size(), 2u);
    // Both names are rebuilt from the prefix and the macro id, while the actions survive.
    EXPECT_EQ(MacroName(back.macros[0]), u"Macro 1");
    EXPECT_EQ(MacroName(back.macros[1]), u"Macro 2");
    EXPECT_EQ(back.macros[1].actionCount, 10);
}

TEST_F(Sync, KeyboardWithoutTheMagicHasNoMacros) {
    // A first byte other than 0xAA makes the keyboard count as having no macros, and the
    // downloaded file is still valid.
    keyboard.macros[0] = 0x12;
    fs::create_directories(dir);
    ASSERT_TRUE(DownloadImage(context, dir / "d.kbp"));
    ImageModel back;
    ASSERT_TRUE(LoadImageFile(dir / "d.kbp", back));
    EXPECT_TRUE(back.macros.empty());
    EXPECT_EQ(ValidateImageFile(dir / "d.kbp").result, kFileValid);
}

TEST_F(Sync, ReloadDropsAProgramAssignment) {
    context.SetSettingsModified(true);
    {
        std::lock_guard lock(ModelLock());
        // A program assignment and its string live only in the model; reload replaces them with
        // the keyboard's state.
        WorkingModel().Record(1, 0x01E) = KeyAssignment{kAssignProgram, 0, 0, 0, 0};
        WorkingModel().strings.Set(StringTable::EntryOf(1, 0x01E), u"/bin/true");
    }
    ReloadFromDevice(context);
    std::lock_guard lock(ModelLock());
    EXPECT_EQ(WorkingModel().Record(1, 0x01E).kind, kAssignDefault);
    EXPECT_EQ(WorkingModel().strings.Bytes(), 0u);
    EXPECT_FALSE(context.SettingsModified());
    // Reload also writes profile 0's store file and clears the modified flag, and "refresh" is the
    // front end's last call.
    EXPECT_TRUE(fs::exists(ProfileFilePath(context.storeFolder, 0)));
    EXPECT_EQ(frontEnd.Calls().back(), "refresh");
}

TEST_F(Sync, ReloadWithoutAKeyboardInstallsABlankModel) {
    // A failing information read stands for no keyboard: reload then installs a blank image and no
    // macros.
    keyboard.failInfo = true;
    {
        std::lock_guard lock(ModelLock());
        WorkingModel().Record(0, 2).kind = kAssignDisabled;
        WorkingModel().macros.push_back(Macro(1, u"x", 1));
    }
    ReloadFromDevice(context);
    std::lock_guard lock(ModelLock());
    EXPECT_EQ(WorkingModel().Record(0, 2).kind, kAssignDefault);
    EXPECT_TRUE(WorkingModel().macros.empty());
    EXPECT_EQ(WorkingModel().image, BlankImage());
}

TEST_F(Sync, RestoringDefaultsOnLayerBResetsItsSlotsOnly) {
    context.currentProfile = 0;
    context.layer = 1;
    {
        std::lock_guard lock(ModelLock());
        // On layer B, rows 256..264 keep their changes while 265..273 and key 0x01E of profile 0
        // go back to default; profile 1 is left alone.
        for (KeyRow r = 256; r < 274; ++r) WorkingModel().Record(0, r).kind = kAssignDisabled;
        WorkingModel().Record(0, 0x01E).kind = kAssignDisabled;
        WorkingModel().Record(1, 0x01E).kind = kAssignDisabled;
    }
    ASSERT_TRUE(RestoreDefaultAssignments(context));
    std::lock_guard lock(ModelLock());
    for (KeyRow r = 256; r < 265; ++r) EXPECT_EQ(WorkingModel().Record(0, r).kind, kAssignDisabled);
    for (KeyRow r = 265; r < 274; ++r) EXPECT_EQ(WorkingModel().Record(0, r).kind, kAssignDefault);
    EXPECT_EQ(WorkingModel().Record(0, 0x01E).kind, kAssignDefault);
    EXPECT_EQ(WorkingModel().Record(1, 0x01E).kind, kAssignDisabled);
    EXPECT_TRUE(context.SettingsModified());
}

TEST_F(Sync, ApplyFollowsTheModifiedFlag) {
    // With the modified flag clear, Apply succeeds without sending a single packet.
    EnsureStoreFolder(context);
    ASSERT_TRUE(CreateBlankImageFile(ProfileFilePath(context.storeFolder, 0)));
    EXPECT_TRUE(Apply(context).Ok());
    EXPECT_TRUE(fake.Writes().empty());

    {
        std::lock_guard lock(ModelLock());
        WorkingModel().Record(1, 0x01E).kind = kAssignDisabled;
    }
    context.SetSettingsModified(true);
    // Two answers and then a refusal make the upload fail once it reaches the macro area; the
    // store is already saved by then.
    fake.Script({fake::Respond(), fake::Respond(), fake::Refuse()}); // fails inside the macro area
    ApplyResult r = Apply(context);
    EXPECT_TRUE(r.saved);
    EXPECT_FALSE(r.uploaded);
    EXPECT_TRUE(context.SettingsModified());
    ImageModel stored;
    ASSERT_TRUE(LoadImageFile(ProfileFilePath(context.storeFolder, 0), stored));
    EXPECT_EQ(stored.Record(1, 0x01E).kind, kAssignDisabled);

    // With the normal responder back, the same Apply finishes the upload and clears the flag.
    r = Apply(context);
    EXPECT_TRUE(r.Ok());
    EXPECT_FALSE(context.SettingsModified());
    EXPECT_EQ(keyboard.keyMaps[size_t(512 + PositionOf(0x01E) * 3)], 0);
}

TEST_F(Sync, ImportRefusesABadFileWithItsMessages) {
    fs::create_directories(dir);
    const fs::path bad = dir / "bad.kbp";
    ImageModel m;
    m.image = BlankImage();
    std::string bytes = SerializeImageFile(m);
    // Flipping the lowest bit of byte 31 is enough to make the serialized file fail validation.
    bytes[31] = char(bytes[31] ^ 1);
    ASSERT_TRUE(WriteFileAtomically(bad, bytes));
    EXPECT_EQ(ImportProfileFile(context, bad), ImportResult::Invalid);
    // A bad file gives the format error with its path followed by the import prompt error, while a
    // missing file gives only the latter; neither sends a packet.
    EXPECT_EQ(frontEnd.Calls(),
              (Calls{"error: Bad file " + bad.string() + "!", "error: MAIN_PROMPT_INPORT"}));
    frontEnd.Clear();
    EXPECT_EQ(ImportProfileFile(context, dir / "missing.kbp"), ImportResult::Invalid);
    EXPECT_EQ(frontEnd.Calls(), Calls{"error: MAIN_PROMPT_INPORT"});
    EXPECT_TRUE(fake.Writes().empty());
}

TEST_F(Sync, ImportLoadsStoresAndUploadsAllProfiles) {
    EnsureStoreFolder(context);
    ASSERT_TRUE(CreateBlankImageFile(ProfileFilePath(context.storeFolder, 0)));
    ImageModel m;
    m.image = BlankImage();
    m.Record(2, 0x030).kind = kAssignDisabled;
    const fs::path file = dir / "backup.kbp";
    ASSERT_TRUE(ExportImageFile(file, m));
    context.SetSettingsModified(true);
    EXPECT_EQ(ImportProfileFile(context, file), ImportResult::Imported);
    EXPECT_FALSE(context.SettingsModified());
    ASSERT_GE(PositionOf(0x030), 0);
    // An import uploads every profile, so the change on profile 2 shows up in the map at 1024.
    EXPECT_EQ(keyboard.keyMaps[size_t(1024 + PositionOf(0x030) * 3)], 0); // B on profile 2
    ImageModel stored;
    ASSERT_TRUE(LoadImageFile(ProfileFilePath(context.storeFolder, 0), stored));
    EXPECT_EQ(stored.Record(2, 0x030).kind, kAssignDisabled);
}

TEST_F(Sync, ImportSaysWhatItCouldNotKeep) {
    enum class Store { Missing, File, Unwritable };
    const struct {
        Store store;
        bool keyboard;
        ImportResult result;
    } cases[] = {
        {Store::Missing, true, ImportResult::Imported}, // the caller makes the store
        {Store::File, false, ImportResult::NotUploaded},
        {Store::Unwritable, true, ImportResult::NotStored},
        {Store::Unwritable, false, ImportResult::OnlyLoaded},
    };
    ImageModel m;
    m.image = BlankImage();
    m.Record(2, 0x030).kind = kAssignDisabled;
    const fs::path file = dir / "backup.kbp";
    const fs::path store = ProfileFilePath(dir / "T740LMX", 0);
    for (const auto& c : cases) {
        // store * 2 + keyboard gives each case its own trace number: 1, 2, 5 and 4.
        SCOPED_TRACE(int(c.store) * 2 + c.keyboard);
        fs::remove_all(dir);
        EnsureStoreFolder(context);
        ASSERT_TRUE(ExportImageFile(file, m));
        if (c.store == Store::File) {
            ASSERT_TRUE(CreateBlankImageFile(store));
        }
        // A directory at the store file's path makes any write of that file fail.
        if (c.store == Store::Unwritable) fs::create_directory(store); // no file can go there
        // A device count of 0 leaves no keyboard for the upload step.
        fake.SetDeviceCount(c.keyboard ? 1 : 0);
        context.currentProfile = 1;
        frontEnd.Clear();
        EXPECT_EQ(ImportProfileFile(context, file), c.result);
        const Calls said = frontEnd.Calls();
        const bool saidUnwritable =
            std::find(said.begin(), said.end(), "error: Cannot write " + store.string() + "!") !=
            said.end();
        EXPECT_EQ(saidUnwritable, c.store == Store::Unwritable);
        // The import creates no store file when none existed; in the other cases the file or
        // directory created above is still there.
        EXPECT_EQ(fs::exists(store), c.store != Store::Missing);
        if (c.store == Store::File) {
            ImageModel stored;
            ASSERT_TRUE(LoadImageFile(store, stored));
            EXPECT_EQ(stored.Record(2, 0x030).kind, kAssignDisabled);
        }
        std::lock_guard lock(ModelLock());
        // Whatever could not be kept, the working model holds the imported assignment in every
        // case.
        EXPECT_EQ(WorkingModel().Record(2, 0x030).kind, kAssignDisabled);
    }
}

TEST_F(Sync, SwitchingAskesFirstAndNoDiscardsTheChanges) {
    EnsureStoreFolder(context);
    ASSERT_TRUE(CreateBlankImageFile(ProfileFilePath(context.storeFolder, 0)));
    context.currentProfile = 1;
    {
        std::lock_guard lock(ModelLock());
        WorkingModel().Record(1, 0x01E).kind = kAssignDisabled;
    }
    context.SetSettingsModified(true);
    frontEnd.answer = false;
    // The answer "no" discards the pending change; the keyboard's byte 10 and the cached profile
    // both become 0.
    ASSERT_EQ(SwitchProfile(context, 5), SwitchResult::Switched); // 5 is 0
    EXPECT_EQ(keyboard.info[10], 0);
    EXPECT_EQ(context.currentProfile.load(), 0);
    EXPECT_FALSE(context.SettingsModified());
    EXPECT_EQ(frontEnd.Calls(), (Calls{"ask: PROFILE_SELECT_PROMPT", "refresh"}));
    std::lock_guard lock(ModelLock());
    EXPECT_EQ(WorkingModel().Record(1, 0x01E).kind, kAssignDefault);
}

// The switch as the window runs it: the request on its thread, then the
// device work with the answer. On profile 1, A is disabled in the working
// model when it holds changes; the store and the keyboard have A as A.
TEST_F(Sync, ASwitchFollowsOneRule) {
    // Designated initializers with defaults let each case list only what differs from "nothing
    // happens".
    const struct Case {
        const char* name;
        OpenDialogs dialogs{};
        bool modelChanged = false, yes = false, refuseMaps = false, refuseSwitch = false;
        // What comes of it.
        std::string refusal{}, question{};
        bool switched = false;
        int profile = -1;
        Calls messages{};
        std::string failure{};
        AssignmentKind model = kAssignDefault, stored = kAssignDefault, uploaded = kAssignDefault;
    } cases[] = {
        {.name = "nothing pending", .switched = true, .profile = 2},
        {.name = "pending, applied",
         .modelChanged = true,
         .yes = true,
         .question = "PROFILE_SELECT_PROMPT",
         .switched = true,
         .profile = 2,
         .model = kAssignDisabled,
         .stored = kAssignDisabled,
         .uploaded = kAssignDisabled},
        {.name = "pending, discarded",
         .modelChanged = true,
         .question = "PROFILE_SELECT_PROMPT",
         .switched = true,
         .profile = 2},
        {.name = "the profile manager's changes",
         .dialogs = {.changedProfileManager = true},
         .yes = true,
         .question = "PROFILE_SELECT_PROMPT",
         .switched = true,
         .profile = 2},
        {.name = "the apply fails: the profile and its changes stay",
         .modelChanged = true,
         .yes = true,
         .refuseMaps = true,
         .question = "PROFILE_SELECT_PROMPT",
         .switched = false,
         .profile = 1,
         .failure = "PROFILE_SWITCH_KEPT",
         .model = kAssignDisabled,
         .stored = kAssignDisabled},
        {.name = "the keyboard refuses the switch",
         .refuseSwitch = true,
         .profile = 1, // read back
         .failure = "PROFILE_SWITCH_FAILED"},
        {.name = "the editor is open",
         .dialogs = {.assignmentEditor = true},
         .modelChanged = true,
         .refusal = "PROFILE_SEELCT_PROMPT2",
         .model = kAssignDisabled},
    };
    const fs::path store = ProfileFilePath(dir / "T740LMX", 0);
    // Offset of A's first byte in profile 1's map.
    const size_t a = size_t(512 + PositionOf(0x01E) * 3);
    EnsureStoreFolder(context);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restores the store file, profile 1's map and the keyboard's profile byte, and
        // forgets the cached profile so it is read again.
        ASSERT_TRUE(CreateBlankImageFile(store));
        std::copy(keyboard.defaultKeyMap.begin(), keyboard.defaultKeyMap.end(),
                  keyboard.keyMaps.begin() + 512);
        keyboard.info[10] = 1;
        context.currentProfile = -1;
        // The responder captures the current case by reference and answers busy to map writes or
        // information writes when that case asks for it.
        fake.SetResponder([&](const Packet& r) {
            const uint8_t command = PacketCommand(r.data());
            if ((c.refuseMaps && command == CMD_WRITE_KEYMAP) ||
                (c.refuseSwitch && command == CMD_WRITE_INFO))
                return fake::ReplyWith(r, kStatusBusy);
            return keyboard.Answer(r);
        });
        // Starting from discarded changes keeps one case's model from leaking into the next.
        DiscardChanges(context);
        if (c.modelChanged) {
            std::lock_guard lock(ModelLock());
            WorkingModel().Record(1, 0x01E).kind = kAssignDisabled;
        }
        context.SetSettingsModified(c.modelChanged);

        const SwitchRequest request = RequestProfileSwitch(context, 2, c.dialogs);
        EXPECT_EQ(request.refusal, c.refusal);
        EXPECT_EQ(request.question, c.question);
        std::string asked;
        // A refused request never reaches the device work, so nothing is asked and asked stays
        // empty.
        if (!request.Refused()) {
            const SwitchOutcome outcome =
                SwitchProfileWith(context, request.profile, request.Answer([&](const auto& q) {
                    asked = q;
                    return c.yes;
                }));
            EXPECT_EQ(outcome.switched, c.switched);
            EXPECT_EQ(outcome.profile, c.profile);
            EXPECT_EQ(outcome.messages, c.messages);
            EXPECT_EQ(outcome.failure, c.failure);
            // The keyboard's profile byte moves to 2 only when the switch took place.
            EXPECT_EQ(keyboard.info[10], c.switched ? 2 : 1);
        }
        EXPECT_EQ(asked, c.question);
        ImageModel saved;
        ASSERT_TRUE(LoadImageFile(store, saved));
        EXPECT_EQ(saved.Record(1, 0x01E).kind, c.stored);
        EXPECT_EQ(keyboard.keyMaps[a] == 0, c.uploaded == kAssignDisabled);
        // The flag stays set only with changes not yet on the keyboard.
        EXPECT_EQ(context.SettingsModified(), c.model != c.uploaded);
        std::lock_guard lock(ModelLock());
        EXPECT_EQ(WorkingModel().Record(1, 0x01E).kind, c.model);
    }
    fake.SetResponder(keyboard.AsResponder());
}

TEST_F(Sync, ProfileMenuChecksTheCurrentProfile) {
    context.currentProfile = 2;
    const ProfileMenuContent menu = ProfileMenu(context);
    ASSERT_EQ(menu.items.size(), 5u);
    // Rows are checked by their commands; with the current profile at 2, the last row, command
    // 9003, carries the check.
    EXPECT_EQ(menu.items[0].command, 9000);
    EXPECT_EQ(menu.items[1].command, 0);
    EXPECT_EQ(menu.items[4].command, 9003);
    EXPECT_TRUE(menu.items[4].checked);
    // The three rows are told apart by the names the window uses, not by the
    // one store file they share.
    EXPECT_EQ(menu.items[2].caption, "PROFILE_1");
    EXPECT_EQ(menu.items[3].caption, "PROFILE_2");
    EXPECT_EQ(menu.buttonCaption, "PROFILE_3");
    EXPECT_EQ(menu.buttonTooltip, "PROFILE_TIPPROFILE_3");
    context.currentProfile = -1;
    // An unknown profile (-1) checks the first row.
    EXPECT_TRUE(ProfileMenu(context).items[0].checked);
}

TEST_F(Sync, FirmwareCheckOffersTheUpdaterOnlyBelowTheMinimum) {
    // Bytes 8 and 9 hold the version: 0x03/0x01 counts as too low and 0x04 does not; a failed read
    // reports version 0 and not too low.
    keyboard.info[8] = 0x03;
    keyboard.info[9] = 0x01;
    EXPECT_TRUE(CheckFirmware(context).tooLow);
    keyboard.info[8] = 0x04;
    EXPECT_FALSE(CheckFirmware(context).tooLow);
    keyboard.failInfo = true;
    const FirmwareCheck failed = CheckFirmware(context);
    EXPECT_EQ(failed.version, 0);
    EXPECT_FALSE(failed.tooLow);
}

TEST_F(Sync, CurrentProfileIsReadOnceAndForgottenOnFailure) {
    EXPECT_EQ(GetCurrentProfile(context), 1);
    EXPECT_EQ(GetCurrentProfile(context), 1);
    // The second call is answered from the cache, so only one packet was written.
    EXPECT_EQ(fake.Writes().size(), 1u);
    keyboard.failInfo = true;
    EXPECT_FALSE(SetCurrentProfile(context, 2));
    // A failed SetCurrentProfile forgets the cached profile instead of keeping a stale value.
    EXPECT_EQ(context.currentProfile.load(), -1);
    keyboard.failInfo = false;
    // A profile byte out of range reads as -1.
    keyboard.info[10] = 7; // no such profile
    EXPECT_EQ(GetCurrentProfile(context), -1);
}

TEST_F(Sync, AnEditMadeDuringTheUploadKeepsApplyEnabled) {
    EnsureStoreFolder(context);
    ASSERT_TRUE(CreateBlankImageFile(ProfileFilePath(context.storeFolder, 0)));
    context.SetSettingsModified(true);
    // The window edits while the keyboard takes the upload: the model is
    // free, and the edit is not taken for uploaded.
    bool edited = false;
    // The edit happens on the first map write only; taking ModelLock inside the responder needs
    // Apply not to hold the model while packets are exchanged.
    fake.SetResponder([&](const Packet& r) {
        if (PacketCommand(r.data()) == CMD_WRITE_KEYMAP && !edited) {
            edited = true;
            std::lock_guard lock(ModelLock());
            WorkingModel().Record(1, 0x030).kind = kAssignDisabled;
            context.SetSettingsModified(true);
        }
        return keyboard.Answer(r);
    });
    const ApplyResult r = Apply(context);
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(edited);
    EXPECT_TRUE(context.SettingsModified());
    // The change made mid-upload is not on the keyboard, so the flag must stay set for the next
    // Apply.
    EXPECT_NE(keyboard.keyMaps[size_t(512 + PositionOf(0x030) * 3)], 0); // not uploaded yet
    fake.SetResponder(keyboard.AsResponder());
    EXPECT_TRUE(Apply(context).Ok());
    EXPECT_FALSE(context.SettingsModified());
    EXPECT_EQ(keyboard.keyMaps[size_t(512 + PositionOf(0x030) * 3)], 0);
}

TEST_F(Sync, AMacroAreaThatDoesNotDecodeKeepsTheStoresMacros) {
    EnsureStoreFolder(context);
    ImageModel store;
    store.image = BlankImage();
    store.macros.push_back(Macro(7, u"seven", 2));
    store.macros.push_back(Macro(3, u"three", 2));
    ASSERT_TRUE(ExportImageFile(ProfileFilePath(context.storeFolder, 0), store));
    // Key A of profile 1 plays the keyboard's second macro, which is the
    // store's second (id 3).
    keyboard.keyMaps[size_t(512 + PositionOf(0x01E) * 3)] = kDeviceMacro;
    keyboard.keyMaps[size_t(512 + PositionOf(0x01E) * 3 + 1)] = 0x01;
    keyboard.keyMaps[size_t(512 + PositionOf(0x01E) * 3 + 2)] = 1;

    struct Case {
        const char* name;
        std::vector<uint8_t> header;
    };
    // Each header is unreadable in a different way; each must make reload fall back to the store's
    // macros with one message.
    const Case cases[] = {
        {"entries past the size", {0xAA, 0x55, 20, 0, 2, 0, 1, 0}},
        {"size below the header", {0xAA, 0x55, 4, 0, 0, 0, 1, 0}},
        {"no magic, not blank", {0x12, 0x34, 0x56}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fill(keyboard.macros.begin(), keyboard.macros.end(), 0);
        std::copy(c.header.begin(), c.header.end(), keyboard.macros.begin());
        const ReloadResult reload = ReloadFromDevice(context);
        EXPECT_TRUE(reload.loaded);
        EXPECT_EQ(reload.messages, Calls{"MAIN_MACROS_UNREADABLE"});
        // The flag is set because the keyboard does not hold the macros the model now has.
        EXPECT_TRUE(context.SettingsModified()); // the keyboard does not hold them
        std::lock_guard lock(ModelLock());
        ASSERT_EQ(WorkingModel().macros.size(), 2u);
        EXPECT_EQ(MacroName(WorkingModel().macros[0]), u"seven");
        EXPECT_EQ(WorkingModel().Record(1, 0x01E).kind, kAssignMacro);
        // The keyboard's second macro resolves to the store's second entry, whose id is 3.
        EXPECT_EQ(WorkingModel().Record(1, 0x01E).value, 3u);
    }
    // A keyboard that never held macros is no fault.
    std::fill(keyboard.macros.begin(), keyboard.macros.end(), 0xFF);
    const ReloadResult blank = ReloadFromDevice(context);
    EXPECT_TRUE(blank.messages.empty());
    EXPECT_FALSE(context.SettingsModified());
    std::lock_guard lock(ModelLock());
    EXPECT_TRUE(WorkingModel().macros.empty());
}

TEST_F(Sync, AFailedSwitchSaysSoAndReadsTheProfileAgain) {
    context.currentProfile = 1;
    // The information read is answered and its write is refused, so the profile byte stays 1 and
    // the cached profile is read again.
    fake.Script({fake::Respond(), fake::Refuse()}); // the information block's write
    EXPECT_EQ(SwitchProfile(context, 2), SwitchResult::Failed);
    EXPECT_EQ(keyboard.info[10], 1);
    EXPECT_EQ(context.currentProfile.load(), 1); // read again
}

} // namespace
