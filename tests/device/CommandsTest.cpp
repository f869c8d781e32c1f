#include "core/device/Commands.h"

#include "FakePortmux.h"
#include "core/device/DeviceLink.h"
#include "core/device/Result.h"

#include <gtest/gtest.h>
#include <numeric>

using namespace t740;

namespace {

// fake is declared before link, so link is destroyed first: members are destroyed in reverse
// order.
class Commands : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(link.Attach(fake.Api()).ok); }
    fake::FakePortmux fake;
    DeviceLink link;
};

// A keyboard whose memory byte at address a is (a * 7 + command) & 0xFF.
Packet PatternReply(const Packet& r) {
    // The byte at address a is (a * 7 + command byte r[3]) & 0xFF. For example, address 1024 with
    // command 7 gives 7175 & 0xFF = 7. The reply's status is 0.
    std::vector<uint8_t> data(56);
    for (size_t i = 0; i < 56; ++i) data[i] = uint8_t((PacketAddress(r.data()) + i) * 7 + r[3]);
    return fake::ReplyWith(r, 0, data);
}

// A key map is 7 full 56-byte chunks plus a 28-byte one (392 + 28 bytes). Profile p starts at
// address p * 512, and every chunk carries a checksum matching its bytes.
TEST(KeyMapWrite, SendsEightChunksWithStaleTail) {
    std::array<uint8_t, kKeyMapSize> map;
    for (size_t i = 0; i < map.size(); ++i) map[i] = uint8_t(i * 3 + 1);
    for (int p = 0; p < 3; ++p) {
        fake::FakePortmux local; // fresh record per profile; one fake at a time
        DeviceLink l;
        ASSERT_TRUE(l.Attach(local.Api()).ok);
        ASSERT_EQ(WriteKeyMap(l, map, p), kResultOk);
        const auto writes = local.Writes();
        ASSERT_EQ(writes.size(), 8u);
        for (size_t c = 0; c < 8; ++c) {
            const uint8_t* w = writes[c].packet.data();
            const size_t offset = c * 56;
            const size_t length = c < 7 ? 56 : 28;
            EXPECT_EQ(w[0], 4);
            EXPECT_EQ(PacketCommand(w), CMD_WRITE_KEYMAP);
            EXPECT_EQ(PacketLength(w), length);
            EXPECT_EQ(PacketAddress(w), p * 512 + offset);
            EXPECT_EQ(PacketStatus(w), 0);
            EXPECT_EQ(StoredChecksum(w), PacketChecksum(w));
            EXPECT_TRUE(std::equal(map.begin() + offset, map.begin() + offset + length, w + 8));
        }
        // The last chunk still carries the previous chunk's bytes past its 28.
        const uint8_t* last = writes[7].packet.data();
        // Chunk 6 carried map bytes 336 to 391, so payload bytes 28 to 55 of the last chunk are
        // still map bytes 364 to 391.
        EXPECT_TRUE(std::equal(map.begin() + 336 + 28, map.begin() + 392, last + 8 + 28));
    }
}

// Profile 2 reads from address 1024 with command byte 7, and the default map reads from address 0
// with command byte 15. That is why the two expected formulas differ. Sixteen writes means eight
// chunks per read.
TEST_F(Commands, KeyMapAndDefaultMapReadsAssembleTheChunks) {
    fake.SetResponder(PatternReply);
    std::array<uint8_t, kKeyMapSize> map{};
    ASSERT_EQ(ReadKeyMap(link, map, 2), kResultOk);
    for (size_t i = 0; i < map.size(); ++i) ASSERT_EQ(map[i], uint8_t((1024 + i) * 7 + 7)) << i;
    ASSERT_EQ(ReadDefaultKeyMap(link, map), kResultOk);
    for (size_t i = 0; i < map.size(); ++i) ASSERT_EQ(map[i], uint8_t(i * 7 + 15)) << i;
    const auto writes = fake.Writes();
    ASSERT_EQ(writes.size(), 16u);
    EXPECT_EQ(PacketAddress(writes[15].packet.data()), 392);
    EXPECT_EQ(PacketLength(writes[15].packet.data()), 28);
    // Reads carry no payload.
    for (const auto& w : writes)
        EXPECT_TRUE(
            std::all_of(w.packet.begin() + 8, w.packet.end(), [](uint8_t b) { return b == 0; }));
}

// Profiles are 0 to 2. Profile 3 is rejected before anything is written.
TEST_F(Commands, ProfileAboveTwoSendsNothing) {
    std::array<uint8_t, kKeyMapSize> map{};
    EXPECT_EQ(WriteKeyMap(link, map, 3), kResultBadProfile);
    EXPECT_EQ(ReadKeyMap(link, map, 3), kResultBadProfile);
    EXPECT_TRUE(fake.Writes().empty());
}

// Size of the macro area and the payload length expected for each chunk, in order.
struct MacroCase {
    size_t bytes;
    std::vector<uint8_t> lengths;
};

class MacroTransfer : public Commands, public ::testing::WithParamInterface<MacroCase> {};

// All write chunks come before all read chunks. Each chunk sits at address i * 56, so the
// read-back pattern runs on without a gap: byte i is i * 7 + CMD_READ_MACROS. 113 bytes give 56,
// 56 and 1, and an empty area sends nothing.
TEST_P(MacroTransfer, ChunksTheArea) {
    const MacroCase& c = GetParam();
    std::vector<uint8_t> area(c.bytes);
    std::iota(area.begin(), area.end(), uint8_t(0));
    ASSERT_EQ(WriteMacroArea(link, area), kResultOk);
    fake.SetResponder(PatternReply);
    std::vector<uint8_t> back(c.bytes);
    ASSERT_EQ(ReadMacroArea(link, back), kResultOk);
    const auto writes = fake.Writes();
    ASSERT_EQ(writes.size(), c.lengths.size() * 2);
    for (size_t i = 0; i < c.lengths.size(); ++i) {
        const uint8_t* w = writes[i].packet.data();
        EXPECT_EQ(PacketCommand(w), CMD_WRITE_MACROS);
        EXPECT_EQ(PacketLength(w), c.lengths[i]);
        EXPECT_EQ(PacketAddress(w), i * 56);
        const uint8_t* r = writes[c.lengths.size() + i].packet.data();
        EXPECT_EQ(PacketCommand(r), CMD_READ_MACROS);
        EXPECT_EQ(PacketLength(r), c.lengths[i]);
    }
    for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i], uint8_t(i * 7 + CMD_READ_MACROS));
}

INSTANTIATE_TEST_SUITE_P(Sizes, MacroTransfer,
                         ::testing::Values(MacroCase{0, {}}, MacroCase{112, {56, 56}},
                                           MacroCase{113, {56, 56, 1}}));

// 200 bytes would take four chunks. The second is refused, so only two are written and the refusal
// is returned.
TEST_F(Commands, TransferStopsAtTheFirstFailedChunk) {
    fake.Script({fake::Respond(), fake::Refuse()});
    std::vector<uint8_t> area(200, 1);
    EXPECT_EQ(WriteMacroArea(link, area), kResultWriteRefused);
    EXPECT_EQ(fake.Writes().size(), 2u);
}

// The whole 64-byte request is compared. Only bytes 0 to 3 are non-zero, with bytes 1 and 2
// holding 1 low byte first.
TEST_F(Commands, BeginRequestChecksumIsOne) {
    ASSERT_EQ(SendBegin(link), kResultOk);
    const Packet w = fake.Writes().at(0).packet;
    Packet expected{};
    expected[0] = 4;
    expected[1] = 0x01;
    expected[2] = 0x00;
    expected[3] = 0x01;
    EXPECT_EQ(w, expected);
}

// Bytes 1 and 2 stay zero, and only one write is made, with no reply read back.
TEST_F(Commands, BootPacketHasNoChecksumAndAwaitsNoReply) {
    EXPECT_EQ(SendBootPacket(link), kResultOk);
    Packet expected{};
    expected[0] = 4;
    expected[3] = 0xEE;
    expected[4] = 0xEE;
    ASSERT_EQ(fake.Writes().size(), 1u);
    EXPECT_EQ(fake.Writes()[0].packet, expected);
    EXPECT_EQ(fake.DeviceCountCalls(), 1); // only binding asked
}

// A write the fake refuses gives kResultWriteRefused. A link that was never bound gives
// kResultNoDevice without any fake involved.
TEST_F(Commands, ABootWriteNotTakenIsRefusedAndNoLinkIsNoKeyboard) {
    fake.Script({fake::Refuse()});
    EXPECT_EQ(SendBootPacket(link), kResultWriteRefused);
    DeviceLink unbound;
    EXPECT_EQ(SendBootPacket(unbound), kResultNoDevice);
}

// The request asks for 2 bytes at address 46, but all 56 reply bytes are copied. For example,
// out[0] is (46 * 7 + CMD_READ_PARAM) & 0xFF.
TEST_F(Commands, ReadParamsCopiesAllFiftySixBytes) {
    fake.SetResponder(PatternReply);
    std::array<uint8_t, 56> out{};
    ASSERT_EQ(ReadParams(link, out, 2, 42 + 4), kResultOk);
    const Packet packet = fake.Writes().at(0).packet;
    const uint8_t* w = packet.data();
    EXPECT_EQ(PacketLength(w), 2);
    EXPECT_EQ(PacketAddress(w), 46);
    for (size_t i = 0; i < 56; ++i) EXPECT_EQ(out[i], uint8_t((46 + i) * 7 + CMD_READ_PARAM));
}

// The key colour address is profile * 512 + key * 3: 2 * 512 + 61 * 3 = 1207, with 3 payload
// bytes. The info block is 44 bytes, and byte 10 of it lands at packet byte 18.
TEST_F(Commands, SingleCommandsCarryTheirFields) {
    std::array<uint8_t, kInfoBlockSize> info{};
    info[10] = 2;
    const uint8_t colour[3] = {0xFF, 0x00, 0x80};
    const uint8_t param[2] = {9, 8};
    ASSERT_EQ(WriteInfoBlock(link, info), kResultOk);
    ASSERT_EQ(WriteParams(link, param, 85), kResultOk);
    ASSERT_EQ(WriteKeyColors(link, colour, 61, 2), kResultOk);
    ASSERT_EQ(ReadInfoBlock(link, info), kResultOk);
    const auto w = fake.Writes();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(PacketLength(w[0].packet.data()), 44);
    EXPECT_EQ(w[0].packet[8 + 10], 2);
    EXPECT_EQ(PacketLength(w[1].packet.data()), 2);
    EXPECT_EQ(PacketAddress(w[1].packet.data()), 85);
    EXPECT_EQ(PacketCommand(w[2].packet.data()), CMD_WRITE_KEYCOLORS);
    EXPECT_EQ(PacketLength(w[2].packet.data()), 3);
    EXPECT_EQ(PacketAddress(w[2].packet.data()), 2 * 512 + 61 * 3);
    EXPECT_EQ(w[2].packet[8], 0xFF);
    EXPECT_EQ(w[2].packet[10], 0x80);
    EXPECT_EQ(PacketLength(w[3].packet.data()), 44);
    for (const auto& r : w)
        EXPECT_EQ(StoredChecksum(r.packet.data()), PacketChecksum(r.packet.data()));
}

// A reply with status 0xFF gives kResultBusy, and its 0x33 payload never reaches info, which stays
// all zeros.
TEST_F(Commands, BusyReadCopiesNothing) {
    fake.SetResponder(
        [](const Packet& r) { return fake::ReplyWith(r, 0xFF, std::vector<uint8_t>(56, 0x33)); });
    std::array<uint8_t, kInfoBlockSize> info{};
    EXPECT_EQ(ReadInfoBlock(link, info), kResultBusy);
    for (uint8_t b : info) EXPECT_EQ(b, 0);
}

} // namespace
