// The SDK server in the running program, on the simulated keyboard: what a
// client sets reaches the keyboard through the device worker, the colour
// set file follows, and the window shows the mode and the profile.
#include "gui/sdk/SdkService.h"

#include "SimHarness.h"
#include "WaitUntil.h"
#include "WindowHarness.h"
#include "core/lighting/ColorSetFile.h"
#include "core/sdk/SdkKeyboard.h"
#include "core/sdk/SdkPacket.h"
#include "core/util/Settings.h"
#include "gui/desktop/SystemTray.h"
#include "gui/lighting/LightingPanel.h"
#include "gui/lighting/PictureButton.h"
#include "gui/main/KeyboardView.h"
#include "gui/skin/ImageButton.h"

#include <QAction>
#include <QMenu>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace t740 {
namespace {

using namespace sdk;
using guitest::WaitUntil;

// Runs the whole program on the simulated keyboard with the SDK server started on a system-chosen
// port. The fixture uses one client, which keeps its own read buffer `in` across calls.
class SdkServiceTest : public ::testing::Test, public guitest::WindowHarness {
protected:
    void SetUp() override {
        Prepare("sdk", "socket=off");
        options.quietStart = true;
        ASSERT_TRUE(Launch());
        ASSERT_TRUE(Settled(1));
        panel = window->findChild<LightingPanel*>();
        ASSERT_TRUE(panel);
        // Port 0 leaves the choice to the system, and the port actually used is read back from
        // Port().
        app->StartSdkServer(0);
        ASSERT_TRUE(WaitUntil([this] { return app->SdkServer().Running(); }));
        client.connectToHost(QStringLiteral("127.0.0.1"), app->SdkServer().Port());
        ASSERT_TRUE(
            WaitUntil([this] { return client.state() == QAbstractSocket::ConnectedState; }));
        // The version handshake comes first, so later packets are read in the version-5 layout.
        Send(kProtocolVersionRequest, U32Payload(5));
        ASSERT_TRUE(WaitUntil([this] { return Take(kProtocolVersionRequest); }));
        // The keyboard is listed once the server has read it.
        ASSERT_TRUE(WaitUntil([this] {
            // The count is asked again on each poll, since it reads zero until the server has read
            // the keyboard. TakeNow drops the leftover count replies when a later call asks for
            // another id.
            Send(kControllerCount, {});
            const auto n = Reply(kControllerCount);
            return n && !n->empty() && (*n)[0] == 1;
        }));
    }
    void TearDown() override {
        // The connection is aborted before the harness shuts the program down.
        client.abort();
        Finish();
    }

    void Send(uint32_t id, const std::vector<uint8_t>& payload) {
        const auto p = EncodePacket(0, id, payload);
        client.write(reinterpret_cast<const char*>(p.data()), qint64(p.size()));
        client.flush();
    }
    // The payload of the next reply with that id, when one came within a while.
    std::optional<std::vector<uint8_t>> Reply(uint32_t id) {
        std::optional<std::vector<uint8_t>> got;
        // WaitUntil's result is ignored here; `got` stays empty when no matching reply came in
        // time.
        WaitUntil([&] {
            got = TakeNow(id);
            return got.has_value();
        });
        return got;
    }
    bool Take(uint32_t id) { return TakeNow(id).has_value(); }
    // Every readable byte is appended to `in`, and whole packets are taken from the front. The
    // first packet with the wanted id is returned, and earlier packets with other ids are dropped.
    // A packet still incomplete stays in `in` for the next call.
    std::optional<std::vector<uint8_t>> TakeNow(uint32_t id) {
        const QByteArray data = client.readAll();
        in.insert(in.end(), data.begin(), data.end());
        while (in.size() >= kHeaderSize) {
            std::array<uint8_t, kHeaderSize> head{};
            std::copy_n(in.begin(), kHeaderSize, head.begin());
            Header h;
            ParseHeader(head, h);
            if (in.size() < kHeaderSize + h.size) return std::nullopt;
            std::vector<uint8_t> payload(in.begin() + kHeaderSize,
                                         in.begin() + long(kHeaderSize + h.size));
            // The consumed packet is erased before the id check, so a matching reply is handed out
            // only once.
            in.erase(in.begin(), in.begin() + long(kHeaderSize + h.size));
            if (h.id == id) return payload;
        }
        return std::nullopt;
    }

    LightingPanel* panel = nullptr;
    QTcpSocket client;
    std::vector<uint8_t> in;
};

TEST_F(SdkServiceTest, ColoursReachThePageTheColourSetFileAndTheWindow) {
    // The window shows the per-key colours with its lighting view on.
    window->Open();
    // Custom mode puts the panel into per-key mode, and the named button then turns the lighting
    // view on, which the window's frame colours depend on.
    Send(kSetCustomMode, {});
    ASSERT_TRUE(WaitUntil([this] { return panel->State().mode == kPerKeyMode; }));
    window->findChild<PictureButton*>(QStringLiteral("CONTROL_DengStaPic"))->click();
    ASSERT_TRUE(WaitUntil([this] { return panel->ViewOn(); }));
    // The profile and colour set are read after the switch. They locate the simulated memory page
    // and the colour set file to check.
    const int profile = panel->State().currentProfile;
    const int set = panel->State().colorSet;
    Writer w;
    w.U32(0);
    w.U16(uint16_t(LedCount()));
    // LED i gets the colour (i, 50, 200), so every LED can be told apart by its red byte.
    for (int i = 0; i < LedCount(); ++i) w.Rgb(MakeColor(uint8_t(i), 50, 200));
    w.PatchU32(0, uint32_t(w.Size()));
    Send(kUpdateLeds, w.Bytes());

    // LedPositions maps an LED index to a key position, and the page holds three bytes per
    // position. If positions[5] were 10, bytes 30 to 32 would have to read 5, 50, 200.
    const auto& positions = LedPositions();
    ASSERT_TRUE(WaitUntil([&] {
        const auto page = control.Memory(T740SIM_REGION_COLORS, set);
        for (size_t i = 0; i < positions.size(); ++i) {
            const size_t at = size_t(positions[i]) * 3;
            if (page[at] != uint8_t(i) || page[at + 1] != 50 || page[at + 2] != 200) return false;
        }
        return true;
    }));
    // Idle is awaited before the file is read, so it is read after the device worker has finished.
    ASSERT_TRUE(Idle());
    const ColorSetFile file(ColorSetFilePath(options.storeFolder, profile));
    for (size_t i = 0; i < positions.size(); ++i) {
        const KeyColorEntry e = file.KeyEntry(set, positions[i]);
        EXPECT_EQ(e.color, MakeColor(uint8_t(i), 50, 200)) << positions[i];
        // Each key keeps its own colour rather than following the base colour.
        EXPECT_FALSE(e.followsBase);
    }
    constexpr int kButtonOfA = 1058;
    // The key button's frame must show the colour of the LED found by LedOfPosition for position
    // 61.
    const Color a = MakeColor(uint8_t(LedOfPosition(61)), 50, 200);
    EXPECT_TRUE(WaitUntil([&] { return View().Button(kButtonOfA)->FrameColor() == a; }))
        << std::hex << View().Button(kButtonOfA)->FrameColor();
}

TEST_F(SdkServiceTest, TheWindowShowsTheModeAndTheProfileAClientChose) {
    Send(kControllerData, U32Payload(5));
    const auto data = Reply(kControllerData);
    ASSERT_TRUE(data);
    // The server's mode indices come from KeyboardModes over the same state, so the static mode's
    // place in this list is the index to send.
    const std::vector<Mode> modes = KeyboardModes(panel->State());
    const auto statik = std::find_if(modes.begin(), modes.end(),
                                     [](const Mode& m) { return m.value == kStaticMode; });
    ASSERT_NE(statik, modes.end());
    Mode m = *statik;
    // The mode is sent with one specific colour, which the panel must show as its effect colour.
    m.colorMode = kColorModeSpecific;
    m.colors = {MakeColor(0x12, 0x34, 0x56)};
    Writer w;
    w.U32(0);
    w.I32(int32_t(statik - modes.begin()));
    WriteMode(w, m, 5);
    w.PatchU32(0, uint32_t(w.Size()));
    Send(kUpdateMode, w.Bytes());
    ASSERT_TRUE(WaitUntil([&] {
        return panel->State().mode == kStaticMode &&
               panel->State().effectColor == MakeColor(0x12, 0x34, 0x56);
    }));
    // The simulated keyboard's parameter block records the static mode as well.
    EXPECT_EQ(control.Memory(T740SIM_REGION_PARAMS)[size_t(block::kMode)], kStaticMode);

    // "Profile 3" selects profile index 2, both in the program's context and in the panel.
    Send(kLoadProfile, {'P', 'r', 'o', 'f', 'i', 'l', 'e', ' ', '3', 0});
    ASSERT_TRUE(WaitUntil(
        [&] { return Context().currentProfile == 2 && panel->State().currentProfile == 2; }));
    EXPECT_EQ(control.Memory(T740SIM_REGION_INFO)[10], 2); // the keyboard's current profile
}

TEST_F(SdkServiceTest, ALoadDuringASwitchWaitsForIt) {
    // The second load arrives while the first switch is still running. The profile ends at index
    // 2, the second load's, so that load was applied after the first rather than dropped.
    Send(kLoadProfile, {'P', 'r', 'o', 'f', 'i', 'l', 'e', ' ', '2', 0});
    Send(kLoadProfile, {'P', 'r', 'o', 'f', 'i', 'l', 'e', ' ', '3', 0});
    ASSERT_TRUE(WaitUntil([&] { return Context().currentProfile == 2; }));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Context().currentProfile, 2);
    EXPECT_EQ(control.Memory(T740SIM_REGION_INFO)[10], 2);
}

TEST_F(SdkServiceTest, TheMenusSwitchIsKeptInTheSettings) {
    QAction* action = tray->Menu()->findChild<QAction*>(QStringLiteral("sdkServerAction"));
    ASSERT_TRUE(action);
    EXPECT_TRUE(action->isChecked());
    const SettingsKey key = SettingsKey::AppSection("SDK_SERVER");
    // Turning the server off also unchecks the menu action, writes Enabled as 0 and drops the
    // connected client.
    app->SetSdkServerOn(false);
    EXPECT_FALSE(app->SdkServer().Running());
    EXPECT_FALSE(action->isChecked());
    EXPECT_EQ(key.ReadDword("Enabled"), 0u);
    EXPECT_TRUE(WaitUntil([this] { return client.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(SdkSettings::Read().enabled);

    // The settings' port; one the system had free, never a fixed one.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const uint16_t port = probe.serverPort();
    probe.close();
    ASSERT_TRUE(key.WriteDword("Port", port));
    app->SetSdkServerOn(true);
    EXPECT_EQ(key.ReadDword("Enabled"), 1u);
    EXPECT_TRUE(SdkSettings::Read().enabled);
    ASSERT_TRUE(WaitUntil([this] { return app->SdkServer().Running(); }));
    EXPECT_EQ(app->SdkServer().Port(), port);
    EXPECT_FALSE(app->SdkServer().BeyondLoopback());
    EXPECT_TRUE(action->isChecked());
}

} // namespace
} // namespace t740
