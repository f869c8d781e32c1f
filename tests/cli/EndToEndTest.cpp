// t740ctl as people run it: the real program, one process per command, on
// the simulated keyboard (libportmux-sim.so) whose memory a state file keeps
// from one command to the next.
#include "RunProgram.h"
#include "cli/ProfileJson.h"
#include "core/lighting/ColorSetFile.h"
#include "core/lighting/KeyColors.h"
#include "core/model/ProfileFile.h"
#include "core/model/TextConvert.h"
#include "core/util/AtomicFile.h"
#include "sim/StateFile.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace t740;
using namespace t740::cli;
namespace fs = std::filesystem;

namespace {

using Outcome = t740::testing::ProgramRun;

std::string Contents(const fs::path& file) {
    std::string bytes;
    ReadWholeFile(file, bytes);
    return bytes;
}

// Splits text at newlines. A final line without a newline is kept, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each test gets its own directory, which holds the simulated keyboard's state file, the store and
// every file the test makes.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("t740-e2e-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // One run of the program; sim is more of the simulated keyboard's T740LMX_SIM.
    Outcome Ctl(std::vector<std::string> args, const std::string& sim = "") {
        // Each run gets --simulate with the same state file, so the keyboard's memory persists
        // from one process to the next.
        args.insert(args.begin(), {T740CTL, "--simulate=" + (dir / "keyboard.state").string()});
        const Outcome r =
            t740::testing::RunProgram(args, t740::testing::IsolatedEnvironment(dir, sim), dir);
        // A negative status means the program could not be started.
        EXPECT_GE(r.status, 0) << "cannot start " << T740CTL;
        return r;
    }

    // A run with exactly these arguments.
    Outcome Raw(std::vector<std::string> args, const std::string& sim = "",
                const std::string& stdoutFile = "") {
        // No --simulate is added, so the cases give their own or none. stdoutFile sends stdout to
        // a file such as /dev/full.
        args.insert(args.begin(), T740CTL);
        return t740::testing::RunProgram(args, t740::testing::IsolatedEnvironment(dir, sim), dir,
                                         stdoutFile);
    }

    // Another program, with PATH as given.
    Outcome Raw_(std::vector<std::string> args, const std::string& path) {
        // Runs any program. The isolated environment's PATH entry is replaced by the given
        // "PATH=..." string.
        std::vector<std::string> env = t740::testing::IsolatedEnvironment(dir);
        std::erase_if(env, [](const std::string& e) { return e.rfind("PATH=", 0) == 0; });
        env.push_back(path);
        return t740::testing::RunProgram(args, env, dir);
    }

    // Every file below dir with its contents, to see that nothing changed.
    std::map<std::string, std::string> Files() const {
        // Leaves out the stdout and stderr files and anything directly in dir/run, so only data
        // files are compared.
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && e.path().filename() != "stdout" &&
                e.path().filename() != "stderr" && e.path().parent_path() != dir / "run")
                files[e.path().string()] = Contents(e.path());
        return files;
    }

    // How many requests a traced run of args sends up to and with the first
    // of this command; 0 when it sends none.
    size_t RequestsUntil(std::vector<std::string> args, const std::string& command,
                         size_t nth = 1) {
        // Counts the "> " lines, the requests, and returns the 1-based count at the nth request
        // naming the command. If the first key-map write is the 5th request, the result is 5:
        // unplug-after=5 ends after it, and 4 ends just before it. The traced run itself changes
        // the keyboard.
        args.insert(args.begin(), "--trace");
        const Outcome traced = Ctl(args);
        EXPECT_EQ(traced.status, 0) << traced.err;
        size_t requests = 0;
        for (const std::string& line : Lines(traced.err)) {
            if (line.rfind("> ", 0) != 0) continue;
            ++requests;
            if (line.find(command) != std::string::npos && --nth == 0) return requests;
        }
        return 0;
    }

    // The simulated keyboard's memory as its state file keeps it.
    sim::Memory Keyboard() const {
        sim::Memory memory;
        std::string error;
        EXPECT_EQ(sim::LoadState((dir / "keyboard.state").string(), memory, &error),
                  sim::LoadResult::Loaded)
            << error;
        return memory;
    }

    fs::path Store() const { return dir / "data" / "T740LMX" / "$Profile0"; }
    fs::path File(const char* name) const { return dir / name; }

    fs::path dir;
};

// The whole flow, each step a separate process that knows only the state file and the store.
TEST_F(EndToEnd, AssignListBackupConvertAndRestore) {
    Outcome r = Ctl({"assign", "A", "key:B"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Ctl({"macro", "add", "Fire", "Space down 50, Space up 0", "--cycles", "3"}).status,
              0);
    ASSERT_EQ(Ctl({"--layer", "B", "assign", "G2", "macro:Fire"}).status, 0);
    r = Ctl({"keys"});
    EXPECT_EQ(r.out, "A             key:B\n");
    r = Ctl({"--layer", "B", "--json", "keys"});
    const Json keys = Json::parse(r.out);
    ASSERT_EQ(keys["keys"].size(), 2u) << r.out;
    EXPECT_EQ(keys["keys"][1]["key"], "G2");
    EXPECT_EQ(keys["keys"][1]["action"], "macro:Fire");
    // The record's extra field carries the macro's cycle count, 3.
    EXPECT_EQ(keys["keys"][1]["extra"], 3);
    r = Ctl({"macro", "list"});
    EXPECT_EQ(r.out, "Fire  (id 1, cycles 3, 2 actions)\n");

    // What the keyboard holds, read back into a file, by a new process.
    ASSERT_EQ(Ctl({"backup", File("backup.kbp")}).status, 0);
    r = Ctl({"dump", File("backup.kbp")});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json dump = Json::parse(r.out);
    const Json& table0 = dump["tables"][0]["records"];
    EXPECT_TRUE(std::any_of(table0.begin(), table0.end(), [](const Json& rec) {
        return rec["key"] == "A" && rec["action"] == "key:B";
    }));
    EXPECT_EQ(dump["macros"][0]["name"], "Fire");

    // kbp -> json -> kbp gives the same bytes.
    ASSERT_EQ(Ctl({"convert", File("backup.kbp"), File("backup.json")}).status, 0);
    ASSERT_EQ(Ctl({"convert", File("backup.json"), File("again.kbp")}).status, 0);
    EXPECT_EQ(Contents(File("again.kbp")), Contents(File("backup.kbp")));

    // Default asks first; with no one to answer, the answer is no.
    const Outcome asked = Ctl({"default"});
    EXPECT_EQ(asked.status, 1);
    EXPECT_NE(asked.err.find("Restore the default function of every key in the current profile"),
              std::string::npos)
        << asked.err;
    EXPECT_EQ(Ctl({"keys"}).out, "A             key:B\n");
    ASSERT_EQ(Ctl({"--yes", "default"}).status, 0);
    EXPECT_EQ(Ctl({"keys"}).out, "");
    r = Ctl({"restore", File("backup.kbp")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Ctl({"keys"}).out, "A             key:B\n");
    ASSERT_EQ(Ctl({"backup", File("after.kbp")}).status, 0);
    EXPECT_EQ(Contents(File("after.kbp")), Contents(File("backup.kbp")));
}

TEST_F(EndToEnd, WithoutAKeyboardTheStatusIsTwo) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"info"}, {"assign", "A", "key:B"}, {"lighting", "show"}}) {
        const Outcome r = Ctl(args, "absent");
        EXPECT_EQ(r.status, 2) << args[0] << ": " << r.err;
        EXPECT_NE(r.err.find("No T740LMX keyboard is connected."), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(Store()));
}

TEST_F(EndToEnd, ACorruptedFileIsRefusedWithFourAndNothingChanges) {
    ASSERT_EQ(Ctl({"assign", "A", "key:B"}).status, 0);
    ASSERT_EQ(Ctl({"backup", File("before.kbp")}).status, 0);
    const std::string store = Contents(Store());
    std::string corrupted = Contents(File("before.kbp"));
    corrupted[14] = 101; // more macros than a profile holds
    ASSERT_TRUE(WriteFileAtomically(File("corrupted.kbp"), corrupted));

    // The changed count makes restore refuse the file with 4. The store and the keyboard stay as
    // they were, and convert refuses it too.
    const Outcome r = Ctl({"restore", File("corrupted.kbp")});
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find(File("corrupted.kbp").string() + " is not a valid profile file."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Contents(Store()), store);
    ASSERT_EQ(Ctl({"backup", File("after.kbp")}).status, 0);
    EXPECT_EQ(Contents(File("after.kbp")), Contents(File("before.kbp")));
    EXPECT_EQ(Ctl({"convert", File("corrupted.kbp"), File("c.json")}).status, 4);
}

TEST_F(EndToEnd, AFaultMidUploadKeepsTheStoreAndApplyFinishesIt) {
    // Where the upload's first key map chunk comes, from the trace of a run
    // that sends what an assignment sends (once the store is there).
    ASSERT_EQ(Ctl({"keys"}).status, 0);
    // The traced apply finds which request is the first key-map chunk; apply sends what an
    // assignment sends.
    const size_t firstMap = RequestsUntil({"apply"}, "CMD_WRITE_KEYMAP");
    ASSERT_GT(firstMap, 0u);

    // The keyboard goes away after the first chunk of the key map.
    const Outcome r = Ctl({"assign", "A", "key:B"}, "unplug-after=" + std::to_string(firstMap));
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("Saved in the profile store but not uploaded to the keyboard"),
              std::string::npos)
        << r.err;
    // The result code is 0 here, as the keyboard went away rather than refusing.
    EXPECT_NE(r.err.find("(result 0)"), std::string::npos) << r.err;
    ImageModel stored;
    ASSERT_TRUE(LoadImageFile(Store(), stored));
    EXPECT_EQ(stored.Record(0, 0x1E), (KeyAssignment{kAssignKey, 0, 0x030, 0, 0}));

    const Outcome apply = Ctl({"apply"});
    ASSERT_EQ(apply.status, 0) << apply.err;
    ASSERT_EQ(Ctl({"backup", File("after.kbp")}).status, 0);
    ImageModel keyboard;
    ASSERT_TRUE(LoadImageFile(File("after.kbp"), keyboard));
    EXPECT_EQ(keyboard.Record(0, 0x1E), (KeyAssignment{kAssignKey, 0, 0x030, 0, 0}));
}

// A keyboard that keeps a byte of a key map wrong while it answers every
// write as done: restore reads back and says where; apply does with
// --verify only.
TEST_F(EndToEnd, RestoreAndApplyVerifyFindAKeyMapKeptWrong) {
    ASSERT_EQ(Ctl({"assign", "A", "key:B"}).status, 0);
    ASSERT_EQ(Ctl({"backup", File("backup.kbp")}).status, 0);
    Outcome r = Ctl({"restore", File("backup.kbp")});
    ASSERT_EQ(r.status, 0) << r.err;

    // corrupt-keymap=1 makes the simulated keyboard keep a byte wrong. restore reads the maps
    // back, names where they differ, and ends with 3.
    r = Ctl({"restore", File("backup.kbp")}, "corrupt-keymap=1");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("the key map of profile 1 differs first at byte 0"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("not uploaded to the keyboard"), std::string::npos) << r.err;

    // Without --verify, apply does not read back and ends with 0.
    EXPECT_EQ(Ctl({"apply"}, "corrupt-keymap=1").status, 0); // not read back
    r = Ctl({"apply", "--verify"}, "corrupt-keymap=1");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("the key map of profile 1 differs first at byte 0"), std::string::npos)
        << r.err;
    r = Ctl({"apply", "--verify"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Ctl({"backup", File("after.kbp")}).status, 0);
    EXPECT_EQ(Contents(File("after.kbp")), Contents(File("backup.kbp")));
}

TEST_F(EndToEnd, NamesThatNoLongerFitAreLeftOffWithTheSpaceTightMessage) {
    // One capacity unit, 128 bytes.
    const std::string sim = "macro-capacity=1"; // 128 bytes
    const std::string name(60, 'n');
    // The 60-character name does not fit, so the macro is written without its name and with a
    // warning, and the command succeeds.
    const Outcome r = Ctl({"macro", "add", name, "A down 10, A up 0"}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("The keyboard's memory is nearly full: the macros were written without "
                         "their names."),
              std::string::npos)
        << r.err;
    // The listing still shows the name, taken from the store.
    EXPECT_EQ(Ctl({"macro", "list"}, sim).out, name + "  (id 1, cycles 1, 2 actions)\n");
    // The keyboard's macro area holds no name.
    const sim::Memory memory = Keyboard();
    const std::string area(memory.macros.begin(), memory.macros.end());
    // Searches for the name's characters as two-byte little-endian units, with NUL as the high
    // byte.
    EXPECT_EQ(area.find("n\0n\0n\0", 0, 6), std::string::npos);

    // A macro that does not fit even without names is refused whole.
    const std::string store = Contents(Store());
    std::string many = "A down 10";
    // 41 steps, too many even without a name.
    for (int i = 0; i < 40; ++i) many += ", A up 10";
    const Outcome tooLong = Ctl({"macro", "add", "Big", many}, sim);
    EXPECT_EQ(tooLong.status, 3);
    EXPECT_NE(tooLong.err.find("The macros do not fit in the keyboard's memory"), std::string::npos)
        << tooLong.err;
    EXPECT_EQ(Contents(Store()), store);
}

TEST_F(EndToEnd, TheTraceHasOneLinePerPacketInTheStableFormat) {
    const Outcome r = Ctl({"--trace", "info"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 2u) << r.err;
    // 64 bytes in lower-case hex, optionally followed by two blanks and a summary. The last 46
    // characters of the request line are exact.
    const std::regex packet(R"([<>]( [0-9a-f]{2}){64}(  .+)?)");
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, packet)) << line;
    EXPECT_EQ(lines[0].substr(0, 2), "> ");
    EXPECT_EQ(lines[0].substr(lines[0].size() - 46),
              "  CMD_READ_INFO len=44 addr=0x0000 status=0x00");
    EXPECT_EQ(lines[1].substr(0, 2), "< ");
    EXPECT_NE(lines[1].find("  CMD_READ_INFO len=44"), std::string::npos);
}

// Each case hands a directory where a file is needed, as input, output, state file, colour file or
// store. The run must end with 4, name the path as a directory and change no file.
TEST_F(EndToEnd, AFileArgumentThatCannotBeUsedEndsWithFourNamingItAndChangesNothing) {
    ASSERT_EQ(Ctl({"assign", "A", "key:B"}).status, 0);
    ASSERT_EQ(Ctl({"backup", File("good.kbp")}).status, 0);
    ASSERT_EQ(Ctl({"convert", File("good.kbp"), File("good.json")}).status, 0);
    const std::string state = "--simulate=" + (dir / "keyboard.state").string();
    const fs::path folder = File("folder.kbp"), folderJson = File("folder.json");
    fs::create_directories(folder);
    fs::create_directories(folderJson);
    const fs::path colors = dir / "data" / "T740LMX" / "UserDengColor_0.userd";
    struct Case {
        std::vector<std::string> args;
        std::string sim;
        fs::path named;         // the file the message names
        fs::path madeDirectory; // made a directory for this case only
    };
    const std::vector<Case> cases = {
        {{"dump", folder}, "", folder, {}},
        {{"convert", folder, File("out.json")}, "", folder, {}},
        {{"convert", folderJson, File("out.kbp")}, "", folderJson, {}},
        {{"convert", File("good.kbp"), folderJson}, "", folderJson, {}},
        {{"convert", File("good.json"), folder}, "", folder, {}},
        {{state, "restore", folder}, "", folder, {}},
        {{state, "backup", folder}, "", folder, {}},
        {{state, "export", folder}, "", folder, {}},
        {{"--simulate=" + folder.string(), "info"}, "", folder, {}},
        {{"--simulate", "info"}, "state=" + folder.string(), folder, {}},
        {{state, "keycolor", "A", "00ff00"}, "", colors, colors},
        {{state, "basecolor", "00ff00"}, "", colors, colors},
        {{state, "keys"}, "", Store(), Store()},
        {{state, "assign", "B", "key:C"}, "", Store(), Store()},
    };
    for (const Case& c : cases) {
        std::string moved;
        // For the colour file and the store, the file is replaced by a directory for this case
        // only and put back afterwards.
        if (!c.madeDirectory.empty()) {
            moved = Contents(c.madeDirectory);
            fs::remove(c.madeDirectory);
            fs::create_directories(c.madeDirectory);
        }
        const auto before = Files();
        const Outcome r = Raw(c.args, c.sim);
        const std::string line = c.args[0] + " " + c.args[1];
        EXPECT_EQ(r.status, 4) << line << ": " << r.err;
        EXPECT_NE(r.err.find(c.named.string() + ": it is a directory"), std::string::npos)
            << line << ": " << r.err;
        EXPECT_EQ(Files(), before) << line;
        if (!c.madeDirectory.empty()) {
            fs::remove_all(c.madeDirectory);
            ASSERT_TRUE(WriteFileAtomically(c.madeDirectory, moved));
        }
    }
}

TEST_F(EndToEnd, BaseColorReachesTheColourPageAndAFailedOneIsSentAgain) {
    constexpr int kA = 61; // A's light
    // Whether the keyboard's page of set 0 holds what the colour set file says.
    auto pageIsTheFiles = [&] {
        const sim::Memory m = Keyboard();
        const ColorSetFile file(ColorSetFilePath(dir / "data" / "T740LMX", 0));
        for (int position : LightPositions()) {
            const uint8_t* rgb = &m.colors[0][size_t(position) * 3];
            if (MakeColor(rgb[0], rgb[1], rgb[2]) != file.KeyEntry(0, position).color) return false;
        }
        return true;
    };
    auto colorOfA = [&] {
        const sim::Memory m = Keyboard();
        return MakeColor(m.colors[0][kA * 3], m.colors[0][kA * 3 + 1], m.colors[0][kA * 3 + 2]);
    };
    // A now follows the base colour, so basecolor repaints it.
    ASSERT_EQ(Ctl({"keycolor", "A", "--base"}).status, 0);
    Outcome r = Ctl({"basecolor", "00ff00"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(pageIsTheFiles());
    EXPECT_EQ(colorOfA(), MakeColor(0, 0xFF, 0));

    // The keyboard goes away before the first chunk of the next one.
    const size_t firstChunk = RequestsUntil({"basecolor", "ff0000"}, "CMD_WRITE_KEYCOLORS");
    ASSERT_GT(firstChunk, 0u);
    ASSERT_EQ(Ctl({"basecolor", "00ff00"}).status, 0);
    // Allowing firstChunk - 1 requests makes the keyboard go away before the first colour chunk.
    // The file already has blue, so page and file differ.
    r = Ctl({"basecolor", "0000ff"}, "unplug-after=" + std::to_string(firstChunk - 1));
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("'t740ctl basecolor 0000ff' sends it again"), std::string::npos) << r.err;
    EXPECT_FALSE(pageIsTheFiles());
    // The file has the colour already; the command the message names converges.
    r = Ctl({"basecolor", "0000ff"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(pageIsTheFiles());
    EXPECT_EQ(colorOfA(), MakeColor(0, 0, 0xFF));
}

// The command a failure message names ('t740ctl ...'), as its arguments.
std::vector<std::string> NamedCommand(const std::string& message) {
    // Takes the text between "'t740ctl " and the next quote and splits it at blanks: "'t740ctl
    // basecolor 0000ff' sends it again" gives {"basecolor", "0000ff"}. at + 9 skips the quote and
    // "t740ctl ".
    const size_t at = message.find("'t740ctl ");
    if (at == std::string::npos) return {};
    const size_t end = message.find('\'', at + 1);
    std::vector<std::string> args;
    std::istringstream words(message.substr(at + 9, end - at - 9));
    for (std::string word; words >> word;) args.push_back(word);
    return args;
}

// For each case, the test finds the request of the nth key-map chunk and changes profiles 2 and 3
// so the keyboard differs. The command then fails just before that chunk. Running the command the
// message names must make all three keyboard tables equal the store's.
TEST_F(EndToEnd, TheCommandAFailureNamesMakesTheKeyboardEqualToTheStore) {
    // Profile 2 and a restore that stops after the first of three key maps.
    ASSERT_EQ(Ctl({"assign", "A", "key:B"}).status, 0);
    ASSERT_EQ(Ctl({"--profile", "2", "assign", "A", "key:C"}).status, 0);
    ASSERT_EQ(Ctl({"backup", File("three.kbp")}).status, 0);
    struct Case {
        std::vector<std::string> args;
        size_t failAtMapChunk; // the keyboard goes away before this key map chunk
    };
    const std::vector<Case> cases = {
        {{"--profile", "3", "assign", "A", "key:D"}, 1},
        {{"restore", File("three.kbp")}, 9},
    };
    for (const Case& c : cases) {
        const std::string line = c.args[0] + " " + c.args[1];
        const size_t requests = RequestsUntil(c.args, "CMD_WRITE_KEYMAP", c.failAtMapChunk);
        ASSERT_GT(requests, 0u) << line;
        // The keyboard differs from what the command writes.
        ASSERT_EQ(Ctl({"--profile", "2", "assign", "A", "key:E"}).status, 0);
        ASSERT_EQ(Ctl({"--profile", "3", "assign", "A", "key:F"}).status, 0);
        const Outcome failed = Ctl(c.args, "unplug-after=" + std::to_string(requests - 1));
        ASSERT_EQ(failed.status, 3) << line << ": " << failed.err;
        const std::vector<std::string> remedy = NamedCommand(failed.err);
        ASSERT_FALSE(remedy.empty()) << line << ": " << failed.err;
        const Outcome fixed = Ctl(remedy);
        ASSERT_EQ(fixed.status, 0) << line << ": " << fixed.err;

        ASSERT_EQ(Ctl({"backup", File("keyboard.kbp")}).status, 0);
        ASSERT_EQ(Ctl({"export", File("store.kbp")}).status, 0);
        ImageModel keyboard, store;
        ASSERT_TRUE(LoadImageFile(File("keyboard.kbp"), keyboard));
        ASSERT_TRUE(LoadImageFile(File("store.kbp"), store));
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(keyboard.image.tables[size_t(p)], store.image.tables[size_t(p)])
                << line << ", profile " << p;
    }
}

// Two threads each start 50 processes, one assigning keys and one adding macros. Every change must
// land in both the store and the keyboard, with none lost to the other program.
TEST_F(EndToEnd, TwoProgramsChangingTheStoreAtOnceKeepEveryChange) {
    ASSERT_EQ(Ctl({"keys"}).status, 0); // the store, read from the keyboard once
    std::vector<std::string> keys;
    for (char c = 'A'; c <= 'Z'; ++c) keys.push_back(std::string(1, c));
    for (int f = 1; f <= 12; ++f) keys.push_back("F" + std::to_string(f));
    for (char c = '0'; c <= '9'; ++c) keys.push_back(std::string(1, c));
    keys.insert(keys.end(), {"Tab", "Esc"});
    ASSERT_EQ(keys.size(), 50u);
    std::vector<std::string> failures;
    std::mutex mutex;
    // Both threads record failures, so the list is guarded by the mutex.
    auto note = [&](const Outcome& r, const std::string& what) {
        std::lock_guard lock(mutex);
        if (r.status != 0) failures.push_back(what + ": " + r.err);
    };
    std::thread assigning([&] {
        for (const std::string& key : keys) note(Ctl({"assign", key, "key:Home"}), "assign " + key);
    });
    std::thread adding([&] {
        for (int i = 0; i < 50; ++i)
            note(Ctl({"macro", "add", "M" + std::to_string(i), "A down 1, A up 0"}),
                 "macro add " + std::to_string(i));
    });
    assigning.join();
    adding.join();
    EXPECT_TRUE(failures.empty()) << failures.front();

    // Every change is in the store and on the keyboard.
    ImageModel store, keyboard;
    ASSERT_TRUE(LoadImageFile(Store(), store));
    ASSERT_EQ(Ctl({"backup", File("keyboard.kbp")}).status, 0);
    ASSERT_TRUE(LoadImageFile(File("keyboard.kbp"), keyboard));
    EXPECT_EQ(store.macros.size(), 50u);
    EXPECT_EQ(keyboard.macros.size(), 50u);
    const Json listed = Json::parse(Ctl({"--json", "keys"}).out);
    EXPECT_EQ(listed["keys"].size(), 50u);
    EXPECT_EQ(keyboard.image.tables[0], store.image.tables[0]);
}

TEST_F(EndToEnd, TheControlSocketGoesWithTheRunAndAStaleOneIsTakenOver) {
    const fs::path socket = dir / "run" / "sim.sock";
    const std::string sim = "socket=" + socket.string();
    Outcome r = Ctl({"info"}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    // symlink_status also reports a path that exists but cannot be followed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));

    // One left by a run that was killed: bound, never removed, no one listening.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and at most size - 1 bytes are copied, so the path stays
    // NUL-terminated.
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
    ASSERT_TRUE(fs::is_socket(socket));
    r = Ctl({"info"}, sim);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(fs::symlink_status(socket)));
}

// JSON input is checked and refused with 4, naming the file and the reason. A profile file with
// the same content is restored, with a warning naming the record.
TEST_F(EndToEnd, ContentTheKeyboardCannotHoldIsRefusedInJsonAndNamedInProfileFiles) {
    ASSERT_EQ(Ctl({"assign", "A", "key:B"}).status, 0);
    ASSERT_EQ(Ctl({"backup", File("b.kbp")}).status, 0);
    ASSERT_EQ(Ctl({"convert", File("b.kbp"), File("b.json")}).status, 0);
    const Json good = Json::parse(Contents(File("b.json")));
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"kind", [](Json& j) { j["tables"][0]["records"][0]["kind"] = 999; },
         "kind 999 is none of the kinds 0-8"},
        {"media",
         [](Json& j) {
             j["tables"][0]["records"][0]["kind"] = 7;
             j["tables"][0]["records"][0]["value"] = 18;
         },
         "media function 18 does not exist (0-17)"},
        {"state",
         [](Json& j) {
             j["macros"] =
                 Json::parse(R"([{"id":1,"name":"M","actions":[{"code":30,"state":7}]}])");
         },
         "\"state\" must be down or up"},
        {"delay",
         [](Json& j) {
             j["macros"] = Json::parse(
                 R"([{"id":1,"name":"M","actions":[{"code":30,"state":"down","delay":40001}]}])");
         },
         "\"delay\" must be a whole number from 0 to 40000"},
    };
    const std::string store = Contents(Store());
    for (const Case& c : cases) {
        Json bad = good;
        c.edit(bad);
        ASSERT_TRUE(WriteFileAtomically(File("bad.json"), bad.dump()));
        const Outcome r = Ctl({"convert", File("bad.json"), File("bad.kbp")});
        EXPECT_EQ(r.status, 4) << c.name;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find("t740ctl: " + File("bad.json").string()), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(File("bad.kbp"))) << c.name;
    }

    // A profile file with such a record is what validation accepts: it is
    // restored as it is, and named.
    std::string odd = Contents(File("b.kbp"));
    // Writes kind 253 at the offset of profile index 1's record for A. The warning calls it
    // profile 2, counting from 1.
    odd[RecordOffset(1, 0x1E)] = char(253);
    ASSERT_TRUE(WriteFileAtomically(File("odd.kbp"), odd));
    const Outcome r = Ctl({"restore", File("odd.kbp")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Warning: profile 2, A: kind 253 is none of the kinds 0-8"),
              std::string::npos)
        << r.err;
    ImageModel stored;
    ASSERT_TRUE(LoadImageFile(Store(), stored));
    EXPECT_EQ(stored.Record(1, 0x1E).kind, 253);
}

TEST_F(EndToEnd, ANewcomersFirstCommandsAreAnswered) {
    // An unknown command gets a suggestion and the list of commands.
    Outcome r = Raw({"infoo"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("There is no command 'infoo'; did you mean 'info'?"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("The commands are info, profile, keys, assign"), std::string::npos)
        << r.err;
    r = Raw({"help"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Subcommands:"), std::string::npos) << r.out;
    r = Raw({"help", "assign"});
    EXPECT_NE(r.out.find("ACTION"), std::string::npos) << r.out;
    r = Raw({"--version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_match(r.out, std::regex("t740ctl [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << r.out;

    // Key names: blanks and case do not matter where one key is meant, and a
    // near miss is answered with the names meant.
    r = Ctl({"assign", "capslock", "key:esc"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Ctl({"keys"}).out.find("Caps Lock"), std::string::npos);
    r = Ctl({"assign", "CapsLok", "key:Esc"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Unknown key 'CapsLok'; did you mean 'Caps Lock'"), std::string::npos)
        << r.err;
}

TEST_F(EndToEnd, KeysLinesUpByColumnsAndSaysWhenNothingIsReassigned) {
    Outcome r = Ctl({"keys"});
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("No key of profile 1 has another function"), std::string::npos) << r.err;
    ASSERT_EQ(Ctl({"assign", "Up", "key:W"}).status, 0);
    ASSERT_EQ(Ctl({"assign", "Right Shift", "key:B"}).status, 0);
    r = Ctl({"keys"});
    // Every action starts in the same column, whatever bytes the name takes.
    std::vector<size_t> columns;
    for (const std::string& line : Lines(r.out)) {
        const size_t at = line.find("key:");
        ASSERT_NE(at, std::string::npos) << line;
        // Counts characters rather than bytes: each byte that is not a UTF-8 continuation byte
        // (10xxxxxx) starts one character.
        columns.push_back(size_t(std::count_if(line.begin(), line.begin() + long(at), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        })));
    }
    ASSERT_EQ(columns.size(), 2u) << r.out;
    EXPECT_EQ(columns[0], columns[1]) << r.out;
}

TEST_F(EndToEnd, CompletionScriptsAreGeneratedAndBashLoadsTheirs) {
    // The completion scripts are under share, next to the directory holding the program.
    const fs::path bin = fs::path(T740CTL).parent_path();
    const fs::path share = bin.parent_path() / "share";
    for (const char* file : {"bash-completion/completions/t740ctl", "zsh/site-functions/_t740ctl",
                             "fish/vendor_completions.d/t740ctl.fish"})
        EXPECT_NE(Contents(share / file).find("t740ctl --complete"), std::string::npos) << file;
    // What bash offers after "t740ctl in" and "t740ctl lighting b".
    const std::string script = (share / "bash-completion/completions/t740ctl").string();
    auto offered = [&](const std::string& words, int current) {
        // Sources the bash script, sets COMP_WORDS and COMP_CWORD as bash would, calls _t740ctl
        // and prints COMPREPLY one entry per line. The program's directory comes first in PATH
        // because the script calls t740ctl --complete.
        const Outcome r = Raw_({"/bin/bash", "-c",
                                "source '" + script +
                                    "' && complete -p t740ctl >/dev/null && "
                                    "COMP_WORDS=(" +
                                    words + ") && COMP_CWORD=" + std::to_string(current) +
                                    " && _t740ctl && printf '%s\\n' \"${COMPREPLY[@]}\""},
                               "PATH=" + bin.string() + ":/usr/bin:/bin");
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    EXPECT_EQ(offered("t740ctl in", 1), "info\n");
    EXPECT_EQ(offered("t740ctl lighting b", 2), "brightness\n");
    EXPECT_EQ(offered("t740ctl --layer ''", 2), "A\nB\n");
    EXPECT_NE(offered("t740ctl assign Caps", 2).find("CapsLock\n"), std::string::npos);
}

// When keyboard and store agree, backup and export give the same bytes, whatever the file name, as
// long as it is not .json.
TEST_F(EndToEnd, ABackupOfAnUnchangedKeyboardIsTheExport) {
    ASSERT_EQ(Ctl({"macro", "add", "Fire", "Space down 50, Space up 0", "--cycles", "3"}).status,
              0);
    ASSERT_EQ(Ctl({"assign", "F", "macro:Fire"}).status, 0); // the cycle count rides along
    ASSERT_EQ(Ctl({"--profile", "3", "assign", "A", "key:B"}).status, 0);
    ASSERT_EQ(Ctl({"backup", File("backup.kbp")}).status, 0);
    ASSERT_EQ(Ctl({"export", File("export.kbp")}).status, 0);
    EXPECT_EQ(Contents(File("backup.kbp")), Contents(File("export.kbp")));
    ASSERT_EQ(Ctl({"backup", File("backup")}).status, 0); // any name but .json: a profile file
    EXPECT_EQ(Contents(File("backup")), Contents(File("export.kbp")));

    // Where the keyboard differs, the backup says what the keyboard holds.
    ASSERT_EQ(Ctl({"--profile", "3", "assign", "A", "key:C"},
                  "unplug-after=" +
                      std::to_string(RequestsUntil({"--profile", "3", "assign", "A", "key:D"},
                                                   "CMD_WRITE_KEYMAP") -
                                     1))
                  .status,
              3);
    ASSERT_EQ(Ctl({"backup", File("differs.kbp")}).status, 0);
    ImageModel keyboard;
    ASSERT_TRUE(LoadImageFile(File("differs.kbp"), keyboard));
    EXPECT_EQ(keyboard.Record(2, 0x1E).value, 0x20u) << "D, which the keyboard holds";
    // The macro's cycle count in profile 0 is kept in the backup's extra field.
    EXPECT_EQ(keyboard.Record(0, 0x21).extra, 3) << "profile 0 agrees: its cycle count is kept";
}

// A JSON backup holds three profiles' lighting and three colour sets besides the profile.
// Restoring it brings back the keys, lighting, colour file and the keyboard's colour page, and
// leaves no temporary file behind.
TEST_F(EndToEnd, AJsonBackupHoldsTheLightingAndRestoresIt) {
    ASSERT_EQ(Ctl({"assign", "A", "key:B"}).status, 0);
    ASSERT_EQ(Ctl({"lighting", "mode", "5"}).status, 0);
    ASSERT_EQ(Ctl({"--profile", "2", "lighting", "brightness", "2"}).status, 0);
    ASSERT_EQ(Ctl({"keycolor", "A", "123456"}).status, 0);
    const fs::path colors = dir / "data" / "T740LMX" / "UserDengColor_0.userd";
    const std::string colorFile = Contents(colors);
    Outcome r = Ctl({"backup", File("all.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json backup = Json::parse(Contents(File("all.json")));
    EXPECT_EQ(backup["lighting"].size(), 3u);
    EXPECT_EQ(backup["colorSets"].size(), 3u);
    // The profile part is a profile's JSON: convert takes it.
    ASSERT_EQ(Ctl({"convert", File("all.json"), File("all.kbp")}).status, 0);
    ASSERT_EQ(Ctl({"backup", File("all-too.kbp")}).status, 0);
    EXPECT_EQ(Contents(File("all.kbp")), Contents(File("all-too.kbp")));

    ASSERT_EQ(Ctl({"--yes", "default", "--lighting"}).status, 0);
    ASSERT_EQ(Ctl({"--profile", "2", "lighting", "brightness", "4"}).status, 0);
    ASSERT_EQ(Ctl({"keycolor", "A", "ffffff"}).status, 0);
    r = Ctl({"restore", File("all.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Ctl({"keys"}).out, "A             key:B\n");
    EXPECT_EQ(Json::parse(Ctl({"--json", "lighting", "show"}).out)["mode"], 5);
    EXPECT_EQ(Json::parse(Ctl({"--json", "--profile", "2", "lighting", "show"}).out)["brightness"],
              2);
    EXPECT_EQ(Contents(colors), colorFile);
    const sim::Memory m = Keyboard();
    EXPECT_EQ(MakeColor(m.colors[0][61 * 3], m.colors[0][61 * 3 + 1], m.colors[0][61 * 3 + 2]),
              MakeColor(0x12, 0x34, 0x56));
    EXPECT_FALSE(fs::exists(dir / "data" / "T740LMX" / ".restore.kbp"));
}

TEST_F(EndToEnd, KeyColorsShowWhatTheKeyboardsPageHolds) {
    ASSERT_EQ(Ctl({"keycolor", "A", "ffffff"}).status, 0);
    // The keyboard's page, not the colour set file, is what is shown.
    sim::Memory m = Keyboard();
    m.colors[0][61 * 3] = 0x12, m.colors[0][61 * 3 + 1] = 0x34, m.colors[0][61 * 3 + 2] = 0x56;
    std::string error;
    ASSERT_TRUE(sim::SaveState((dir / "keyboard.state").string(), m, &error)) << error;
    const Outcome r = Ctl({"--json", "keycolors"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json shown = Json::parse(r.out);
    EXPECT_EQ(shown["colorSet"], 0);
    std::map<std::string, std::pair<int, std::string>> keys;
    for (const Json& k : shown["keys"]) keys[k["key"]] = {k["position"], k["color"]};
    EXPECT_EQ(keys["A"], std::make_pair(61, std::string("123456")));
    EXPECT_EQ(keys.size(), LightPositions().size()); // G1-G5 and Fn too
    EXPECT_EQ(keys["Fn"].first, 105);
}

// With stdout on /dev/full, dump fails with 4 and says the disk is full. convert writes nothing to
// stdout, so it still ends with 0.
TEST_F(EndToEnd, OutputThatCannotBeWrittenIsAFailure) {
    ASSERT_EQ(Ctl({"backup", File("b.kbp")}).status, 0);
    const Outcome full = Raw({"dump", File("b.kbp")}, "", "/dev/full");
    EXPECT_EQ(full.status, 4);
    EXPECT_NE(full.err.find("Cannot write the output: the disk is full."), std::string::npos)
        << full.err;
    // A command with nothing to say does not mind.
    EXPECT_EQ(Raw({"convert", File("b.kbp"), File("b.json")}, "", "/dev/full").status, 0);
}

} // namespace
