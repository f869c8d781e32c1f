// The commands run in-process against the scripted fake transport and a
// memory keyboard: what each sends, stores, prints and ends with.
#include "FakePortmux.h"
#include "LockHolder.h"
#include "MemoryKeyboard.h"
#include "cli/Cli.h"
#include "cli/ProfileJson.h"
#include "core/device/Packet.h"
#include "core/lighting/ColorSetFile.h"
#include "core/model/KeyMap.h"
#include "core/model/KeyTable.h"
#include "core/model/ProfileFile.h"
#include "core/util/AtomicFile.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace t740;
using namespace t740::cli;
namespace fs = std::filesystem;

namespace {

// One in-process run: its exit status and everything it wrote to stdout and stderr.
struct Result {
    int status;
    std::string out, err;
};

// Where the keyboard's default matrix puts a key.
size_t PositionOf(KeyCode key) {
    // A linear search over the default matrix. SIZE_MAX means the key is not in it, so callers ask
    // only for keys the matrix holds.
    const DefaultKeyMap& defaults = BuiltInDefaultKeyMap();
    for (size_t p = 0; p < defaults.size(); ++p)
        if (DecodeDeviceKeyCode(defaults[p]) == key) return p;
    return SIZE_MAX;
}

// Reads the whole file so stores and exports can be compared byte for byte.
std::string Contents(const fs::path& file) {
    std::string bytes;
    ReadWholeFile(file, bytes);
    return bytes;
}

// Each test gets a temporary directory with the XDG paths pointed into it, a memory keyboard that
// answers through the fake transport, and an empty working model.
class CliCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid and the test's name keep parallel test processes and tests from sharing a store.
        dir = fs::temp_directory_path() /
              ("t740-cli-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "runtime");
        // XDG_RUNTIME_DIR must be owner-only, and create_directories leaves the mode to the umask.
        chmod((dir / "runtime").c_str(), 0700);
        // The program keeps its store under XDG_DATA_HOME, which is why Store() is
        // dir/data/T740LMX/$Profile0.
        setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
        // The C locale keeps messages and number formats fixed for the string comparisons.
        setenv("LC_ALL", "C", 1);

        keyboard.info[8] = 0x05; // firmware 1.05
        keyboard.info[9] = 0x01;
        // Capacity is counted in 128-byte units: 64 x 128 = 8192.
        keyboard.info[11] = 64; // 8192 bytes of macros
        // The offered lighting modes start at byte 12. Mode 19 is left out, so "lighting mode 19"
        // is refused, and info lists 19 modes with 20 last.
        const uint8_t modes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20};
        std::copy(std::begin(modes), std::end(modes), keyboard.info.begin() + 12);
        // Every profile's 512-byte key map starts as the default map, so the keyboard begins
        // unchanged.
        WriteDeviceKeyMap(BuiltInDefaultKeyMap(), keyboard.defaultKeyMap);
        for (size_t p = 0; p < 3; ++p)
            std::copy(keyboard.defaultKeyMap.begin(), keyboard.defaultKeyMap.end(),
                      keyboard.keyMaps.begin() + long(p * 512));
        // Called for each request. With refuseMaps set, key-map writes are answered with status
        // 0xFF; the test that sets it expects "(result -102)" in the message.
        fake.SetResponder([this](const Packet& r) {
            if (refuseMaps && PacketCommand(r.data()) == CMD_WRITE_KEYMAP)
                return fake::ReplyWith(r, 0xFF);
            return keyboard.Answer(r);
        });
        // Clears any model left by an earlier test in this process.
        ResetModel();
    }
    void TearDown() override {
        ResetModel();
        fs::remove_all(dir);
    }
    // The working model is process-wide state guarded by ModelLock. Without this reset, a run
    // would see the previous run's data without reading the store.
    static void ResetModel() {
        std::lock_guard lock(ModelLock());
        WorkingModel() = ImageModel{};
    }

    Result Run(std::vector<std::string> args) {
        // Separate processes share no memory, so no run may rely on what an earlier run left in
        // the model.
        ResetModel(); // every run is a new process
        std::ostringstream out, err;
        const PortmuxApi api = fake.Api();
        Environment env{out, err, &api, false};
        // RunCli expects the program name as its first argument.
        args.insert(args.begin(), "t740ctl");
        const int status = RunCli(args, env);
        return {status, out.str(), err.str()};
    }
    fs::path Store() const { return dir / "data" / "T740LMX" / "$Profile0"; }
    ImageModel Stored() const {
        ImageModel model;
        // EXPECT rather than ASSERT, so a store that cannot be loaded fails the test and returns
        // an empty model.
        EXPECT_TRUE(LoadImageFile(Store(), model));
        return model;
    }
    // Each profile's map is 512 bytes of 3-byte entries. The assign test reads byte 0 as the
    // device type and byte 2 as the usage. For A in profile 0 the index is PositionOf(A) * 3 + i.
    uint8_t MapByte(int profile, KeyCode key, int i) {
        return keyboard.keyMaps[size_t(profile) * 512 + PositionOf(key) * 3 + size_t(i)];
    }
    // Keeps the transport's writes of one command, in the order they were sent.
    std::vector<Packet> Sent(uint8_t command) {
        std::vector<Packet> out;
        for (const auto& w : fake.Writes())
            if (PacketCommand(w.packet.data()) == command) out.push_back(w.packet);
        return out;
    }

    fs::path dir;
    fake::MemoryKeyboard keyboard;
    fake::FakePortmux fake;
    std::atomic<bool> refuseMaps{false};
};

// info formats the information block. Byte 10 holds the current profile from 0, so 0 is shown as
// profile 1.
TEST_F(CliCommands, InfoShowsTheInformationBlock) {
    const Result text = Run({"info"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("firmware: 1.05\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("current profile: 1\n"), std::string::npos);
    EXPECT_NE(text.out.find("macro capacity: 8192 bytes\n"), std::string::npos);
    EXPECT_NE(text.out.find("lighting modes: 1 Wave, 2 Flow,"), std::string::npos);
    EXPECT_NE(text.out.find("20 Custom\n"), std::string::npos);

    // 1.03 is below the firmware the JSON's firmwareTooLow flag compares against.
    keyboard.info[8] = 0x03; // older than the updater's version
    const Result json = Run({"--json", "info"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json j = Json::parse(json.out);
    EXPECT_EQ(j["firmware"], "1.03");
    EXPECT_EQ(j["firmwareTooLow"], true);
    EXPECT_EQ(j["macroCapacity"], 8192);
    EXPECT_EQ(j["modes"].size(), 19u);
    EXPECT_EQ(j["modes"][18]["mode"], 20);
    // Reading the block is all info does: one request a run.
    EXPECT_EQ(fake.Writes().size(), 2u);
}

// With no device, each command ends with 2 before making the store or the backup file, and sends
// nothing.
TEST_F(CliCommands, WithoutAKeyboardTheyEndWithTwoAndWriteNothing) {
    fake.SetDeviceCount(0);
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"info"}, {"assign", "A", "key:B"}, {"keys"}, {"backup", (dir / "b.kbp").string()}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find("No T740LMX keyboard is connected"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(Store()));
    EXPECT_FALSE(fs::exists(dir / "b.kbp"));
    EXPECT_TRUE(fake.Writes().empty());
}

// assign changes the keyboard's map entry and the store's record, and keys lists only keys that
// differ from the default.
TEST_F(CliCommands, AssignStoresUploadsAndListsTheKey) {
    const Result r = Run({"assign", "a", "key:B"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Row 0x1E is A, which now carries the keyboard device type and B's usage.
    EXPECT_EQ(MapByte(0, 0x01E, 0), kDeviceKeyboard);
    EXPECT_EQ(MapByte(0, 0x01E, 2), UsageOfKeyCode(0x030).usage);
    EXPECT_EQ(Stored().Record(0, 0x1E), (KeyAssignment{kAssignKey, 0, 0x030, 0, 0}));

    const Result keys = Run({"keys"});
    ASSERT_EQ(keys.status, 0) << keys.err;
    EXPECT_EQ(keys.out, "A             key:B\n");
    // The store answers without the keyboard when the profile is named.
    fake.SetDeviceCount(0);
    // With --profile named, keys reads the store even with no device. --all lists every target,
    // unchanged ones as "default".
    const Result json = Run({"--json", "keys", "--profile", "1", "--all"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json j = Json::parse(json.out);
    EXPECT_EQ(j["keys"].size(), size_t(kKeyButtonCount + kGButtonCount));
    EXPECT_EQ(j["keys"][0]["key"], "A");
    EXPECT_EQ(j["keys"][0]["action"], "key:B");
    EXPECT_EQ(j["keys"][1]["action"], "default");
}

// --profile 3 edits profile index 2 and uploads it, but the current profile in info byte 10 stays
// 0.
TEST_F(CliCommands, AnotherProfileIsEditedAndUploadedWithoutSwitching) {
    const Result r = Run({"--profile", "3", "--layer", "B", "assign", "G1", "media:Mute"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(keyboard.info[10], 0); // still profile 0
    // G1 on layer B is row 265.
    const KeyAssignment g1 = Stored().Record(2, 265);
    EXPECT_EQ(g1.kind, kAssignMedia);
    EXPECT_EQ(g1.value, 7u);
    EXPECT_EQ(g1.extra, 0x1301); // the slot's G code
    // Profile 3's key map spans addresses 1024-1535 (2 x 512), so every key-map write must stay
    // inside it.
    for (const Packet& p : Sent(CMD_WRITE_KEYMAP)) {
        EXPECT_GE(PacketAddress(p.data()), 1024);
        EXPECT_LT(PacketAddress(p.data()), 1536);
    }
    const Result keys = Run({"keys", "--profile", "3", "--layer", "b"});
    // A media action is followed by its name in parentheses.
    EXPECT_EQ(keys.out, "G1            media:Mute  (Mute)\n");
}

// Each case fails with 1 and a usage line before any packet or store file. The cases cover
// profiles outside 1-3, unknown options and layers, brightness 6, bad macro steps, cycles 0,
// unsupported file pairs, options a command does not take, invalid UTF-8, and a name made too long
// by its last character.
TEST_F(CliCommands, WrongUsageEndsWithOneAndAUsageLineBeforeAnyTransfer) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {},
             {"frobnicate"},
             {"assign", "A"},
             {"assign", "Nokey", "key:B"},
             {"assign", "Fn", "key:B"},
             {"assign", "A", "key:Mute"},
             {"--profile", "4", "keys"},
             {"--profile", "0", "keys"},
             {"profile", "0"},
             {"--bogus"},
             {"-V", "info"},
             {"--layer", "C", "keys"},
             {"profile", "5"},
             {"lighting", "brightness", "6"},
             {"lighting", "speed", "x"},
             {"keycolor", "A"},
             {"macro", "add", "X", "A sideways 10"},
             {"macro", "add", "X", "A down 1", "--cycles", "0"},
             {"convert", "a.txt", "b.kbp"},
             {"--profile", "2", "profile"},
             {"--profile", "2", "macro", "list"},
             {"--profile", "2", "apply"},
             {"--layer", "B", "lighting", "show"},
             {"macro", "add", "Bad\xff", "A down 1"},
             {"macro", "add", std::string(249, 'n') + "\xf0\x9f\x98\x80", "A down 1"}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 1) << (args.empty() ? "" : args[0]);
        EXPECT_NE(r.err.find("usage: t740ctl"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fake.Writes().empty());
    EXPECT_FALSE(fs::exists(Store()));
}

// The message names the unknown option and suggests a close one. Options after the command are
// checked too, and the generic "Give a command" hint never appears.
TEST_F(CliCommands, AnUnknownOptionIsNamed) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--bogus"}, "There is no option '--bogus'."},
        {{"-V"}, "There is no option '-V'."},
        {{"--jsn", "info"}, "There is no option '--jsn'; did you mean '--json'?"},
        {{"--bogus=1", "keys"}, "There is no option '--bogus'."},
        {{"info", "--bogus"}, "--bogus"},
    };
    for (const auto& [args, said] : cases) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 1) << said;
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Give a command"), std::string::npos) << r.err;
    }
}

// With --json, each failure prints an error object on stdout whose status equals the exit status,
// for usage errors (1), no keyboard (2) and a failed transfer (3).
TEST_F(CliCommands, UnderJsonAFailureIsAnErrorObjectOnStandardOutput) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {{"--json", "--bogus"}, 1, [] {}},
        {{"--json", "frobnicate"}, 1, [] {}},
        {{"--json", "--profile", "0", "keys"}, 1, [] {}},
        {{"--json", "info"}, 2, [this] { fake.SetDeviceCount(0); }},
        {{"--json", "profile"}, 3, [this] { keyboard.failInfo = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        c.arrange();
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status);
        const Json error = Json::parse(r.out).at("error");
        EXPECT_EQ(error.at("status"), c.status);
        const std::string message = error.at("message");
        EXPECT_FALSE(message.empty());
        // The same words as on stderr, where there are any.
        if (c.status != 2) {
            EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        }
        // arrange changes the fixture for later cases, so the device and info block are put back
        // after each one.
        fake.SetDeviceCount(1);
        keyboard.failInfo = false;
    }
    // Without --json, a failure writes nothing on stdout.
    const Result plain = Run({"frobnicate"});
    EXPECT_EQ(plain.status, 1);
    EXPECT_TRUE(plain.out.empty()) << plain.out;
}

// Top-level help names each command, and each subcommand has help listing its own options.
TEST_F(CliCommands, HelpIsThereForEveryCommand) {
    const Result top = Run({"--help"});
    EXPECT_EQ(top.status, 0);
    for (const char* command : {"info", "assign", "macro", "lighting", "keycolor", "convert"})
        EXPECT_NE(top.out.find(command), std::string::npos) << command;
    const Result add = Run({"macro", "add", "--help"});
    EXPECT_EQ(add.status, 0);
    EXPECT_NE(add.out.find("--cycles"), std::string::npos) << add.out;
}

TEST_F(CliCommands, MacrosAreAddedAssignedAndDeletedWithTheirKeys) {
    ASSERT_EQ(Run({"macro", "add", "Fire", "A down 120, A up 0", "--cycles", "2"}).status, 0);
    // Once macros are written, the keyboard's macro area begins with the bytes 0xAA, 0x55.
    EXPECT_EQ(keyboard.macros[0], 0xAA);
    EXPECT_EQ(keyboard.macros[1], 0x55);
    // The first macro gets id 1. The listing shows id, cycles and the number of steps.
    EXPECT_EQ(Run({"macro", "list"}).out, "Fire  (id 1, cycles 2, 2 actions)\n");
    // show finds the macro whatever the case of the name and gives back its steps as text.
    const Result show = Run({"--json", "macro", "show", "fire"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(Json::parse(show.out)["text"], "A down 120, A up 0");

    ASSERT_EQ(Run({"assign", "G1", "macro:Fire"}).status, 0);
    // The record's value is the macro's id, 1.
    EXPECT_EQ(Stored().Record(0, 256), (KeyAssignment{kAssignMacro, 2, 1, 0, 0}));
    // Names differ by case: "fire" is a second macro, while "Fire" again is refused with 1.
    EXPECT_EQ(Run({"macro", "add", "fire", "B down 0"}).status, 0); // another name
    EXPECT_EQ(Run({"macro", "add", "Fire", "B down 0"}).status, 1); // the same name

    // G1 plays it: deleting asks, and without --yes the answer is no.
    const Result kept = Run({"macro", "delete", "Fire"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.err.find("Some keys are assigned to this macro."), std::string::npos);
    EXPECT_EQ(Stored().macros.size(), 2u);

    // With --yes the macro goes and every key that played it returns to default.
    ASSERT_EQ(Run({"--yes", "macro", "delete", "Fire"}).status, 0);
    const ImageModel after = Stored();
    ASSERT_EQ(after.macros.size(), 1u);
    EXPECT_EQ(MacroName(after.macros[0]), u"fire");
    EXPECT_EQ(after.Record(0, 256).kind, kAssignDefault);

    // A new macro takes the freed id 1; G1 does not come back to it.
    ASSERT_EQ(Run({"macro", "rename", "fire", "Ice"}).status, 0);
    ASSERT_EQ(Run({"macro", "add", "Storm", "C down 0"}).status, 0);
    EXPECT_EQ(Stored().macros[1].id, 1);
    EXPECT_EQ(Stored().Record(0, 256).kind, kAssignDefault);
    // No key differs from the default, so keys prints nothing.
    EXPECT_EQ(Run({"keys"}).out, "");
}

// A delay over 40000 ms fails with exactly one message line and one usage line.
TEST_F(CliCommands, ADelayTooLongIsRefusedWithTheSystemsText) {
    const Result r = Run({"macro", "add", "Slow", "A down 40010"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("A delay cannot be longer than 40000 ms."), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << "one message, one usage line";

    // Delays the keyboard rounds are said once, together.
    const Result rounded = Run({"macro", "add", "Odd", "A down 5, A up 39999, B down 20"});
    ASSERT_EQ(rounded.status, 0) << rounded.err;
    EXPECT_NE(rounded.err.find("The keyboard counts delays in 10 ms steps: 5 ms as 0 ms, 39999 ms "
                               "as 39990 ms."),
              std::string::npos)
        << rounded.err;
}

// When the macros cannot fit, the command ends with 3, the store keeps its bytes, and no macro
// write is sent.
TEST_F(CliCommands, MacrosThatCannotFitWriteNothing) {
    // The first run makes the store by reading the keyboard.
    ASSERT_EQ(Run({"keys"}).status, 0); // the store, read from the keyboard
    const std::string before = Contents(Store());
    keyboard.info[11] = 0; // no room for macros at all
    const size_t writes = fake.Writes().size();
    const Result r = Run({"macro", "add", "Fire", "A down 120"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("The macros do not fit in the keyboard's memory"), std::string::npos)
        << r.err;
    EXPECT_EQ(Contents(Store()), before);
    // Only writes sent after the snapshot count.
    for (size_t i = writes; i < fake.Writes().size(); ++i)
        EXPECT_NE(PacketCommand(fake.Writes()[i].packet.data()), CMD_WRITE_MACROS);
}

// If the key-map upload is refused, the store keeps the change and the command ends with 3; apply
// later uploads the store.
TEST_F(CliCommands, AFailedUploadKeepsTheStoreAndApplyUploadsItLater) {
    refuseMaps = true;
    const Result r = Run({"assign", "A", "key:B"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("not uploaded"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(result -102)"), std::string::npos) << r.err;
    EXPECT_EQ(Stored().Record(0, 0x1E).kind, kAssignKey);
    // The keyboard still holds A's own usage.
    EXPECT_EQ(MapByte(0, 0x01E, 2), UsageOfKeyCode(0x01E).usage); // still A

    refuseMaps = false;
    const Result apply = Run({"apply"});
    ASSERT_EQ(apply.status, 0) << apply.err;
    EXPECT_EQ(MapByte(0, 0x01E, 2), UsageOfKeyCode(0x030).usage);
}

// Each profile's lighting fields start at profile index x 42, and brightness is at offset 1, so
// profile 2 writes to 43 and profile 3's block to 84.
TEST_F(CliCommands, LightingWritesTheFieldsOfTheProfile) {
    ASSERT_EQ(Run({"--profile", "2", "lighting", "brightness", "3"}).status, 0);
    auto params = Sent(CMD_WRITE_PARAM);
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(PacketAddress(params[0].data()), 43); // 1 x 42 + 1
    EXPECT_EQ(params[0][packet::kPayload], 3);

    // Mode is at offset 0 and its multicolour flag at offset 4, so a mode change is two writes.
    ASSERT_EQ(Run({"lighting", "mode", "5"}).status, 0); // takes the multicolour flag along
    params = Sent(CMD_WRITE_PARAM);
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(PacketAddress(params[1].data()), 0);
    EXPECT_EQ(PacketAddress(params[2].data()), 4);
    ASSERT_EQ(Run({"lighting", "color", "ff8000"}).status, 0);
    ASSERT_EQ(Run({"lighting", "speed", "5"}).status, 0);
    ASSERT_EQ(Run({"lighting", "direction", "left"}).status, 0);
    ASSERT_EQ(Run({"lighting", "choice", "green"}).status, 0);
    EXPECT_EQ(Run({"lighting", "mode", "19"}).status, 1); // not offered

    const Result show = Run({"--json", "lighting", "show"});
    ASSERT_EQ(show.status, 0) << show.err;
    const Json j = Json::parse(show.out);
    EXPECT_EQ(j["mode"], 5);
    EXPECT_EQ(j["modeName"], "Breathing");
    EXPECT_EQ(j["color"], "ff8000");
    EXPECT_EQ(j["multicolor"], false);
    EXPECT_EQ(j["speed"], 5);
    // The shown speed 5 is stored as 0.
    EXPECT_EQ(keyboard.params[2], 0); // fastest
    EXPECT_EQ(j["direction"], "left");
    EXPECT_EQ(j["choice"], "green");
    EXPECT_EQ(Json::parse(Run({"--json", "--profile", "2", "lighting", "show"}).out)["brightness"],
              3);

    // Default with the lighting writes the default block from the profile's start.
    ASSERT_EQ(Run({"--yes", "--profile", "3", "default", "--lighting"}).status, 0);
    const Packet block = Sent(CMD_WRITE_PARAM).back();
    EXPECT_EQ(PacketAddress(block.data()), 84);
    EXPECT_EQ(PacketLength(block.data()), 35);
    EXPECT_EQ(keyboard.params[84], 1);       // mode 1
    EXPECT_EQ(keyboard.params[84 + 1], 5);   // brightness
    EXPECT_EQ(keyboard.params[84 + 5], 255); // white
}

// colorset 2 sets parameter 23 and uploads set 2's page in eight 54-byte chunks from 2 x 512, the
// last at 1024 + 7 x 54 = 1402.
TEST_F(CliCommands, KeyColorsPaintTheKeyOnItsSetsPage) {
    ASSERT_EQ(Run({"colorset", "2"}).status, 0);
    EXPECT_EQ(keyboard.params[23], 2);
    // The keyboard's page of the set takes the file's colours.
    const size_t upload = Sent(CMD_WRITE_KEYCOLORS).size();
    ASSERT_EQ(upload, 8u);
    EXPECT_EQ(PacketAddress(Sent(CMD_WRITE_KEYCOLORS)[7].data()), 2 * 512 + 7 * 54);
    // keycolor sends one write with only A's light, position 61 at 1024 + 61 x 3 = 1207. It
    // records the colour in the colour set file as not following the base.
    const Result r = Run({"keycolor", "A", "ff0000"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto colors = Sent(CMD_WRITE_KEYCOLORS);
    ASSERT_EQ(colors.size(), upload + 1);
    EXPECT_EQ(PacketAddress(colors.back().data()), 2 * 512 + 61 * 3);
    EXPECT_EQ(keyboard.colors[2 * 512 + 61 * 3], 0xFF);
    const ColorSetFile file(ColorSetFilePath(dir / "data" / "T740LMX", 0));
    EXPECT_EQ(file.KeyEntry(2, 61).color, MakeColor(255, 0, 0));
    EXPECT_FALSE(file.KeyEntry(2, 61).followsBase);

    // A new base colour repaints the keys that follow it, not A.
    ASSERT_EQ(Run({"basecolor", "0000ff"}).status, 0);
    EXPECT_EQ(keyboard.colors[2 * 512 + 61 * 3], 0xFF);
    EXPECT_EQ(keyboard.colors[2 * 512 + 62 * 3 + 2], 0xFF); // S, blue
    EXPECT_EQ(Run({"keycolor", "Right Win", "00ff00"}).status, 1);
    // A colour given together with --base is a usage error.
    EXPECT_EQ(Run({"keycolor", "S", "00ff00", "--base"}).status, 1);
}

// A file whose header checksum no longer matches is refused by restore, dump and convert with 4.
// The store stays as it was, no key map is sent and no output file is made.
TEST_F(CliCommands, ADamagedFileIsRefusedAndTheStoreKept) {
    ASSERT_EQ(Run({"assign", "A", "key:B"}).status, 0);
    const std::string before = Contents(Store());
    std::string damaged = before;
    damaged[31] = char(damaged[31] + 1); // the header's checksum
    const fs::path bad = dir / "bad.kbp";
    ASSERT_TRUE(WriteFileAtomically(bad, damaged));
    const size_t writes = fake.Writes().size();

    const Result r = Run({"restore", bad.string()});
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find(bad.string() + " is not a valid profile file."), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("The profile file could not be imported."), std::string::npos);
    EXPECT_EQ(Contents(Store()), before);
    for (size_t i = writes; i < fake.Writes().size(); ++i)
        EXPECT_NE(PacketCommand(fake.Writes()[i].packet.data()), CMD_WRITE_KEYMAP);

    EXPECT_EQ(Run({"dump", bad.string()}).status, 4);
    EXPECT_EQ(Run({"convert", bad.string(), (dir / "x.json").string()}).status, 4);
    EXPECT_FALSE(fs::exists(dir / "x.json"));

    // A damaged store is named and left alone.
    ASSERT_TRUE(WriteFileAtomically(Store(), damaged));
    const Result keys = Run({"keys"});
    EXPECT_EQ(keys.status, 4);
    EXPECT_NE(keys.err.find("cannot be read"), std::string::npos) << keys.err;
    EXPECT_EQ(Contents(Store()), damaged);
}

// backup reads the keyboard into a file, export copies the store, and convert goes both ways even
// with an upper-case extension. dump prints the same JSON as convert.
TEST_F(CliCommands, BackupRestoreExportAndConvert) {
    ASSERT_EQ(Run({"assign", "A", "key:B"}).status, 0);
    ASSERT_EQ(Run({"macro", "add", "Fire", "A down 120, A up 0"}).status, 0);
    const fs::path backup = dir / "backup.kbp";
    ASSERT_EQ(Run({"backup", backup.string()}).status, 0);
    ImageModel image;
    ASSERT_TRUE(LoadImageFile(backup, image));
    EXPECT_EQ(image.Record(0, 0x1E), (KeyAssignment{kAssignKey, 0, 0x030, 0, 0}));
    ASSERT_EQ(image.macros.size(), 1u);
    EXPECT_EQ(MacroName(image.macros[0]), u"Fire");

    const fs::path exported = dir / "export.kbp";
    ASSERT_EQ(Run({"export", exported.string()}).status, 0);
    EXPECT_EQ(Contents(exported), Contents(Store()));

    const fs::path json = dir / "backup.json", again = dir / "again.KBP";
    ASSERT_EQ(Run({"convert", backup.string(), json.string()}).status, 0);
    ASSERT_EQ(Run({"convert", json.string(), again.string()}).status, 0);
    EXPECT_EQ(Contents(again), Contents(backup));
    const Result dump = Run({"dump", backup.string()});
    ASSERT_EQ(dump.status, 0);
    EXPECT_EQ(Json::parse(dump.out), Json::parse(Contents(json)));
    // Unfinished JSON cannot be converted and ends with 4.
    ASSERT_TRUE(WriteFileAtomically(json, "{\"format\": \"t740lmx profile\""));
    EXPECT_EQ(Run({"convert", json.string(), again.string()}).status, 4);

    ASSERT_EQ(Run({"--yes", "default"}).status, 0);
    EXPECT_EQ(Stored().Record(0, 0x1E).kind, kAssignDefault);
    const size_t writes = Sent(CMD_WRITE_KEYMAP).size();
    ASSERT_EQ(Run({"restore", backup.string()}).status, 0);
    // Three profiles of eight chunks each.
    EXPECT_EQ(Sent(CMD_WRITE_KEYMAP).size() - writes, 24u); // all three profiles
    EXPECT_EQ(Stored().Record(0, 0x1E).kind, kAssignKey);
}

// Here the store's path is a directory. restore still uploads all three maps, then ends with 4,
// naming the file and saying the keyboard has the profile.
TEST_F(CliCommands, ARestoreTheStoreCannotTakeEndsWithFour) {
    ASSERT_EQ(Run({"assign", "A", "key:B"}).status, 0);
    const fs::path backup = dir / "backup.kbp";
    ASSERT_EQ(Run({"backup", backup.string()}).status, 0);
    fs::remove(Store());
    fs::create_directory(Store()); // no file can go there
    const size_t writes = Sent(CMD_WRITE_KEYMAP).size();
    const Result r = Run({"restore", backup.string()});
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("The file " + Store().string() + " could not be written."),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("the keyboard has it"), std::string::npos) << r.err;
    EXPECT_EQ(Sent(CMD_WRITE_KEYMAP).size() - writes, 24u);
}

// profile 3 is index 2 in info byte 10.
TEST_F(CliCommands, ProfileShowsAndSwitches) {
    // Numbered as the windows number them.
    ASSERT_EQ(Run({"profile", "3"}).status, 0);
    EXPECT_EQ(keyboard.info[10], 2);
    const Result r = Run({"--json", "profile"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(Json::parse(r.out)["currentProfile"], 3);
    // When the block cannot be read, the command ends with 3 and the result code.
    keyboard.failInfo = true;
    const Result failed = Run({"profile"});
    EXPECT_EQ(failed.status, 3);
    EXPECT_NE(failed.err.find("(result -102)"), std::string::npos) << failed.err;
}

// --trace writes one stderr line per packet: "> " for a request and "< " for a reply, then the
// bytes in hex and a decoded summary.
TEST_F(CliCommands, TraceShowsEveryPacket) {
    const Result r = Run({"--trace", "info"});
    ASSERT_EQ(r.status, 0);
    std::istringstream lines(r.err);
    std::vector<std::string> trace;
    for (std::string line; std::getline(lines, line);) trace.push_back(line);
    ASSERT_EQ(trace.size(), 2u) << r.err;
    EXPECT_EQ(trace[0].rfind("> 04 ", 0), 0u);
    EXPECT_NE(trace[0].find("  CMD_READ_INFO len=44 addr=0x0000 status=0x00"), std::string::npos);
    EXPECT_EQ(trace[1].rfind("< 04 ", 0), 0u);
}

// While another process holds the transfer lock, info sends nothing for 300 ms. Once the lock is
// released it finishes with its one request.
TEST_F(CliCommands, ATransferWaitsWhileAnotherProgramTransfers) {
    fake::OtherProcessHoldingTransferLock other; // the desktop program, mid-upload
    ASSERT_TRUE(other.Holding());
    auto info = std::async(std::launch::async, [this] { return Run({"info"}); });
    EXPECT_EQ(info.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_TRUE(fake.Writes().empty());
    other.Release();
    EXPECT_EQ(info.get().status, 0);
    EXPECT_EQ(fake.Writes().size(), 1u);
}

} // namespace
