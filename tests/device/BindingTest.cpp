/*
 * Tests how DeviceLink binds to the transport. Bind loads a shared library from a path, and Attach
 * takes a fake API table. A failed bind returns a reason and leaves the link detached. A
 * successful one registers one asynchronous read each for CONS and CTRL, with checksums over
 * selector, callback and tag, and reports the keyboard count. Only one attached link per process
 * is allowed, and events the library delivers reach the event sink on the library's thread.
 */
#include "FakePortmux.h"
#include "core/device/DeviceLink.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace t740;

namespace {

// name becomes the suffix of the parameterised test's name.
struct BindCase {
    const char* name;
    std::string file;
    const char* reason; // part of the expected reason
};

class BindingFailure : public ::testing::TestWithParam<BindCase> {};

TEST_P(BindingFailure, FailsWithItsReason) {
    DeviceLink link;
    const BindResult r = link.Bind(GetParam().file);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find(GetParam().reason), std::string::npos) << r.reason;
    EXPECT_FALSE(link.IsAttached());
}

// Three libraries from FAKE_LIBRARY_DIR, each failing at a later stage: loading the file, finding
// an entry point, then Init.
INSTANTIATE_TEST_SUITE_P(
    Cases, BindingFailure,
    ::testing::Values(
        BindCase{"MissingLibrary", std::string(FAKE_LIBRARY_DIR) + "/no-such-portmux.so",
                 "cannot load the transport library"},
        BindCase{"MissingEntryPoint", std::string(FAKE_LIBRARY_DIR) + "/libfakeportmux_lacking.so",
                 "RequestStatusGet"},
        BindCase{"InitFails", std::string(FAKE_LIBRARY_DIR) + "/libfakeportmux_init0.so",
                 "Init returned 0"}),
    [](const auto& info) { return info.param.name; });

TEST(Binding, LibraryOnDiskBindsWithNoKeyboard) {
    DeviceLink link;
    const BindResult r = link.Bind(std::string(FAKE_LIBRARY_DIR) + "/libfakeportmux_good.so");
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.deviceCount, 0);
}

// With the fake reporting two keyboards, exactly one read is registered per tag, and each read's
// checksum is rebuilt from selector, callback address and tag.
TEST(Binding, RegistersConsThenCtrlAndCountsKeyboards) {
    fake::FakePortmux fake;
    fake.SetDeviceCount(2);
    DeviceLink link;
    const BindResult r = link.Attach(fake.Api());
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.deviceCount, 2);
    ASSERT_EQ(fake.AsyncReads(kTagCons), 1);
    ASSERT_EQ(fake.AsyncReads(kTagCtrl), 1);
    EXPECT_EQ(fake.AsyncReadChecksums(kTagCons)[0],
              RequestChecksumOf(kSelectorCons, &DeviceLink::OnRequestEvent, kTagCons));
    EXPECT_EQ(fake.AsyncReadChecksums(kTagCtrl)[0],
              RequestChecksumOf(kSelectorCtrl, &DeviceLink::OnRequestEvent, kTagCtrl));
    // Each registration first removes the one before it (unit 0 at start).
    EXPECT_EQ(fake.DeletedUnits(), (std::vector<uint32_t>{0, 0}));
}

// Both links use the same fake. The first stays attached, so the second Attach fails.
TEST(Binding, SecondLinkInOneProcessIsRefused) {
    fake::FakePortmux fake;
    DeviceLink first, second;
    ASSERT_TRUE(first.Attach(fake.Api()).ok);
    EXPECT_FALSE(second.Attach(fake.Api()).ok);
}

TEST(Checksum, CoversSelectorCallbackTagAndPayload) {
    // Hand-computed over the byte sequence, so a change of field order or
    // byte order in RequestChecksumOf shows.
    const uint8_t payload[2] = {0x05, 0x02};
    std::vector<uint8_t> bytes = {0x0F,           0,    0,    0,    0x45, 0x0C, 0x04, 0x50,
                                  0x08,           0x00, 0x89, 0x00, 0,    0,    0,    0,
                                  /*callback*/ 0, 0,    0,    0,
                                  /*tag*/ 0x44,   0x45, 0x4C, 0x00, 0x05, 0x02};
    uint32_t expected = 0;
    for (uint8_t b : bytes) expected += ChecksumTable.v[b];
    // The expected value is the sum of one table entry per byte. With a length of 0,
    // RequestChecksum returns its starting value, 7, unchanged.
    EXPECT_EQ(RequestChecksumOf(kSelectorLed, nullptr, kTagLed, payload, 2), expected);
    EXPECT_EQ(RequestChecksum(7, payload, 0), 7u);
}

// Guarded by a mutex because the callbacks run on another thread than the test's assertions. Each
// call also records its thread id.
struct RecordingSink : DeviceEventSink {
    std::mutex m;
    std::vector<int> counts;
    std::vector<uint16_t> codes;
    std::vector<std::thread::id> threads;
    void OnDeviceCountChanged(int count) override {
        std::lock_guard l(m);
        counts.push_back(count);
        threads.push_back(std::this_thread::get_id());
    }
    void OnNotification(uint16_t code) override {
        std::lock_guard l(m);
        codes.push_back(code);
        threads.push_back(std::this_thread::get_id());
    }
};

// WaitIdle lets every delivery finish before the sink is read under its lock. All recorded thread
// ids must differ from the test thread's.
TEST(Dispatch, NotificationsReachTheSinkOnTheLibraryThread) {
    fake::FakePortmux fake;
    DeviceLink link;
    RecordingSink sink;
    link.SetEventSink(&sink);
    ASSERT_TRUE(link.Attach(fake.Api()).ok);
    fake.DeliverDeviceChange(0);
    fake.DeliverCons(0x02FF);
    fake.DeliverCons(0x1811);
    // A CTRL report nobody waits for is dropped, not mistaken for a code.
    fake.DeliverCtrl(fake::EchoReply(MakeRequest(CMD_BEGIN, 0, 0)));
    fake.WaitIdle();
    std::lock_guard l(sink.m);
    EXPECT_EQ(sink.counts, std::vector<int>{0});
    EXPECT_EQ(sink.codes, (std::vector<uint16_t>{0x02FF, 0x1811}));
    for (auto id : sink.threads) EXPECT_NE(id, std::this_thread::get_id());
}

} // namespace
