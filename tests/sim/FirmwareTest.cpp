// The firmware's answers: every command checked as the keyboard checks it.
#include "sim/Firmware.h"

#include "core/device/Packet.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace t740;
using namespace t740::sim;

namespace {

// The payload defaults to empty, so reads and bare commands need only the command, length and
// address.
Packet Request(uint8_t command, uint8_t length, uint16_t address,
               std::vector<uint8_t> payload = {}) {
    return MakeRequest(command, length, address, payload);
}

// Info bytes 8 and 9 hold the firmware version low byte first (0x05 then 0x01 for 0x0105). Byte 10
// is the current profile and byte 11 the macro capacity. Bytes 12 to 43 are the 32 mode slots,
// zero-padded after the listed modes.
TEST(FactoryMemory, IsANewKeyboard) {
    const Memory m = FactoryMemory();
    EXPECT_EQ(FirmwareVersion(m), 0x0105);
    EXPECT_EQ(m.info[8], 0x05);
    EXPECT_EQ(m.info[9], 0x01);
    EXPECT_EQ(m.info[10], 0) << "current profile";
    EXPECT_EQ(m.info[11], 64) << "macro capacity in units of 128 bytes";
    std::vector<uint8_t> modes(m.info.begin() + 12, m.info.end());
    std::vector<uint8_t> expected = {1,  2,  3,  4,  5,  6,  7,  8,  9, 10,
                                     11, 12, 13, 14, 15, 16, 17, 18, 20};
    expected.resize(32, 0);
    EXPECT_EQ(modes, expected);
    // 64 units of 128 bytes give 8192 bytes, matching info byte 11.
    EXPECT_EQ(m.macros.size(), 8192u);
    EXPECT_EQ(std::vector<uint8_t>(m.macros.begin(), m.macros.begin() + 16),
              (std::vector<uint8_t>{0xAA, 0x55, 0x10, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
        << "an empty macro list";
    // Param blocks are 42 bytes apart, so profile p's block starts at p*42. Each of the three
    // profiles starts with the same eight block bytes and the default key map.
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(m.keyMaps[size_t(p)], DefaultKeyMap()) << p;
        const uint8_t* block = &m.params[size_t(p) * 42];
        EXPECT_EQ(std::vector<uint8_t>(block, block + 8),
                  (std::vector<uint8_t>{1, 5, 3, 0, 255, 255, 255, 255}))
            << p;
    }
}

// Requests the firmware must answer with 0xFF and no change.
struct Bad {
    // Used by the instantiation's name generator as the test's name.
    const char* name;
    Packet request;
};

// Takes the packet by value and breaks exactly one byte of an otherwise valid request. The cases
// use index 0 (report id) and index 1 (checksum).
Packet Corrupted(Packet p, size_t index, uint8_t value) {
    p[index] = value;
    return p;
}

class BadRequests : public ::testing::TestWithParam<Bad> {};

// Even a refused request gets a well-formed reply: busy status, the report id, the echoed command
// and a valid checksum. Memory is compared whole against a copy taken before the call.
TEST_P(BadRequests, AreAnsweredBusyAndChangeNothing) {
    Memory m = FactoryMemory();
    const Memory before = m;
    const Packet& request = GetParam().request;
    const Answer a = HandleRequest(m, request);
    ASSERT_TRUE(a.replied);
    EXPECT_EQ(a.reply[packet::kStatus], kStatusBusy);
    EXPECT_EQ(a.reply[packet::kReport], kReportId);
    EXPECT_EQ(a.reply[packet::kCommand], request[packet::kCommand]) << "the command is echoed";
    EXPECT_EQ(StoredChecksum(a.reply.data()), PacketChecksum(a.reply.data()));
    EXPECT_FALSE(a.changed);
    EXPECT_FALSE(a.commit);
    EXPECT_TRUE(m == before);
}

// 56 bytes, the largest param length the cases accept (57 is refused).
const std::vector<uint8_t> kBytes(56, 0x5A);

// Worked bounds: KeyMapChunkPast420 runs from 392 to 448, past the 420-byte map.
// KeyMapProfileThree addresses page 3, after profiles 0 to 2. ColorPast512 starts at 510 of page 3
// and ends at 513. MacrosPastCapacity runs from 8190 to 8194, past 8192. ParamPastTheEnd ends at
// 260.
INSTANTIATE_TEST_SUITE_P(
    Firmware, BadRequests,
    ::testing::Values(Bad{"WrongReportId", Corrupted(Request(CMD_WRITE_PARAM, 2, 0, {9, 9}), 0, 3)},
                      Bad{"WrongChecksum",
                          Corrupted(Request(CMD_WRITE_PARAM, 2, 0, {9, 9}), 1, 0x77)},
                      Bad{"UnknownCommand", Request(0x20, 0, 0)},
                      Bad{"BeginWithLength", Request(CMD_BEGIN, 1, 0)},
                      Bad{"EndWithAddress", Request(CMD_END, 0, 4)},
                      Bad{"InfoShortLength", Request(CMD_READ_INFO, 43, 0)},
                      Bad{"InfoProfileThree",
                          Request(CMD_WRITE_INFO, 44, 0, {0, 0, 0, 0, 0, 0, 0, 0, 5, 1, 3, 64})},
                      Bad{"ParamLengthZero", Request(CMD_WRITE_PARAM, 0, 0, kBytes)},
                      Bad{"ParamLengthOver56", Request(CMD_READ_PARAM, 57, 0)},
                      Bad{"ParamPastTheEnd", Request(CMD_WRITE_PARAM, 10, 250, kBytes)},
                      Bad{"KeyMapChunkPast420", Request(CMD_WRITE_KEYMAP, 56, 392, kBytes)},
                      Bad{"KeyMapProfileThree", Request(CMD_WRITE_KEYMAP, 56, 3 * 512, kBytes)},
                      Bad{"KeyMapGapAfter420", Request(CMD_WRITE_KEYMAP, 1, 500, kBytes)},
                      Bad{"MacrosPastCapacity", Request(CMD_WRITE_MACROS, 4, 8190, kBytes)},
                      Bad{"DefaultKeyMapPast420", Request(CMD_READ_DEFAULT_KEYMAP, 56, 400)},
                      Bad{"ColorPageFour", Request(CMD_WRITE_KEYCOLORS, 3, 4 * 512, kBytes)},
                      Bad{"ColorPast512", Request(CMD_WRITE_KEYCOLORS, 3, 3 * 512 + 510, kBytes)}),
    [](const auto& info) { return std::string(info.param.name); });

// run applies every request to the same memory, so later steps see earlier writes. It checks
// status 0 and a valid checksum on each reply.
TEST(GoodRequests, ReadAndWriteTheirRegions) {
    Memory m = FactoryMemory();
    auto run = [&](const Packet& p) {
        const Answer a = HandleRequest(m, p);
        EXPECT_EQ(a.reply[packet::kStatus], 0) << DescribePacket(p.data(), 64);
        EXPECT_EQ(StoredChecksum(a.reply.data()), PacketChecksum(a.reply.data()));
        return a;
    };
    // Reply data starts at byte 8, so the 44 info bytes occupy reply bytes 8 to 51.
    const Answer info = run(Request(CMD_READ_INFO, 44, 0));
    EXPECT_EQ(std::vector<uint8_t>(info.reply.begin() + 8, info.reply.begin() + 52),
              std::vector<uint8_t>(m.info.begin(), m.info.end()));

    // Only the current profile byte is taken from a written info block.
    std::vector<uint8_t> block(m.info.begin(), m.info.end());
    // Every byte is flipped so that any byte the firmware copied besides byte 10 would show in the
    // comparison. Byte 10 gets 2, a valid profile.
    for (uint8_t& b : block) b ^= 0xFF;
    block[10] = 2;
    const Memory before = m;
    EXPECT_TRUE(run(Request(CMD_WRITE_INFO, 44, 0, block)).commit);
    Memory expected = before;
    expected.info[10] = 2;
    EXPECT_TRUE(m == expected);

    // Address 46 lies in the second block (42 to 83), so the read from 84 still shows the third
    // block's factory mode 1.
    EXPECT_TRUE(run(Request(CMD_WRITE_PARAM, 1, 46, {1})).changed);
    EXPECT_EQ(m.params[46], 1);
    const Answer block2 = run(Request(CMD_READ_PARAM, 56, 84));
    EXPECT_EQ(block2.reply[8], 1) << "the third block's mode";

    // Profile 2's page starts at 1024, and 392 + 28 = 420 covers the map's last 28 bytes. Profile
    // 1's map must stay default.
    run(Request(CMD_WRITE_KEYMAP, 28, 2 * 512 + 392, kBytes));
    EXPECT_EQ(std::vector<uint8_t>(m.keyMaps[2].begin() + 392, m.keyMaps[2].end()),
              std::vector<uint8_t>(28, 0x5A));
    EXPECT_EQ(m.keyMaps[1], DefaultKeyMap());
    const Answer back = run(Request(CMD_READ_KEYMAP, 28, 2 * 512 + 392));
    EXPECT_EQ(back.reply[8 + 27], 0x5A);
    // The 28 bytes sit at reply 8 to 35, so reply byte 36 is past the request and must be zero.
    EXPECT_EQ(back.reply[8 + 28], 0) << "nothing past the length asked";

    // Bytes 8136 to 8191: a write ending exactly at capacity is accepted.
    run(Request(CMD_WRITE_MACROS, 56, 8192 - 56, kBytes));
    EXPECT_EQ(m.macros.back(), 0x5A);
    // Offset 417 of page 3, so the third byte lands at 419.
    run(Request(CMD_WRITE_KEYCOLORS, 3, 3 * 512 + 417, {1, 2, 3}));
    EXPECT_EQ(m.colors[3][419], 3);
    // The last of a page's eight 54-byte chunks reaches past the 140
    // positions, to byte 432: the page is 512 bytes and keeps all of it.
    run(Request(CMD_WRITE_KEYCOLORS, 54, 2 * 512 + 378, std::vector<uint8_t>(54, 7)));
    EXPECT_EQ(m.colors[2][378], 7);
    EXPECT_EQ(m.colors[2][431], 7);
    // Reading 56 bytes from 400 spans 400 to 455. Offset 431 (reply index 31) was written by the
    // 54-byte chunk and offset 432 (index 32) was not.
    const Answer tail = run(Request(CMD_READ_KEYCOLORS, 56, 2 * 512 + 400));
    EXPECT_EQ(tail.reply[8 + 31], 7);
    EXPECT_EQ(tail.reply[8 + 32], 0);
    // Default map bytes 56 to 111 come back in reply bytes 8 to 63.
    const Answer defaults = run(Request(CMD_READ_DEFAULT_KEYMAP, 56, 56));
    EXPECT_TRUE(std::equal(DefaultKeyMap().begin() + 56, DefaultKeyMap().begin() + 112,
                           defaults.reply.begin() + 8));

    // Commands 11 to 14 and CMD_BEGIN are answered with status 0 but neither change memory nor ask
    // for a commit. CMD_END alone commits.
    for (uint8_t command : {11, 12, 13, 14, int(CMD_BEGIN)}) {
        const Memory same = m;
        const Answer a = run(Request(command, 0, 0));
        EXPECT_FALSE(a.changed || a.commit) << int(command);
        EXPECT_TRUE(m == same);
    }
    EXPECT_TRUE(run(Request(CMD_END, 0, 0)).commit);
}

// Byte 0 is 4 and bytes 3 and 4 are 0xEE, with no checksum computed. The firmware still acts on it
// and sends no reply.
TEST(BootPacket, LeavesApplicationModeWithoutAReply) {
    Memory m = FactoryMemory();
    Packet boot{};
    boot[0] = 4;
    boot[3] = 0xEE;
    boot[4] = 0xEE; // and no checksum
    const Answer a = HandleRequest(m, boot);
    EXPECT_TRUE(a.boot);
    EXPECT_FALSE(a.replied);
}

// Starting from 18 the step skips 19, which is absent from the factory list, and 20 wraps to the
// first mode. CurrentBlock follows info byte 10, so profile 1 points at params[42].
TEST(NextMode, StepsThroughTheSupportedModes) {
    Memory m = FactoryMemory();
    CurrentBlock(m)[0] = 18;
    EXPECT_EQ(NextMode(m), 20) << "19 is not offered";
    CurrentBlock(m)[0] = 20;
    EXPECT_EQ(NextMode(m), 1) << "and after the last comes the first";
    m.info[10] = 1;
    EXPECT_EQ(CurrentBlock(m), &m.params[42]);
}

} // namespace
