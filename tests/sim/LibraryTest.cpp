// libportmux-sim.so as the programs bind it: by its file name, through the
// binding, the exchange and the command set of the core.
#include "SimHarness.h"
#include "core/device/Commands.h"
#include "core/device/DeviceLink.h"
#include "core/device/Packet.h"
#include "core/device/Result.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace t740;
using namespace std::chrono_literals;
using simtest::Control;
namespace fs = std::filesystem;

namespace {

using KeyMapBytes = std::array<uint8_t, kKeyMapSize>;

// Byte i is seed + 7i mod 256, so seed 3 gives 3, 10, 17 and so on. Distinct seeds make a read of
// the wrong profile visible.
KeyMapBytes Pattern(uint8_t seed) {
    KeyMapBytes map{};
    for (size_t i = 0; i < map.size(); ++i) map[i] = uint8_t(seed + i * 7);
    return map;
}

// The folder of this test's executable, where the build puts the tools.
fs::path BinFolder() {
    // /proc/self/exe is a Linux link to the running executable, and its parent is the folder.
    return fs::read_symlink("/proc/self/exe").parent_path();
}

struct Outcome {
    int status;
    std::string output;
};
// Stderr is folded into the pipe and read in 4096-byte chunks until end of stream. The status is
// the exit code, or -1 when popen fails or the child did not exit normally.
Outcome Shell(const std::string& command) {
    Outcome r{-1, {}};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) r.output.append(buffer, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Each test binds the library by file name through a fresh DeviceLink, then finds the control API
// in that same loaded copy. Control::Find returns null members unless a DeviceLink has already
// loaded the library.
class SimLibrary : public ::testing::Test {
protected:
    // T740LMX_SIM for the run; tests that shape the keyboard override it.
    virtual std::string Settings() { return "socket=off"; }

    void SetUp() override {
        // The pid in the name keeps concurrent runs of this binary from sharing state or socket
        // files.
        folder = fs::temp_directory_path() / ("t740-sim-" + std::to_string(getpid()));
        fs::create_directories(folder);
        setenv("T740LMX_SIM", Settings().c_str(), 1);
        // Cleared so that no state file named in the caller's environment is used.
        unsetenv("T740LMX_SIM_STATE");
        link = std::make_unique<DeviceLink>();
        // The sink is set before Bind so that events raised during binding reach it.
        link->SetEventSink(&sink);
        // Short reply waits keep the fault cases quick; the rules are the same.
        link->SetTiming(ExchangeTiming{100ms, 10ms, 101ms});
        bound = link->Bind(kSimulatorLibrary);
        ASSERT_TRUE(bound.ok) << bound.reason;
        control = Control::Find();
        ASSERT_TRUE(control.apply && control.logEntry && control.end) << "control API missing";
    }
    void TearDown() override {
        // The link is released before Renew ends the keyboard, so nothing still holds the old
        // session.
        link.reset();
        control.Renew(); // back to a new keyboard for the next test in this process
        fs::remove_all(folder);
    }

    fs::path folder;
    simtest::Sink sink;
    std::unique_ptr<DeviceLink> link;
    BindResult bound;
    Control control{};
};

TEST_F(SimLibrary, IsTheRealLibraryAndCountsOneKeyboard) {
    // The path comes from dlinfo on the loaded library. Info bytes 8 and 9 read low byte first.
    EXPECT_THAT(control.file, ::testing::EndsWith("/t740lmx/libportmux-sim.so"));
    EXPECT_TRUE(fs::exists(control.file));
    EXPECT_EQ(bound.deviceCount, 1);
    std::array<uint8_t, kInfoBlockSize> info{};
    ASSERT_EQ(ReadInfoBlock(*link, info), kResultOk);
    EXPECT_EQ(info[8] | info[9] << 8, 0x0105);
    EXPECT_EQ(info[11], 64);
}

TEST_F(SimLibrary, WritesAndReadsBackKeyMapsAndTheMacroArea) {
    KeyMapBytes defaults{};
    ASSERT_EQ(ReadDefaultKeyMap(*link, defaults), kResultOk);
    EXPECT_EQ(std::vector<uint8_t>(defaults.begin(), defaults.end()),
              control.Memory(T740SIM_REGION_DEFAULT_KEYMAP));

    const KeyMapBytes map = Pattern(3);
    ASSERT_EQ(SendBegin(*link), kResultOk);
    ASSERT_EQ(WriteKeyMap(*link, map, 2), kResultOk);
    ASSERT_EQ(SendEnd(*link), kResultOk);
    KeyMapBytes back{};
    ASSERT_EQ(ReadKeyMap(*link, back, 2), kResultOk);
    EXPECT_EQ(back, map);
    ASSERT_EQ(ReadKeyMap(*link, back, 0), kResultOk);
    EXPECT_EQ(back, defaults) << "other profiles keep theirs";

    // What the keyboard received is what the program meant to send.
    const auto received = control.Log(T740SIM_LOG_RECEIVED);
    // Byte 3 of each logged packet is compared with the command code.
    std::vector<T740SimLogEntry> writes;
    for (const auto& e : received)
        if (e.data[3] == CMD_WRITE_KEYMAP) writes.push_back(e);
    // 420 bytes go as seven 56-byte chunks and one of 28 (7*56 = 392, 392 + 28 = 420). Chunk k is
    // addressed at profile 2's page, 1024, plus 56k, with its data at byte 8.
    ASSERT_EQ(writes.size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        const size_t length = k < 7 ? 56 : 28;
        EXPECT_EQ(PacketAddress(writes[k].data), 2 * 512 + 56 * k);
        EXPECT_TRUE(std::equal(map.begin() + long(56 * k), map.begin() + long(56 * k + length),
                               writes[k].data + 8));
    }

    // Pattern i*13+1 over the full 8192-byte capacity. A 8193-byte area is one byte too many and
    // is refused busy.
    std::vector<uint8_t> area(8192);
    for (size_t i = 0; i < area.size(); ++i) area[i] = uint8_t(i * 13 + 1);
    ASSERT_EQ(WriteMacroArea(*link, area), kResultOk);
    std::vector<uint8_t> areaBack(area.size());
    ASSERT_EQ(ReadMacroArea(*link, areaBack), kResultOk);
    EXPECT_EQ(areaBack, area);
    EXPECT_EQ(control.Memory(T740SIM_REGION_MACROS), area);
    std::vector<uint8_t> tooLong(8193);
    EXPECT_EQ(WriteMacroArea(*link, tooLong), kResultBusy) << "past the capacity";
}

// Both events must arrive as two codes, in this order, each on a thread other than the test's own.
TEST_F(SimLibrary, NotifiesOnAThreadOfItsOwn) {
    ASSERT_TRUE(control.pressLayerKey());
    ASSERT_TRUE(control.changeLighting());
    ASSERT_TRUE(sink.WaitFor([&] { return sink.codes.size() == 2; }));
    EXPECT_EQ(sink.codes, (std::vector<uint16_t>{767, 1025}));
    for (auto id : sink.threads) EXPECT_NE(id, std::this_thread::get_id());
    // The lighting changed on the keyboard before it said so.
    std::array<uint8_t, 56> block{};
    ASSERT_EQ(ReadParams(*link, block, 42, 0), kResultOk);
    EXPECT_EQ(block[0], 2);

    // control.layerStatus is expected to report 1 and to hold 0x03 as the second byte the link
    // wrote.
    const uint8_t status[2] = {0x05, 0x03};
    link->WriteStatus(status, 2);
    uint8_t last[2] = {};
    EXPECT_EQ(control.layerStatus(last, sizeof last), 1u);
    EXPECT_EQ(last[1], 0x03);
}

// Each fault gives the code the exchange's rules promise, after the number
// of attempts they allow.
struct FaultCase {
    const char* name;
    const char* settings;
    int result;      // of ReadInfoBlock
    size_t received; // requests that reached the keyboard
};

// Reuses SimLibrary's setup, so each case runs against a freshly bound keyboard.
class Faults : public SimLibrary, public ::testing::WithParamInterface<FaultCase> {};

// apply injects the fault into the running keyboard, and clearLog ensures only this exchange's
// requests are counted. The final read shows the fault was consumed.
TEST_P(Faults, GiveTheDocumentedCodes) {
    const FaultCase& c = GetParam();
    ASSERT_TRUE(control.apply(c.settings)) << control.lastError();
    control.clearLog();
    std::array<uint8_t, kInfoBlockSize> info{};
    EXPECT_EQ(ReadInfoBlock(*link, info), c.result);
    EXPECT_EQ(control.Log(T740SIM_LOG_RECEIVED).size(), c.received);
    // The fault is used up: the next exchange goes through.
    EXPECT_EQ(ReadInfoBlock(*link, info), kResultOk);
}

// The counts show at most three attempts. drop=1 succeeds on the second request, while drop=3
// exhausts all three and gives kResultNoReply. A refused write reaches the keyboard zero times.
INSTANTIATE_TEST_SUITE_P(
    Sim, Faults,
    ::testing::Values(FaultCase{"DropOne", "drop=1", kResultOk, 2},
                      FaultCase{"DropThree", "drop=3", kResultNoReply, 3},
                      FaultCase{"WrongCommandTwice", "wrong-command=2", kResultOk, 3},
                      FaultCase{"WrongCommandThrice", "wrong-command=3", kResultNoReply, 3},
                      FaultCase{"BusyTwice", "busy=2", kResultOk, 3},
                      FaultCase{"BusyThrice", "busy=3", kResultBusy, 3},
                      FaultCase{"BusyFEThrice", "busy-fe=3", kResultBusyFE, 3},
                      FaultCase{"Refused", "refuse=1", kResultWriteRefused, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The environment shapes the keyboard at init: firmware 0x0103, 16 units of macro space and one
// busy reply.
class ShapedByTheEnvironment : public SimLibrary {
    std::string Settings() override {
        return "socket=off,firmware=0x0103,macro-capacity=16,busy=1";
    }
};

TEST_F(ShapedByTheEnvironment, AtInit) {
    std::array<uint8_t, kInfoBlockSize> info{};
    ASSERT_EQ(ReadInfoBlock(*link, info), kResultOk) << "one busy reply is retried";
    EXPECT_EQ(info[8] | info[9] << 8, 0x0103);
    EXPECT_EQ(info[11], 16);
    // 16 units of 128 bytes make 2048. The two received requests are the busy one and its retry.
    EXPECT_EQ(control.Memory(T740SIM_REGION_MACROS).size(), 2048u);
    EXPECT_EQ(control.Log(T740SIM_LOG_RECEIVED).size(), 2u);
}

// With unplug-after=20 the log stops at 20 requests, the begin included. The sink then sees count
// 0, and after plug it sees count 1. A complete transfer afterwards must read back byte for byte.
TEST_F(SimLibrary, SurvivesAnUnplugInTheMiddleOfAMacroTransfer) {
    std::vector<uint8_t> area(8192, 0x33);
    ASSERT_TRUE(control.apply("unplug-after=20"));
    ASSERT_EQ(SendBegin(*link), kResultOk);
    EXPECT_EQ(WriteMacroArea(*link, area), kResultNoDevice);
    EXPECT_EQ(control.Log(T740SIM_LOG_RECEIVED).size(), 20u) << "the transfer stopped there";
    ASSERT_TRUE(sink.WaitFor([&] { return !sink.counts.empty(); }));
    EXPECT_EQ(sink.counts.back(), 0);
    EXPECT_EQ(link->DeviceCount(), 0);

    ASSERT_TRUE(control.plug());
    ASSERT_TRUE(sink.WaitFor([&] { return sink.counts.back() == 1; }));
    for (size_t i = 0; i < area.size(); ++i) area[i] = uint8_t(i);
    ASSERT_EQ(SendBegin(*link), kResultOk);
    ASSERT_EQ(WriteMacroArea(*link, area), kResultOk);
    ASSERT_EQ(SendEnd(*link), kResultOk);
    std::vector<uint8_t> back(area.size());
    ASSERT_EQ(ReadMacroArea(*link, back), kResultOk);
    EXPECT_EQ(back, area);
}

// SendBootPacket returns 1 and the device disappears. plug is refused with an error mentioning
// boot, while reset(0) brings back a keyboard that answers.
TEST_F(SimLibrary, LeavesApplicationModeOnTheBootPacketUntilReset) {
    EXPECT_EQ(SendBootPacket(*link), 1);
    ASSERT_TRUE(sink.WaitFor([&] { return !sink.counts.empty(); }));
    EXPECT_EQ(sink.counts.back(), 0);
    EXPECT_EQ(link->DeviceCount(), 0);
    EXPECT_EQ(control.inBootMode(), 1);
    EXPECT_EQ(control.plug(), 0) << "a plug does not leave the boot loader";
    EXPECT_THAT(control.lastError(), ::testing::HasSubstr("boot"));
    ASSERT_EQ(control.reset(0), 1);
    ASSERT_TRUE(sink.WaitFor([&] { return sink.counts.back() == 1; }));
    std::array<uint8_t, kInfoBlockSize> info{};
    EXPECT_EQ(ReadInfoBlock(*link, info), kResultOk);
}

// With timing=1000, each answer is logged exactly 1000 µs after its request. Each later request
// comes at least 1000 µs after the previous answer.
TEST_F(SimLibrary, SpacesReportsByTheTimingModel) {
    ASSERT_TRUE(control.apply("timing=1000"));
    control.clearLog();
    ASSERT_EQ(WriteKeyMap(*link, Pattern(9), 0), kResultOk);
    const auto received = control.Log(T740SIM_LOG_RECEIVED);
    const auto answered = control.Log(T740SIM_LOG_ANSWERED);
    ASSERT_EQ(received.size(), 8u);
    ASSERT_EQ(answered.size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(answered[k].time_us - received[k].time_us, 1000u) << k;
        if (k == 0) continue;
        EXPECT_GE(received[k].time_us - answered[k - 1].time_us, 1000u) << k;
    }
}

// The state file lives in the per-test folder, which TearDown removes.
class Persistent : public SimLibrary {
protected:
    std::string Settings() override { return "socket=off,state=" + State(); }
    std::string State() { return (folder / "keyboard.state").string(); }
};

// The file exists only once SendEnd closes the session. A separate sim_state_probe process given
// the same file is expected to print profile 1's map as lowercase hex, two digits per byte,
// followed by a newline.
TEST_F(Persistent, KeepsItsMemoryAcrossRuns) {
    const KeyMapBytes map = Pattern(5);
    ASSERT_EQ(SendBegin(*link), kResultOk);
    ASSERT_EQ(WriteKeyMap(*link, map, 1), kResultOk);
    ASSERT_EQ(SendEnd(*link), kResultOk);
    EXPECT_TRUE(fs::exists(State())) << "written when the session ends";

    // Another process binds the keyboard with the same file.
    const Outcome probe = Shell("T740LMX_SIM=socket=off T740LMX_SIM_STATE='" + State() + "' '" +
                                (BinFolder() / "sim_state_probe").string() + "'");
    ASSERT_EQ(probe.status, 0) << probe.output;
    std::string expected;
    // Two hex digits plus snprintf's terminating null.
    char hex[3];
    for (uint8_t b : map) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        expected += hex;
    }
    EXPECT_EQ(probe.output, expected + "\n");
}

// The link is released and the keyboard ended before the file is overwritten, so the rebind reads
// the garbage. The rebind must name the file on stderr and leave its content untouched after a
// full session.
TEST_F(Persistent, LeavesADamagedStateFileAlone) {
    link.reset();
    control.end();
    const std::string garbage = "not a keyboard";
    std::ofstream(State()) << garbage;
    ::testing::internal::CaptureStderr();
    link = std::make_unique<DeviceLink>();
    ASSERT_TRUE(link->Bind(kSimulatorLibrary).ok);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, ::testing::HasSubstr(State()));
    ASSERT_EQ(SendBegin(*link), kResultOk);
    ASSERT_EQ(WriteKeyMap(*link, Pattern(1), 0), kResultOk);
    ASSERT_EQ(SendEnd(*link), kResultOk);
    std::string after;
    std::getline(std::ifstream(State()), after);
    EXPECT_EQ(after, garbage);
}

// The socket lives in the per-test folder. Tool quotes both paths before running t740-sim.
class ControlledBySocket : public SimLibrary {
protected:
    std::string Settings() override { return "socket=" + Socket(); }
    std::string Socket() { return (folder / "sim.sock").string(); }
    Outcome Tool(const std::string& args) {
        return Shell("'" + (BinFolder() / "t740-sim").string() + "' --socket '" + Socket() + "' " +
                     args);
    }
};

// Exit status 0 means done, 1 means an unknown command, and 2 means nothing listens on the socket.
TEST_F(ControlledBySocket, TheToolDrivesTheRunningKeyboard) {
    EXPECT_EQ(Tool("unplug").status, 0);
    ASSERT_TRUE(sink.WaitFor([&] { return !sink.counts.empty() && sink.counts.back() == 0; }));
    EXPECT_EQ(Tool("plug").status, 0);
    ASSERT_TRUE(sink.WaitFor([&] { return sink.counts.back() == 1; }));
    EXPECT_EQ(Tool("layer").status, 0);
    EXPECT_EQ(Tool("notify 6161").status, 0);
    ASSERT_TRUE(sink.WaitFor([&] { return sink.codes.size() == 2; }));
    EXPECT_EQ(sink.codes, (std::vector<uint16_t>{767, 6161}));

    EXPECT_EQ(Tool("set busy=3").status, 0);
    std::array<uint8_t, kInfoBlockSize> info{};
    EXPECT_EQ(ReadInfoBlock(*link, info), kResultBusy);
    const Outcome status = Tool("status");
    EXPECT_EQ(status.status, 0);
    EXPECT_THAT(status.output, ::testing::HasSubstr("plugged in"));
    EXPECT_THAT(status.output, ::testing::HasSubstr("firmware: 0x0105"));

    const Outcome dump = Tool("dump");
    EXPECT_THAT(dump.output, ::testing::HasSubstr("[keymap 2]"));
    EXPECT_THAT(dump.output, ::testing::HasSubstr("[macros] 8192 bytes"));
    const Outcome log = Tool("log");
    EXPECT_THAT(log.output, ::testing::HasSubstr("received  CMD_READ_INFO len=44"));

    const Outcome wrong = Tool("frobnicate");
    EXPECT_EQ(wrong.status, 1);
    EXPECT_THAT(wrong.output, ::testing::HasSubstr("not a command"));
    const Outcome nobody = Shell("'" + (BinFolder() / "t740-sim").string() + "' --socket '" +
                                 (folder / "none.sock").string() + "' status");
    EXPECT_EQ(nobody.status, 2);
    EXPECT_THAT(nobody.output, ::testing::HasSubstr("no simulated keyboard answers"));
}

// An unknown long or short option and an empty command line both exit with 1.
TEST_F(ControlledBySocket, TheToolNamesAnOptionItDoesNotKnow) {
    for (const char* option : {"--bogus", "-V"}) {
        const Outcome r = Tool(std::string(option) + " status");
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_THAT(r.output, ::testing::HasSubstr(std::string("no option '") + option + "'"));
    }
    const Outcome none = Tool("");
    EXPECT_EQ(none.status, 1);
    EXPECT_THAT(none.output, ::testing::HasSubstr("command is required"));
}

} // namespace
