/*
 * These tests drive DeviceNotifications with device-count changes and consumer codes from a fake
 * portmux, then check the front-end calls and the packets written. An arrival reads the default
 * key matrix in eight chunks and then the info block, sets the macro capacity and connection
 * state, reloads, and sets the tray icon. The window opens only on the first arrival, never on a
 * quiet start, and never when no keyboard was there at start. Events are handled on worker
 * threads, so each test calls Settle before checking results.
 */
#include "core/app/Notifications.h"

#include "FakePortmux.h"
#include "MemoryKeyboard.h"
#include "RecordingFrontEnd.h"
#include "core/app/AppContext.h"
#include "core/text/TextSource.h"

#include <gtest/gtest.h>

using namespace t740;
using Calls = std::vector<std::string>;

namespace {

struct KeyTexts : TextSource {
    std::string Text(std::string_view key) const override { return std::string(key); }
    std::string LightText(std::string_view key) const override { return std::string(key); }
    std::string ModeText(int mode) const override { return std::to_string(mode); }
};

class Notifications : public ::testing::Test {
protected:
    void SetUp() override {
        // The arrival test expects a macro capacity of 64 * 128 from this info byte.
        keyboard.info[11] = 64;
        // Fills each default-keymap chunk with its own address byte, so a test can tell which
        // chunk landed where. All other requests go to the memory keyboard.
        fake.SetResponder([this](const Packet& r) {
            if (PacketCommand(r.data()) == CMD_READ_DEFAULT_KEYMAP)
                return fake::ReplyWith(r, 0,
                                       std::vector<uint8_t>(56, uint8_t(PacketAddress(r.data()))));
            return keyboard.Answer(r);
        });
        context.texts = &texts;
        link.SetEventSink(&notifications);
        ASSERT_TRUE(link.Attach(fake.Api()).ok);
    }
    // Waits for the fake's writes first and then the notification worker, so every call caused by
    // an event has happened.
    void Settle() {
        fake.WaitIdle();
        notifications.WaitIdle();
    }
    // The command byte of each packet written, in order.
    std::vector<uint8_t> Commands() {
        std::vector<uint8_t> out;
        for (const auto& w : fake.Writes()) out.push_back(PacketCommand(w.packet.data()));
        return out;
    }
    KeyTexts texts;
    fake::MemoryKeyboard keyboard;
    fake::FakePortmux fake;
    fake::RecordingFrontEnd frontEnd;
    AppContext context;
    DeviceLink link;
    // Declared last so the link, context and front end it is given already exist when it is built.
    DeviceNotifications notifications{link, context, frontEnd};
};

TEST_F(Notifications, ArrivalReadsTheMatrixAndCapacityThenReloadsAndOpensOnce) {
    fake.DeliverDeviceChange(1);
    Settle();
    EXPECT_EQ(frontEnd.Calls(), (Calls{"reload", "tray 141", "open"}));
    std::vector<uint8_t> expected(8, CMD_READ_DEFAULT_KEYMAP);
    expected.push_back(CMD_READ_INFO);
    EXPECT_EQ(Commands(), expected);
    EXPECT_EQ(context.macroCapacity.load(), 64 * 128);
    EXPECT_EQ(context.GetDefaultKeyMap()[56 / 3 + 1].type, 56); // byte 57: the chunk at offset 56
    EXPECT_EQ(context.connectionState.load(), 1);

    // Away and back: hidden, then reloaded without opening again.
    context.currentProfile = 2;
    // A departure resets the current profile to -1, reports detached and sets tray 128.
    fake.DeliverDeviceChange(0);
    Settle();
    EXPECT_EQ(context.currentProfile.load(), -1);
    fake.DeliverDeviceChange(1);
    Settle();
    EXPECT_EQ(frontEnd.Calls(),
              (Calls{"reload", "tray 141", "open", "detached", "tray 128", "reload", "tray 141"}));
}

TEST_F(Notifications, QuietStartNeverOpensTheWindow) {
    context.quietStart = true;
    notifications.StartConnectionWorker(1);
    Settle();
    EXPECT_EQ(frontEnd.Calls(), (Calls{"reload", "tray 141"}));
}

TEST_F(Notifications, NoKeyboardAtStartMeansALaterPlugDoesNotOpen) {
    // A count of 0 at start matches the count already applied, so nothing is called. A later
    // arrival then reloads without opening.
    notifications.Start(0);
    Settle();
    EXPECT_TRUE(frontEnd.Calls().empty()); // the count is the one already applied
    fake.DeliverDeviceChange(1);
    Settle();
    EXPECT_EQ(frontEnd.Calls(), (Calls{"reload", "tray 141"}));
}

TEST_F(Notifications, KeyboardAtStartOpensTheWindow) {
    notifications.Start(1);
    Settle();
    EXPECT_EQ(frontEnd.Calls(), (Calls{"reload", "tray 141", "open"}));
}

TEST_F(Notifications, TheSameCountTwiceDoesNothing) {
    fake.DeliverDeviceChange(1);
    Settle();
    frontEnd.Clear();
    const size_t writes = fake.Writes().size();
    // A repeated count of 1 makes no front-end calls and writes no packets.
    fake.DeliverDeviceChange(1);
    Settle();
    EXPECT_TRUE(frontEnd.Calls().empty());
    EXPECT_EQ(fake.Writes().size(), writes);
}

TEST_F(Notifications, FailedMatrixReadKeepsThePreviousMatrix) {
    DefaultKeyMap previous{};
    previous[0].type = 0x77;
    context.SetDefaultKeyMap(previous);
    // The first request is refused, so the matrix read fails; the old map stays and the error is
    // the first front-end call.
    fake.Script({fake::Refuse()});
    fake.DeliverDeviceChange(1);
    Settle();
    EXPECT_EQ(context.GetDefaultKeyMap()[0].type, 0x77);
    EXPECT_EQ(frontEnd.Calls().front(), "error: MAIN_DEFAULT_MATRIX_PROMPT");
}

TEST_F(Notifications, LayerKeyTwiceWritesTheStatusTwiceAndReturnsToA) {
    // Two layer-key codes write status {5, 3} and then {5, 2}, and the layer returns to 0. The
    // second write is tagged kTagLed, with the checksum the link computes for that request.
    fake.DeliverCons(kCodeLayerKey);
    fake.DeliverCons(kCodeLayerKey);
    Settle();
    const auto writes = fake.StatusWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].bytes, (std::vector<uint8_t>{5, 3}));
    EXPECT_EQ(writes[1].bytes, (std::vector<uint8_t>{5, 2}));
    EXPECT_EQ(writes[1].tag, kTagLed);
    EXPECT_EQ(writes[1].checksum, RequestChecksumOf(kSelectorLed, &DeviceLink::OnRequestEvent,
                                                    kTagLed, writes[1].bytes.data(), 2));
    EXPECT_EQ(notifications.Layer(), 0);
    EXPECT_EQ(frontEnd.Calls(), (Calls{"layer 1", "layer 0"}));
}

TEST_F(Notifications, TrayCodesSwitchTheIconOnlyWhenItChanges) {
    fake.DeliverDeviceChange(1);
    Settle();
    frontEnd.Clear();
    // The repeated playing code switches the icon once to 142, and the connection code switches it
    // back to 141. The lighting code is passed on as "lighting".
    fake.DeliverCons(kCodeTrayPlaying);
    fake.DeliverCons(kCodeTrayPlaying);
    fake.DeliverCons(kCodeTrayConnection);
    fake.DeliverCons(0x1801); // ignored
    fake.DeliverCons(kCodeLightingChanged);
    Settle();
    EXPECT_EQ(frontEnd.Calls(), (Calls{"tray 142", "tray 141", "lighting"}));
}

} // namespace
