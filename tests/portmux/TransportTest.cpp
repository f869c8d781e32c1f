// libportmux's own logic over the scripted HID layer: the count cache,
// readers and their threads, re-plug, checksum refusal, the event records.
#include "portmux/Transport.h"

#include "FakeHidLayer.h"
#include "core/device/PortmuxAbi.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace t740;
using namespace t740::portmux;
using namespace std::chrono_literals;
using fake::Bytes;

namespace {

// The fake's node paths for the keyboard's two nodes.
const std::string kCtrlPath = "/dev/hidraw0";
const std::string kOtherPath = "/dev/hidraw1";

// What one callback saw, read from the records by their byte offsets.
struct Seen {
    uint32_t kind;
    uint32_t tag;
    uint32_t count;
    Bytes data;
    // Filled only when the record has an info pointer and that pointer is not null.
    Bytes report; // the two bytes the report pointer at offset 28 points to
    // Lets tests check which thread each callback ran on.
    std::thread::id thread;
};

// The callback has no context argument, so what it sees goes to one place.
struct Recorder {
    std::mutex m;
    std::condition_variable changed;
    std::vector<Seen> seen;

    static int Callback(RequestEvent* event);
    bool WaitFor(const std::function<bool(const std::vector<Seen>&)>& done,
                 std::chrono::milliseconds limit = 3s) {
        std::unique_lock lock(m);
        // Returns false if done is still false after limit.
        return changed.wait_for(lock, limit, [&] { return done(seen); });
    }
    std::vector<Seen> Of(uint32_t kind, uint32_t tag) {
        std::lock_guard lock(m);
        std::vector<Seen> out;
        for (const Seen& s : seen)
            if (s.kind == kind && s.tag == tag) out.push_back(s);
        return out;
    }
};
// Global because the callback has no context argument; SetUp clears it before each test.
Recorder g_recorder;

// Copying with memcpy reads a field at any offset without assuming alignment.
template <typename T> T At(const void* base, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, sizeof value);
    return value;
}

// Decodes the event by the layout the tests assume. The kind is at offset 0 and the record pointer
// at 8. In the record, the tag is at 0, the count at 4, the data pointer at 8 and the info pointer
// at 16. Data is copied only when its pointer is non-null.
int Recorder::Callback(RequestEvent* event) {
    Seen s{};
    s.kind = At<uint32_t>(event, 0);
    const auto* record = At<const uint8_t*>(event, 8);
    s.tag = At<uint32_t>(record, 0);
    s.count = At<uint32_t>(record, 4);
    if (const auto* data = At<const uint8_t*>(record, 8)) s.data.assign(data, data + s.count);
    if (const auto* info = At<const uint8_t*>(record, 16)) {
        const auto* report = At<const uint8_t*>(info, 28);
        if (report) s.report.assign(report, report + 2);
    }
    s.thread = std::this_thread::get_id();
    {
        // The entry is pushed under the lock and notify_all comes after it, so WaitFor's predicate
        // sees the new entry.
        std::lock_guard lock(g_recorder.m);
        g_recorder.seen.push_back(std::move(s));
    }
    g_recorder.changed.notify_all();
    return 1;
}

int CountOf(uint32_t kind, uint32_t tag, const std::vector<Seen>& seen) {
    int n = 0;
    for (const Seen& s : seen) n += s.kind == kind && s.tag == tag;
    return n;
}

// Polls every 5 ms, and returns false only when done is still false after limit has passed.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 3s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

Bytes Packet64(uint8_t command) {
    Bytes p(64, 0);
    // Byte 0 is 4, the report id fake::Ctrl gives the CTRL collection; the argument goes to index
    // 3.
    p[0] = 4;
    p[3] = command;
    return p;
}

class TransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        {
            std::lock_guard lock(g_recorder.m);
            g_recorder.seen.clear();
        }
        TransportOptions options;
        // Short times keep tests fast, and later tests build on them. IdleReadersDoNotSpin counts
        // on the 20 ms read wait, and NamesTheUdevRuleOnceWhenTheNodeStaysClosed on the 300 ms
        // window.
        options.readTimeoutMs = 20;
        options.permissionWindow = 300ms;
        options.permissionPause = 20ms;
        options.readFailurePause = 200ms;
        transport = std::make_unique<Transport>(hid->Layer(), options);
    }
    // Destroying the transport here ends its reader threads inside the test, before the next SetUp
    // clears the shared recorder.
    void TearDown() override { transport.reset(); }

    // The keyboard as two nodes: CTRL alone, and CONS, LED and STAT together.
    void AttachKeyboard() {
        hid->Attach(
            {{kCtrlPath, {fake::Ctrl()}}, {kOtherPath, {fake::Cons(), fake::Led(), fake::Stat()}}});
    }
    void EchoOnCtrl() {
        hid->SetResponder(kCtrlPath, [](const Bytes& written) { return written; });
    }

    int Count(const DeviceSelector& s = kSelectorCtrl) {
        // The checksum is computed over the same arguments, so the request is accepted.
        return transport->GetDeviceCount(&s, nullptr, 0, RequestChecksumOf(s, nullptr, 0), nullptr);
    }
    uint32_t Read(const DeviceSelector& s, uint32_t tag) {
        uint32_t unit = 0;
        // Registers a reader that reports to Recorder::Callback, expects it to be accepted, and
        // returns its unit id.
        EXPECT_EQ(transport->AsyncRead(&s, &Recorder::Callback, tag,
                                       RequestChecksumOf(s, &Recorder::Callback, tag), &unit),
                  1);
        return unit;
    }
    int WriteOne(const Bytes& packet) {
        return transport->WriteOne(
            &kSelectorCtrl, nullptr, 0, packet.data(), uint32_t(packet.size()),
            RequestChecksumOf(kSelectorCtrl, nullptr, 0, packet.data(), packet.size()), nullptr);
    }

    std::shared_ptr<fake::FakeHid> hid = std::make_shared<fake::FakeHid>();
    std::unique_ptr<Transport> transport;
};

TEST_F(TransportTest, CountsKeyboardsFromTheMonitorsCache) {
    // Nothing is attached and Init has not run, so the count is 0.
    EXPECT_EQ(Count(), 0) << "before Init nothing is counted";
    AttachKeyboard();
    ASSERT_EQ(transport->Init(0), 1);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Count(kSelectorCons), 1);
    // A selector no node matches counts 0.
    EXPECT_EQ(Count(MakeSelector(0x1234, 0x0001)), 0);

    const int enumerations = hid->EnumerateCalls();
    // Fifty counts with no new Enumerate call show the count is served from the cache.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(Count(), 1);
    EXPECT_EQ(hid->EnumerateCalls(), enumerations) << "the count must not enumerate";

    hid->Attach({{"/dev/hidraw7", {fake::Ctrl()}}}); // a second keyboard
    // The monitor updates the cache on its own thread, so the new count shows up later; hence
    // Eventually.
    EXPECT_TRUE(Eventually([&] { return Count() == 2; }));
    hid->Detach("/dev/hidraw7");
    EXPECT_TRUE(Eventually([&] { return Count() == 1; }));
}

// Every entry point that takes a checksum refuses a wrong one and acts on
// the right one.
struct ChecksumCase {
    const char* name;
    // delta is added to the correct checksum: 1 makes it wrong, 0 makes it right.
    std::function<int(Transport&, uint32_t delta)> call;
    std::string path; // where an accepted request writes, if it does
};

class ChecksumRefusal : public TransportTest, public ::testing::WithParamInterface<ChecksumCase> {};

const uint8_t kStatus[2] = {0x05, 0x02};
const Bytes kRequest = Packet64(1);

INSTANTIATE_TEST_SUITE_P(
    EntryPoints, ChecksumRefusal,
    ::testing::Values(
        ChecksumCase{"GetDeviceCount",
                     [](Transport& t, uint32_t d) {
                         return t.GetDeviceCount(&kSelectorCtrl, nullptr, 0,
                                                 RequestChecksumOf(kSelectorCtrl, nullptr, 0) + d,
                                                 nullptr);
                     },
                     ""},
        ChecksumCase{"AsyncRead",
                     [](Transport& t, uint32_t d) {
                         uint32_t unit = 0;
                         const int r = t.AsyncRead(
                             &kSelectorCons, &Recorder::Callback, kTagCons,
                             RequestChecksumOf(kSelectorCons, &Recorder::Callback, kTagCons) + d,
                             &unit);
                         // Success also needs a nonzero unit id that can be deleted, so the
                         // registration does not outlive the case.
                         return r == 1 && unit != 0 && t.DeleteFromUnitId(unit) == 1 ? 1 : 0;
                     },
                     ""},
        ChecksumCase{"WriteOne",
                     [](Transport& t, uint32_t d) {
                         return t.WriteOne(
                             &kSelectorCtrl, nullptr, 0, kRequest.data(), 64,
                             RequestChecksumOf(kSelectorCtrl, nullptr, 0, kRequest.data(), 64) + d,
                             nullptr);
                     },
                     kCtrlPath},
        ChecksumCase{"Write",
                     [](Transport& t, uint32_t d) {
                         return t.Write(
                             &kSelectorCtrl, nullptr, 0, kRequest.data(), 64,
                             RequestChecksumOf(kSelectorCtrl, nullptr, 0, kRequest.data(), 64) + d,
                             nullptr);
                     },
                     kCtrlPath},
        ChecksumCase{"StatusWrite",
                     [](Transport& t, uint32_t d) {
                         uint32_t unit = 0;
                         return t.StatusWrite(&kSelectorLed, &Recorder::Callback, kTagLed, kStatus,
                                              2,
                                              RequestChecksumOf(kSelectorLed, &Recorder::Callback,
                                                                kTagLed, kStatus, 2) +
                                                  d,
                                              &unit);
                     },
                     kOtherPath},
        ChecksumCase{
            "StatusSetFeature",
            [](Transport& t, uint32_t d) {
                return t.StatusSetFeature(
                    &kSelectorStat, &Recorder::Callback, kTagStat, kStatus, 2,
                    RequestChecksumOf(kSelectorStat, &Recorder::Callback, kTagStat, kStatus, 2) + d,
                    nullptr);
            },
            kOtherPath}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ChecksumRefusal, RefusesAWrongChecksum) {
    AttachKeyboard();
    ASSERT_EQ(transport->Init(0), 1);
    const ChecksumCase& c = GetParam();
    auto sent = [&] {
        // Writes and feature sends are counted together, since StatusSetFeature may use either.
        return c.path.empty() ? size_t(0)
                              : hid->Writes(c.path).size() + hid->Features(c.path).size();
    };
    // The wrong checksum is tried first, so the one send seen afterwards can only come from the
    // accepted call.
    EXPECT_EQ(c.call(*transport, 1), 0);
    EXPECT_EQ(sent(), 0u) << "a refused request must not reach the device";
    EXPECT_EQ(c.call(*transport, 0), 1) << "the right checksum is taken";
    if (!c.path.empty()) {
        EXPECT_EQ(sent(), 1u);
    }
}

TEST_F(TransportTest, DeliversEventRecordsOnAThreadPerRegistration) {
    AttachKeyboard();
    EchoOnCtrl();
    ASSERT_EQ(transport->Init(0), 1);
    // Separate registrations get separate unit ids.
    const uint32_t ctrl = Read(kSelectorCtrl, kTagCtrl);
    const uint32_t cons = Read(kSelectorCons, kTagCons);
    EXPECT_NE(ctrl, 0u);
    EXPECT_NE(cons, ctrl);

    // A write is answered right away; the reader was open before AsyncRead
    // returned, so the reply is not lost.
    Bytes request = Packet64(7);
    request[8] = 0xAB;
    // The echo responder answers at once, so a reply arriving before the reader opened would be
    // lost.
    ASSERT_EQ(WriteOne(request), 1);
    hid->Input(kOtherPath, {3, 0xFF, 0x02}); // CONS report id 3, code 767

    ASSERT_TRUE(g_recorder.WaitFor([](const auto& s) {
        return CountOf(kEventDataReceived, kTagCtrl, s) == 1 &&
               CountOf(kEventDataReceived, kTagCons, s) == 1;
    }));
    const Seen reply = g_recorder.Of(kEventDataReceived, kTagCtrl).at(0);
    // The echoed reply is the full 64-byte request.
    EXPECT_EQ(reply.count, 64u);
    EXPECT_EQ(reply.data, request);
    const Seen note = g_recorder.Of(kEventDataReceived, kTagCons).at(0);
    EXPECT_EQ(note.count, 3u);
    EXPECT_EQ(note.data, (Bytes{3, 0xFF, 0x02}));
    EXPECT_EQ(note.report, (Bytes{0xFF, 0x02})) << "the report pointer skips the report id";

    EXPECT_NE(reply.thread, std::this_thread::get_id());
    EXPECT_NE(note.thread, std::this_thread::get_id());
    // Each registration has its own delivery thread, and neither of them is the test's thread.
    EXPECT_NE(reply.thread, note.thread) << "a notification never waits behind a reply";
}

TEST_F(TransportTest, SharedNodeKeepsEachCollectionsReports) {
    // One node carries three collections, so reports must be routed by their first byte: 3 goes to
    // CONS and 4 to CTRL.
    hid->Attach({{kCtrlPath, {fake::Ctrl(), fake::Cons(), fake::Led()}}});
    ASSERT_EQ(transport->Init(0), 1);
    Read(kSelectorCtrl, kTagCtrl);
    Read(kSelectorCons, kTagCons);
    hid->Input(kCtrlPath, {3, 0x01, 0x04});
    hid->Input(kCtrlPath, Packet64(3));
    ASSERT_TRUE(g_recorder.WaitFor([](const auto& s) {
        return CountOf(kEventDataReceived, kTagCtrl, s) >= 1 &&
               CountOf(kEventDataReceived, kTagCons, s) >= 1;
    }));
    std::this_thread::sleep_for(100ms); // let any stray delivery show up
    const auto ctrl = g_recorder.Of(kEventDataReceived, kTagCtrl);
    const auto cons = g_recorder.Of(kEventDataReceived, kTagCons);
    // Exactly one each: neither reader also delivered the other's report.
    ASSERT_EQ(ctrl.size(), 1u);
    ASSERT_EQ(cons.size(), 1u);
    EXPECT_EQ(ctrl[0].data[0], 4);
    EXPECT_EQ(cons[0].data[0], 3);
}

TEST_F(TransportTest, UnplugAndReplugAreSeenAndTheReaderReopens) {
    AttachKeyboard();
    EchoOnCtrl();
    ASSERT_EQ(transport->Init(0), 1);
    Read(kSelectorCtrl, kTagCtrl);
    Read(kSelectorCons, kTagCons);
    ASSERT_EQ(hid->OpenPorts(kCtrlPath), 1);

    // Both nodes go, so the keyboard is fully unplugged.
    hid->Detach(kCtrlPath);
    hid->Detach(kOtherPath);
    ASSERT_TRUE(g_recorder.WaitFor(
        [](const auto& s) { return CountOf(kEventDeviceChange, kTagCtrl, s) == 1; }));
    // An unplug is reported with count 0; the replug below is reported with count 1.
    EXPECT_EQ(g_recorder.Of(kEventDeviceChange, kTagCtrl)[0].count, 0u);
    EXPECT_EQ(CountOf(kEventDeviceChange, kTagCons, g_recorder.seen), 0)
        << "only the CTRL registration hears plug and unplug";
    // The cache drops the keyboard as well.
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(Eventually([&] { return hid->OpenPorts(kCtrlPath) == 0; }))
        << "the reader releases the node";
    EXPECT_EQ(WriteOne(Packet64(1)), 0) << "no keyboard, no write";

    // The open count is taken before the replug, so the reader's reopen can be told from its first
    // open.
    const int opens = hid->Opens(kCtrlPath);
    AttachKeyboard();
    ASSERT_TRUE(g_recorder.WaitFor(
        [](const auto& s) { return CountOf(kEventDeviceChange, kTagCtrl, s) == 2; }));
    EXPECT_EQ(g_recorder.Of(kEventDeviceChange, kTagCtrl)[1].count, 1u);
    ASSERT_TRUE(Eventually([&] { return hid->Opens(kCtrlPath) > opens; }));

    // The same node name again: the write handle is a fresh one too.
    ASSERT_EQ(WriteOne(Packet64(2)), 1);
    EXPECT_TRUE(g_recorder.WaitFor(
        [](const auto& s) { return CountOf(kEventDataReceived, kTagCtrl, s) == 1; }));
}

// DeleteFromUnitId closes the reader's node before it returns, rather than leaving that to the
// reader thread later.
TEST_F(TransportTest, DeleteStopsTheReaderBeforeItReturns) {
    AttachKeyboard();
    ASSERT_EQ(transport->Init(0), 1);
    const uint32_t cons = Read(kSelectorCons, kTagCons);
    ASSERT_EQ(hid->OpenPorts(kOtherPath), 1);
    EXPECT_EQ(transport->DeleteFromUnitId(cons), 1);
    EXPECT_EQ(hid->OpenPorts(kOtherPath), 0) << "the reader's node is closed when Delete returns";
    hid->Input(kOtherPath, {3, 0xFF, 0x02});
    std::this_thread::sleep_for(100ms);
    // A report queued after the delete reaches no one.
    EXPECT_TRUE(g_recorder.Of(kEventDataReceived, kTagCons).empty());
    EXPECT_EQ(transport->DeleteFromUnitId(cons), 0) << "a unit id is removed once";
    EXPECT_EQ(transport->DeleteFromUnitId(0), 0);
}

TEST_F(TransportTest, IdleReadersDoNotSpin) {
    // With no keyboard, both readers wait for a plug without opening, reading or enumerating.
    ASSERT_EQ(transport->Init(0), 1); // no keyboard
    Read(kSelectorCtrl, kTagCtrl);
    Read(kSelectorCons, kTagCons);
    const int enumerations = hid->EnumerateCalls();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(hid->OpenAttempts(), 0);
    EXPECT_EQ(hid->ReadCalls(), 0);
    EXPECT_EQ(hid->EnumerateCalls(), enumerations);

    // With the keyboard there, each reader waits 20 ms per read.
    AttachKeyboard();
    ASSERT_TRUE(Eventually([&] { return hid->OpenPorts(kOtherPath) == 1; }));
    const int reads = hid->ReadCalls();
    std::this_thread::sleep_for(300ms);
    // Two readers each waiting 20 ms per read allow about 2 × (300/20) = 30 reads in 300 ms. The
    // +3 per reader gives slack, a bound of 36.
    EXPECT_LE(hid->ReadCalls() - reads, 2 * (300 / 20 + 3));
}

TEST_F(TransportTest, WaitsOutAPermissionRuleBeingApplied) {
    // The 100 ms refusal is shorter than the 300 ms permission window. The reader retries every 20
    // ms and opens once it lapses, printing nothing.
    hid->RefuseOpens(kCtrlPath, EACCES, 100ms);
    AttachKeyboard();
    ASSERT_EQ(transport->Init(0), 1);
    ::testing::internal::CaptureStderr();
    Read(kSelectorCtrl, kTagCtrl);
    EXPECT_TRUE(Eventually([&] { return hid->OpenPorts(kCtrlPath) == 1; }));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(TransportTest, NamesTheUdevRuleOnceWhenTheNodeStaysClosed) {
    // Refused for an hour, both nodes stay closed well past the window.
    hid->RefuseOpens(kCtrlPath, EACCES, 1h);
    hid->RefuseOpens(kOtherPath, EACCES, 1h);
    AttachKeyboard();
    ASSERT_EQ(transport->Init(0), 1);
    ::testing::internal::CaptureStderr();
    Read(kSelectorCtrl, kTagCtrl);
    Read(kSelectorCons, kTagCons);
    std::this_thread::sleep_for(600ms); // past the 300 ms window of both readers
    const int attempts = hid->OpenAttempts();
    std::this_thread::sleep_for(200ms);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(hid->OpenAttempts(), attempts) << "after the warning it waits for a plug";
    EXPECT_THAT(err, ::testing::HasSubstr("70-t740lmx.rules"));
    EXPECT_THAT(err, ::testing::HasSubstr("permission denied"));
    // Two readers hit the refusal, yet only one warning line is printed.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // A refused open does not stop the cached keyboard from counting.
    EXPECT_EQ(Count(), 1) << "the keyboard still counts";
}

TEST_F(TransportTest, WritesGoToTheInterfaceTheSelectorNames) {
    AttachKeyboard();
    ASSERT_EQ(transport->Init(0), 1);
    Bytes shortRequest = {4, 0x01, 0x00, 0x01};
    // A 4-byte request is accepted and sent zero-padded to 64 bytes.
    ASSERT_EQ(WriteOne(shortRequest), 1);
    const auto writes = hid->Writes(kCtrlPath);
    ASSERT_EQ(writes.size(), 1u);
    Bytes padded = Packet64(1);
    padded[1] = 0x01;
    EXPECT_EQ(writes[0], padded) << "a short request goes out as a 64-byte report";
    EXPECT_EQ(WriteOne(Bytes(65, 4)), 0) << "no report is longer than 64 bytes";

    uint32_t unit = 0;
    // The LED selector sends to the other node, and the two status bytes go out as they are, not
    // padded.
    EXPECT_EQ(transport->StatusWrite(
                  &kSelectorLed, &Recorder::Callback, kTagLed, kStatus, 2,
                  RequestChecksumOf(kSelectorLed, &Recorder::Callback, kTagLed, kStatus, 2), &unit),
              1);
    EXPECT_NE(unit, 0u);
    EXPECT_EQ(hid->Writes(kOtherPath), (std::vector<Bytes>{{0x05, 0x02}}));
    // CTRL still has only the earlier write.
    EXPECT_EQ(hid->Writes(kCtrlPath).size(), 1u);
}

TEST_F(TransportTest, EndStopsEverythingAndInitStartsAgain) {
    AttachKeyboard();
    ASSERT_EQ(transport->Init(0), 1);
    Read(kSelectorCtrl, kTagCtrl);
    ASSERT_EQ(WriteOne(Packet64(1)), 1);
    EXPECT_EQ(transport->End(), 1);
    // End closes the reader's port and clears the cache, so writes fail until Init runs again.
    EXPECT_EQ(hid->OpenPorts(kCtrlPath), 0);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(WriteOne(Packet64(1)), 0);
    ASSERT_EQ(transport->Init(0), 1);
    // The keyboard is still attached in the fake, so Init counts it again at once.
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(WriteOne(Packet64(1)), 1);
}

} // namespace
