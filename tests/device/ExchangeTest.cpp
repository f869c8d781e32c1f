/*
 * Tests DeviceLink::ExchangePacket against FakePortmux, which replays a script of steps or a
 * responder. An exchange makes at most three attempts. It retries after a reply with the wrong
 * command, a busy status or a time-out, hands back the last busy reply as success, and stops at
 * once on a refused write. Requests are padded or cut to 64 bytes, replies are cut to the caller's
 * capacity, late replies are dropped, concurrent exchanges get their own replies, and an observer
 * sees each CTRL packet in both directions.
 */
#include "FakePortmux.h"
#include "core/device/Commands.h"
#include "core/device/DeviceLink.h"
#include "core/device/Result.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace t740;
using namespace std::chrono_literals;
using fake::Step;

namespace {

class Exchange : public ::testing::Test {
protected:
    // Short timings keep the time-out cases quick. ExchangeTiming below keeps the link's own
    // timing.
    void SetUp() override {
        ASSERT_TRUE(link.Attach(fake.Api()).ok);
        link.SetTiming(ExchangeTiming{100ms, 10ms, 101ms});
    }
    // Sends a full 64-byte request into a 64-byte reply. received is set only after the call, and
    // only if asked for.
    int Run(const Packet& request, Packet& reply, uint32_t* received = nullptr) {
        uint32_t r = 0;
        const int result = link.ExchangePacket(request.data(), 64, reply.data(), 64, &r);
        if (received) *received = r;
        return result;
    }
    fake::FakePortmux fake;
    DeviceLink link;
};

// A reply echoing a request's header, with the given command and status byte.
Packet WithCommand(uint8_t command, uint8_t status = 0) {
    Packet p = fake::ReplyWith(MakeRequest(command, 0, 0), status);
    return p;
}

struct RuleCase {
    const char* name;
    std::vector<Step> script;
    int result;     // of ExchangePacket
    size_t writes;  // attempts made
    uint8_t status; // status byte of the reply handed back (when result is 1)
};

class ExchangeRules : public Exchange, public ::testing::WithParamInterface<RuleCase> {};

// received starts at 99, so the checks show it is set to 64 on success and reset to 0 on failure.
TEST_P(ExchangeRules, FollowTheRetryRules) {
    const RuleCase& c = GetParam();
    fake.Script(c.script);
    Packet reply{};
    uint32_t received = 99;
    EXPECT_EQ(Run(MakeRequest(CMD_READ_INFO, 44, 0), reply, &received), c.result);
    EXPECT_EQ(fake.Writes().size(), c.writes);
    if (c.result == kResultOk) {
        EXPECT_EQ(received, 64u);
        EXPECT_EQ(reply[packet::kCommand], CMD_READ_INFO);
        EXPECT_EQ(reply[packet::kStatus], c.status);
    } else {
        EXPECT_EQ(received, 0u);
    }
}

// An answer for CMD_READ_PARAM, while every case asks for CMD_READ_INFO.
const Step kWrongCommand = fake::Answer(WithCommand(CMD_READ_PARAM));
const Step kBusyFF = fake::Answer(WithCommand(CMD_READ_INFO, 0xFF));
const Step kBusyFE = fake::Answer(WithCommand(CMD_READ_INFO, 0xFE));
const Step kGood = fake::Answer(WithCommand(CMD_READ_INFO, 0x00));
const Step kDrop = fake::Drop();
const Step kRefuse = fake::Refuse();

// Three busy replies still succeed, handing back the third reply with its 0xFF or 0xFE status. A
// refusal stops at the attempt it hits, as in RefusedOnSecondAttempt with 2 writes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExchangeRules,
    ::testing::Values(
        RuleCase{"GoodReply", {kGood}, kResultOk, 1, 0},
        RuleCase{"ThreeWrongCommands",
                 {kWrongCommand, kWrongCommand, kWrongCommand},
                 kResultNoReply,
                 3,
                 0},
        RuleCase{"WrongThenGood", {kWrongCommand, kGood}, kResultOk, 2, 0},
        RuleCase{"TwoBusyThenGood", {kBusyFF, kBusyFF, kGood}, kResultOk, 3, 0},
        RuleCase{"ThreeBusyHandsOverTheBusyReply", {kBusyFF, kBusyFF, kBusyFF}, kResultOk, 3, 0xFF},
        RuleCase{"ThreeBusyFE", {kBusyFE, kBusyFE, kBusyFE}, kResultOk, 3, 0xFE},
        RuleCase{"RefusedOnSecondAttempt", {kBusyFF, kRefuse}, kResultWriteRefused, 2, 0},
        RuleCase{"RefusedAtOnce", {kRefuse}, kResultWriteRefused, 1, 0},
        RuleCase{"ThreeTimeOuts", {kDrop, kDrop, kDrop}, kResultNoReply, 3, 0},
        RuleCase{"TimeOutThenGood", {kDrop, kGood}, kResultOk, 2, 0}),
    [](const auto& info) { return info.param.name; });

// Above ExchangePacket, a busy status in the reply becomes a result code: 0xFF gives kResultBusy
// and 0xFE gives kResultBusyFE.
TEST_F(Exchange, BusyStatusBecomesItsCodeInACommand) {
    fake.SetResponder([](const Packet& r) { return fake::ReplyWith(r, 0xFF); });
    EXPECT_EQ(SendBegin(link), kResultBusy);
    fake.SetResponder([](const Packet& r) { return fake::ReplyWith(r, 0xFE); });
    EXPECT_EQ(SendBegin(link), kResultBusyFE);
}

// With no keyboard counted, the exchange returns kResultNoDevice before writing.
TEST_F(Exchange, NoKeyboardGivesZeroWithoutWriting) {
    fake.SetDeviceCount(0);
    Packet reply{};
    EXPECT_EQ(Run(MakeRequest(CMD_BEGIN, 0, 0), reply), kResultNoDevice);
    EXPECT_TRUE(fake.Writes().empty());
}

// An 8-byte request is sent as 64 bytes with zeros after byte 7, and the checksum is taken over
// all 64.
TEST_F(Exchange, ShortRequestIsZeroPaddedAndTheChecksumCoversThePadding) {
    const uint8_t request[8] = {4, 0x11, 0x22, CMD_BEGIN, 0, 0, 0, 0};
    Packet reply{};
    ASSERT_EQ(link.ExchangePacket(request, sizeof request, reply.data(), 64, nullptr), kResultOk);
    ASSERT_EQ(fake.Writes().size(), 1u);
    const auto w = fake.Writes().at(0);
    Packet expected{};
    std::copy(std::begin(request), std::end(request), expected.begin());
    EXPECT_EQ(w.packet, expected);
    EXPECT_EQ(w.checksum, RequestChecksumOf(kSelectorCtrl, nullptr, 0, expected.data(), 64));
    // The padding changes the sum: zero bytes have a non-zero table entry.
    EXPECT_NE(w.checksum, RequestChecksumOf(kSelectorCtrl, nullptr, 0, request, 8));
}

// Only the first 64 of the 80 bytes are sent, so byte 70 (0xAB) never reaches the fake.
TEST_F(Exchange, LongRequestIsCutToSixtyFourBytes) {
    uint8_t request[80] = {4, 0, 0, CMD_BEGIN};
    request[70] = 0xAB;
    Packet reply{};
    ASSERT_EQ(link.ExchangePacket(request, sizeof request, reply.data(), 64, nullptr), kResultOk);
    EXPECT_TRUE(std::equal(request, request + 64, fake.Writes()[0].packet.begin()));
}

// With room for 8 bytes, received is 8 and reply[8] keeps its 0xEE.
TEST_F(Exchange, ReplyIsCutToTheCallersCapacity) {
    uint8_t reply[16];
    std::fill(std::begin(reply), std::end(reply), 0xEE);
    uint32_t received = 0;
    const Packet request = MakeRequest(CMD_BEGIN, 0, 0);
    ASSERT_EQ(link.ExchangePacket(request.data(), 64, reply, 8, &received), kResultOk);
    EXPECT_EQ(received, 8u);
    EXPECT_EQ(reply[8], 0xEE);
}

// The late reply must neither reach the first buffer (still all 0x5A) nor answer the next
// exchange, whose byte 8 is 0 from the fresh answer, not 0x77.
TEST_F(Exchange, LateReplyAfterTimeOutIsDropped) {
    fake.Script({kDrop, kDrop, kDrop});
    Packet first;
    first.fill(0x5A);
    EXPECT_EQ(Run(MakeRequest(CMD_READ_INFO, 44, 0), first), kResultNoReply);
    // The keyboard answers at last, while nobody waits.
    Packet stale = WithCommand(CMD_READ_INFO);
    stale[8] = 0x77;
    fake.DeliverCtrl(stale);
    fake.WaitIdle();
    for (uint8_t b : first) EXPECT_EQ(b, 0x5A);
    Packet second{};
    EXPECT_EQ(Run(MakeRequest(CMD_READ_INFO, 44, 0), second), kResultOk);
    EXPECT_EQ(second[8], 0x00);
}

// With the link's own timing, three dropped attempts take at least 3020 ms.
TEST(ExchangeTiming, ThreeTimeOutsTakeThreeSeconds) {
    fake::FakePortmux fake;
    DeviceLink link;
    ASSERT_TRUE(link.Attach(fake.Api()).ok);
    fake.Script({fake::Drop(), fake::Drop(), fake::Drop()});
    Packet reply{};
    const Packet request = MakeRequest(CMD_BEGIN, 0, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(link.ExchangePacket(request.data(), 64, reply.data(), 64, nullptr), kResultNoReply);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 3000ms + 20ms);
}

// The address holds the thread's marker in its high byte and the loop count in its low byte. In
// the echoed header, byte 5 is the low byte and byte 6 the high one. 400 writes means no retries.
TEST_F(Exchange, ExchangesFromTwoThreadsGetTheirOwnReplies) {
    // The fake echoes the header; each thread's address carries its marker.
    std::atomic<int> mismatches{0};
    auto worker = [&](uint8_t marker) {
        for (int i = 0; i < 200; ++i) {
            Packet request = MakeRequest(CMD_READ_PARAM, 2, uint16_t(marker << 8 | i));
            Packet reply{};
            if (Run(request, reply) != kResultOk || reply[5] != uint8_t(i) || reply[6] != marker)
                ++mismatches;
        }
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(fake.Writes().size(), 400u);
}

// Keeps only CTRL packets, as a direction and command byte pair. The lock is needed because
// replies are reported from the library's thread.
struct Trace : PacketObserver {
    std::mutex m;
    std::vector<std::pair<Direction, uint8_t>> seen; // direction, command byte
    void OnPacket(uint32_t tag, Direction d, std::chrono::steady_clock::time_point,
                  const uint8_t* b, size_t n) override {
        std::lock_guard l(m);
        if (tag == kTagCtrl && n >= 4) seen.emplace_back(d, b[3]);
    }
};

// One wrong reply and one good one give two writes and two replies, in order. WaitIdle comes
// before the observer is detached, and it is detached before trace goes out of scope.
TEST_F(Exchange, ObserverSeesEveryWriteAndReply) {
    Trace trace;
    link.SetObserver(&trace);
    fake.Script({kWrongCommand, kGood});
    Packet reply{};
    ASSERT_EQ(Run(MakeRequest(CMD_READ_INFO, 44, 0), reply), kResultOk);
    fake.WaitIdle();
    link.SetObserver(nullptr);
    using D = PacketObserver::Direction;
    std::vector<std::pair<D, uint8_t>> expected = {{D::ToDevice, CMD_READ_INFO},
                                                   {D::FromDevice, CMD_READ_PARAM},
                                                   {D::ToDevice, CMD_READ_INFO},
                                                   {D::FromDevice, CMD_READ_INFO}};
    EXPECT_EQ(trace.seen, expected);
}

} // namespace
