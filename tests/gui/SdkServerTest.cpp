// The SDK server's sockets, spoken to byte by byte: what a client may do,
// and that each thing it may not do closes that client alone, with a line
// in the log, and reaches nothing else.
#include "gui/sdk/SdkServer.h"

#include "core/sdk/SdkKeyboard.h"
#include "core/sdk/SdkPacket.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace t740;
using namespace t740::sdk;

namespace {

LightingState Keyboard() {
    LightingState s;
    const std::vector<uint8_t> modes = {1, 4, 6, 20};
    std::copy(modes.begin(), modes.end(), s.supportedModes.begin());
    s.modeTable = ModeTable::FromSupported(s.supportedModes);
    s.mode = kStaticMode;
    return s;
}

struct Heard {
    std::vector<std::vector<Color>> colors;
    std::vector<std::pair<int32_t, Mode>> modes;
    std::vector<int> profiles;
    std::vector<std::string> log;
    bool Nothing() const { return colors.empty() && modes.empty() && profiles.empty(); }
};

class SdkServerTest : public testing::Test {
public: // the bad-input table's cases use the helpers
    // Every test in this fixture starts a server with the default limits; SdkServerBadInput
    // overrides SetUp to start one with tighter limits instead.
    void SetUp() override { Start({}); }

    // Every server event is routed into `heard`. Listening on port 0 lets the system pick a free
    // port, and a returned 0 means failure with the reason in `error`. ASSERT_NE only leaves this
    // helper, so the caller goes on with a server that may not be listening.
    void Start(SdkServer::Limits limits) {
        SdkServer::Events e;
        // Each callback pushes onto `heard`, so the vectors keep the order in which the server
        // fired them.
        e.colors = [this](std::vector<Color> c) { heard.colors.push_back(std::move(c)); };
        e.mode = [this](int32_t i, Mode m) { heard.modes.emplace_back(i, std::move(m)); };
        e.profile = [this](int p) { heard.profiles.push_back(p); };
        e.log = [this](const std::string& line) { heard.log.push_back(line); };
        server = std::make_unique<SdkServer>(e, limits);
        std::string error;
        port = server->Listen(0, false, &error);
        ASSERT_NE(port, 0) << error;
        const LightingState l = Keyboard();
        // The keyboard is set after Listen but before any client connects, so every test's first
        // request already sees one listed controller.
        server->SetKeyboard(KeyboardController({"Board", "Maker", "", "", "", 0x105}, l, {}), l);
    }

    // Waits both for the TCP connection and for the server to count a client, so a packet sent at
    // once does not race the accept. For a second connection the count is already above zero from
    // the first one, so that wait passes at once.
    std::unique_ptr<QTcpSocket> Connect() {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QStringLiteral("127.0.0.1"), port);
        EXPECT_TRUE(s->waitForConnected(5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->ClientCount() > 0; }, 5000));
        return s;
    }
    // Device 0 is the only controller the server lists; the AnotherController case passes 1 here
    // to be refused.
    static void Send(QTcpSocket& s, uint32_t id, const std::vector<uint8_t>& payload,
                     uint32_t device = 0) {
        const auto p = EncodePacket(device, id, payload);
        s.write(reinterpret_cast<const char*>(p.data()), qint64(p.size()));
        s.flush();
    }
    // The next reply's header and payload.
    static std::optional<std::pair<Header, QByteArray>> Receive(QTcpSocket& s) {
        QByteArray in;
        Header h;
        // Bytes are gathered across polls. Once a whole header is in, its size says how much
        // payload to wait for. Anything read beyond the first packet is dropped with the local
        // buffer, so each call must follow a request whose single reply is wanted.
        const bool got = QTest::qWaitFor(
            [&] {
                in += s.readAll();
                if (in.size() < qsizetype(kHeaderSize)) return false;
                std::array<uint8_t, kHeaderSize> head{};
                std::copy_n(in.constData(), kHeaderSize, head.begin());
                ParseHeader(head, h);
                return in.size() >= qsizetype(kHeaderSize + h.size);
            },
            5000);
        if (!got) return std::nullopt;
        return std::make_pair(h, in.mid(kHeaderSize, h.size));
    }
    // Waits up to 8 seconds, longer than the other waits, for the socket to drop to unconnected.
    // The cut-short case needs this, since the server only gives up on the partial packet after
    // partialPacketMs.
    static bool ClosedByServer(QTcpSocket& s) {
        return QTest::qWaitFor([&] { return s.state() == QAbstractSocket::UnconnectedState; },
                               8000);
    }

    // The payload is a u32 data size, a u16 colour count and then n colours, with LED i coloured
    // (i, 2, 3). The size is patched afterwards to the whole length less `dataSizeDelta`, so a
    // delta of 4 declares four bytes fewer than are sent.
    std::vector<uint8_t> Leds(size_t n, uint32_t dataSizeDelta = 0) {
        Writer w;
        w.U32(0);
        w.U16(uint16_t(n));
        for (size_t i = 0; i < n; ++i) w.Rgb(MakeColor(uint8_t(i), 2, 3));
        w.PatchU32(0, uint32_t(w.Size() - dataSizeDelta));
        return w.Bytes();
    }
    // The mode is built from the same Keyboard() state the server was given, so index 0 names that
    // mode. The speed is set to 2 so the event can be checked, and the mode is written in the
    // layout of the given protocol version.
    std::vector<uint8_t> ModeBlock(int32_t index, uint32_t version) {
        Writer w;
        w.U32(0);
        w.I32(index);
        Mode m = KeyboardModes(Keyboard())[0];
        m.speed = 2;
        WriteMode(w, m, version);
        w.PatchU32(0, uint32_t(w.Size()));
        return w.Bytes();
    }

    Heard heard;
    std::unique_ptr<SdkServer> server;
    uint16_t port = 0;
};

TEST_F(SdkServerTest, AnswersAndHandsOnWhatAClientAsks) {
    auto c = Connect();
    // The reply is four bytes, and its first byte carries the server's own version.
    Send(*c, kProtocolVersionRequest, U32Payload(9)); // later than spoken: answered with 5
    auto version = Receive(*c);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->second.size(), 4);
    EXPECT_EQ(uint8_t(version->second[0]), kProtocolVersion);

    // Reply to the controller-data request: its first u32 is the length of the payload itself,
    // which is checked below.
    Send(*c, kControllerData, U32Payload(5));
    const auto data = Receive(*c);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->first.id, uint32_t(kControllerData));
    Reader r(
        {reinterpret_cast<const uint8_t*>(data->second.constData()), size_t(data->second.size())});
    EXPECT_EQ(r.U32(), uint32_t(data->second.size()));

    const size_t leds = size_t(LedCount());
    Send(*c, kUpdateLeds, Leds(leds));
    // A single-LED update: an i32 index of 2, then the colour bytes 9, 9, 9 and a padding byte. It
    // is heard as a whole colour vector in which LED 2 changes and LED 1 keeps (1, 2, 3) from the
    // full update before it.
    Send(*c, kUpdateSingleLed, {2, 0, 0, 0, 9, 9, 9, 0});
    Send(*c, kUpdateMode, ModeBlock(0, 5));
    // Switching to custom mode is heard as a mode event with index 3.
    Send(*c, kSetCustomMode, {});
    // The NUL-terminated name "Profile 3" is heard as profile 2, one less than the number in the
    // name. The save request that follows fires no profile event.
    Send(*c, kLoadProfile, {'P', 'r', 'o', 'f', 'i', 'l', 'e', ' ', '3', 0});
    Send(*c, kSaveProfile, {'x', 0});
    Send(*c, 4242, {1, 2, 3}); // unknown: ignored
    Send(*c, kPluginList, {});
    const auto plugins = Receive(*c);
    ASSERT_TRUE(plugins);
    EXPECT_EQ(plugins->second, QByteArray("\x06\x00\x00\x00\x00\x00", 6)); // none
    // Replies come back in request order, so once the count reply arrives every earlier packet has
    // been handled. The `heard` checks below can therefore run without waiting.
    Send(*c, kControllerCount, {});
    const auto count = Receive(*c);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->second, QByteArray("\x01\x00\x00\x00", 4));

    // Only the full update and the single-LED update fire colour events.
    ASSERT_EQ(heard.colors.size(), 2u);
    EXPECT_EQ(heard.colors[0].size(), leds);
    EXPECT_EQ(heard.colors[1][2], MakeColor(9, 9, 9));
    EXPECT_EQ(heard.colors[1][1], MakeColor(1, 2, 3));
    ASSERT_EQ(heard.modes.size(), 2u);
    EXPECT_EQ(heard.modes[0].first, 0);
    EXPECT_EQ(heard.modes[0].second.speed, 2u);
    EXPECT_EQ(heard.modes[1].first, 3); // Direct
    EXPECT_EQ(heard.profiles, std::vector<int>{2});
    // None of these requests counts as an error, so nothing is logged and the client stays
    // connected.
    EXPECT_TRUE(heard.log.empty());
    EXPECT_EQ(c->state(), QAbstractSocket::ConnectedState);
}

// A client that declared version 4 may send an LED data size four bytes short. A client that
// declared version 5 and does the same is closed, and its colours are never handed on.
TEST_F(SdkServerTest, AnOlderClientsDataSizeIsTakenUpToLayoutFour) {
    auto c = Connect();
    Send(*c, kProtocolVersionRequest, U32Payload(4));
    ASSERT_TRUE(Receive(*c));
    Send(*c, kUpdateLeds, Leds(size_t(LedCount()), 4));
    EXPECT_TRUE(QTest::qWaitFor([&] { return heard.colors.size() == 1; }, 5000));

    auto newer = Connect();
    Send(*newer, kProtocolVersionRequest, U32Payload(5));
    ASSERT_TRUE(Receive(*newer));
    Send(*newer, kUpdateLeds, Leds(size_t(LedCount()), 4));
    EXPECT_TRUE(ClosedByServer(*newer));
    EXPECT_EQ(heard.colors.size(), 1u);
}

TEST_F(SdkServerTest, ListsTheKeyboardOnlyWhileItIsThere) {
    auto c = Connect();
    // Unplugging pushes an unsolicited device-list update, after which the controller count reads
    // zero.
    server->Unplugged();
    const auto gone = Receive(*c);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->first.id, uint32_t(kDeviceListUpdated));
    Send(*c, kControllerCount, {});
    const auto none = Receive(*c);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->second, QByteArray(4, '\0'));

    const LightingState l = Keyboard();
    // Setting a keyboard again, even one with an empty description, sends another list update and
    // lists one controller.
    server->SetKeyboard(KeyboardController({}, l, {}), l);
    const auto back = Receive(*c);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->first.id, uint32_t(kDeviceListUpdated));
    Send(*c, kControllerCount, {});
    const auto one = Receive(*c);
    ASSERT_TRUE(one);
    EXPECT_EQ(uint8_t(one->second[0]), 1);
}

// `name` becomes the test's name, `send` writes the offending bytes on the bad client, and
// `logged` must appear in the one log line that follows.
struct BadInput {
    const char* name;
    std::function<void(QTcpSocket&, SdkServerTest&)> send;
    const char* logged;
};

class SdkServerBadInput : public SdkServerTest, public testing::WithParamInterface<BadInput> {
protected:
    void SetUp() override {
        // At 200 packets per second, the 300 packets of the Flood case trip the limit. A 300 ms
        // partial-packet timeout closes the cut-short case well within ClosedByServer's wait.
        SdkServer::Limits limits;
        limits.packetsPerSecond = 200;
        limits.partialPacketMs = 300;
        Start(limits);
    }
};

TEST_P(SdkServerBadInput, ClosesThatClientAloneWithALine) {
    // The bystander connects first and must still get an answer after the bad client is closed.
    // This shows that closing one client leaves the others open.
    auto bystander = Connect();
    auto bad = Connect();
    GetParam().send(*bad, *this);
    EXPECT_TRUE(ClosedByServer(*bad));
    ASSERT_EQ(heard.log.size(), 1u);
    EXPECT_NE(heard.log[0].find(GetParam().logged), std::string::npos) << heard.log[0];
    // `Nothing()` leaves out the log, because exactly one log line is expected here while no event
    // may have fired.
    EXPECT_TRUE(heard.Nothing());
    // The other client is served as before.
    Send(*bystander, kControllerCount, {});
    EXPECT_TRUE(Receive(*bystander));
    EXPECT_EQ(bystander->state(), QAbstractSocket::ConnectedState);
}

// Builds a header by hand from four magic bytes followed by u32 0, the id and the declared size,
// independent of any payload. EncodePacket cannot produce a wrong magic or a size that disagrees
// with the bytes sent.
std::vector<uint8_t> RawHeader(const char* magic, uint32_t id, uint32_t size) {
    std::vector<uint8_t> v(magic, magic + 4);
    Writer w;
    w.U32(0);
    w.U32(id);
    w.U32(size);
    v.insert(v.end(), w.Bytes().begin(), w.Bytes().end());
    return v;
}
void Raw(QTcpSocket& s, const std::vector<uint8_t>& bytes) {
    s.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    s.flush();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SdkServerBadInput,
    testing::Values(
        BadInput{"WrongMagic",
                 [](QTcpSocket& s, SdkServerTest&) { Raw(s, RawHeader("ORGC", 0, 0)); },
                 "wrong magic"},
        BadInput{"PayloadOverTheBound",
                 [](QTcpSocket& s, SdkServerTest&) {
                     // A declared size one past kMaxPayload is rejected from the header alone,
                     // with no payload sent.
                     Raw(s, RawHeader("ORGB", kUpdateLeds, kMaxPayload + 1));
                 },
                 "over the bound"},
        BadInput{"PacketCutShort",
                 [](QTcpSocket& s, SdkServerTest&) {
                     // The header declares 100 payload bytes but only 10 follow. The server closes
                     // the client once partialPacketMs passes with the packet unfinished.
                     auto v = RawHeader("ORGB", kUpdateLeds, 100);
                     v.resize(v.size() + 10);
                     Raw(s, v);
                 },
                 "cut short"},
        BadInput{"PayloadTooShortForItsPacket",
                 [](QTcpSocket& s, SdkServerTest&) {
                     // The version request needs a u32, and two bytes give the same "cut short"
                     // line as a truncated stream.
                     SdkServerTest::Send(s, kProtocolVersionRequest, {5, 0});
                 },
                 "cut short"},
        BadInput{"LedOutOfRange",
                 [](QTcpSocket& s, SdkServerTest&) {
                     Writer w;
                     // An index of LedCount() is one past the last LED. The expected line shows
                     // that LedCount() is 109 here.
                     w.I32(LedCount());
                     w.Rgb(1);
                     SdkServerTest::Send(s, kUpdateSingleLed, w.Bytes());
                 },
                 "LED 109 out of range"},
        BadInput{"NegativeLed",
                 [](QTcpSocket& s, SdkServerTest&) {
                     // The four 0xFF bytes are read as the i32 -1.
                     SdkServerTest::Send(s, kUpdateSingleLed, {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 0});
                 },
                 "LED -1 out of range"},
        BadInput{"ModeOutOfRange",
                 [](QTcpSocket& s, SdkServerTest& t) {
                     // The mode index 4 is written in layout 0.
                     SdkServerTest::Send(s, kUpdateMode, t.ModeBlock(4, 0));
                 },
                 "mode 4 out of range"},
        BadInput{"ColourCountNotTheZones",
                 [](QTcpSocket& s, SdkServerTest& t) {
                     // One colour fewer than the zone's LEDs, so 108 against 109.
                     SdkServerTest::Send(s, kUpdateLeds, t.Leds(size_t(LedCount()) - 1));
                 },
                 "108 colours for a zone of 109 LEDs"},
        BadInput{"ZoneOutOfRange",
                 [](QTcpSocket& s, SdkServerTest&) {
                     // A zone update made of a u32 size, a u32 zone index of 1 and a u16 count of
                     // 0. The keyboard has no zone 1.
                     Writer w;
                     w.U32(0);
                     w.U32(1);
                     w.U16(0);
                     w.PatchU32(0, uint32_t(w.Size()));
                     SdkServerTest::Send(s, kUpdateZoneLeds, w.Bytes());
                 },
                 "zone 1 out of range"},
        BadInput{"AnotherController",
                 [](QTcpSocket& s, SdkServerTest&) {
                     // The same valid request as in the first test, but addressed to device 1.
                     SdkServerTest::Send(s, kControllerData, U32Payload(5), 1);
                 },
                 "controller 1"},
        BadInput{"Flood",
                 [](QTcpSocket& s, SdkServerTest&) {
                     // Three hundred client-name packets go out in one write. The name packets
                     // fire no events, so only the rate limit can close the client.
                     std::vector<uint8_t> many;
                     for (int i = 0; i < 300; ++i) {
                         const auto p = EncodePacket(0, kClientName, std::vector<uint8_t>{'x', 0});
                         many.insert(many.end(), p.begin(), p.end());
                     }
                     Raw(s, many);
                 },
                 "flood"}),
    [](const testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

} // namespace
