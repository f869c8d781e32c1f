/*
 * Accepts TCP clients on one or two listening sockets, gathers each client's bytes and cuts them
 * into header-plus-payload packets, which Handle answers from the stored controller copy or turns
 * into Events calls. Each connection's state (leftover bytes, partial-packet timer, one-second
 * packet window, agreed layout) sits in a Client owned by clients_. Drop logs, marks the client
 * closed and aborts its socket; Forget then removes the Client from clients_. SetKeyboard and
 * Unplugged change whether a controller is listed and send kDeviceListUpdated to every client.
 */
#include "gui/sdk/SdkServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace t740 {

using namespace sdk;

struct SdkServer::Client {
    QTcpSocket* socket = nullptr;
    QTimer* partial = nullptr; // runs while a packet is begun and not finished
    // Bytes received but not yet used as whole packets; Read erases the used prefix, so a partial
    // packet always starts at index 0.
    std::vector<uint8_t> buffer;
    std::string peer, name;
    uint32_t version = 0; // a client that never asks speaks layout 0
    // A fixed window, not a sliding one: the count restarts once a second or more has passed since
    // windowStart.
    std::chrono::steady_clock::time_point windowStart;
    int packetsInWindow = 0;
    // Set by Drop once the socket is aborted and queued for deletion; Read stops parsing on it,
    // and Forget then skips the socket cleanup.
    bool closed = false;
};

// Default Limits: 1000 packets a second, 8 MiB of unsent replies, 5000 ms for an unfinished
// packet.
SdkServer::SdkServer(Events events) : SdkServer(std::move(events), Limits{}) {}

SdkServer::SdkServer(Events events, Limits limits) : events_(std::move(events)), limits_(limits) {}

SdkServer::~SdkServer() {
    Close();
}

// Close runs first, so a second Listen replaces the earlier servers and clients rather than adding
// to them.
uint16_t SdkServer::Listen(uint16_t port, bool beyondLoopback, std::string* error) {
    Close();
    QString why;
    const auto listen = [this, &why](const QHostAddress& address, uint16_t p) -> QTcpServer* {
        auto* server = new QTcpServer(this);
        // A failed server is deleted here and its reason kept in why; only the first address's
        // failure reaches the caller.
        if (!server->listen(address, p)) {
            why = server->errorString();
            delete server;
            return nullptr;
        }
        connect(server, &QTcpServer::newConnection, this, [this, server] { Accept(server); });
        servers_.push_back(server);
        return server;
    };
    QTcpServer* first = listen(beyondLoopback ? QHostAddress(QHostAddress::Any)
                                              : QHostAddress(QHostAddress::LocalHost),
                               port);
    if (!first) {
        if (error)
            *error = "cannot listen on port " + std::to_string(port) + ": " + why.toStdString();
        return 0;
    }
    const uint16_t bound = first->serverPort();
    // Clients that name "localhost" may reach either loopback; a system
    // without IPv6 serves IPv4 alone.
    if (!beyondLoopback) listen(QHostAddress(QHostAddress::LocalHostIPv6), bound);
    return bound;
}

void SdkServer::Close() {
    // disconnect(this) comes before abort so the disconnected handler, which would call Forget and
    // erase from clients_ during this loop, does not run.
    for (auto& c : clients_) {
        c->socket->disconnect(this);
        c->socket->abort();
        c->socket->deleteLater();
    }
    clients_.clear();
    for (QTcpServer* s : servers_) delete s;
    servers_.clear();
}

void SdkServer::SetKeyboard(Controller controller, LightingState lighting) {
    // Clients are told only when the keyboard appears or its mode count changes; a colour or
    // lighting change alone updates the copy silently and shows on the client's next
    // kControllerData.
    const bool changed = !present_ || controller.modes.size() != controller_.modes.size();
    present_ = true;
    controller_ = std::move(controller);
    lighting_ = std::move(lighting);
    if (changed)
        for (auto& c : clients_) Reply(*c, 0, kDeviceListUpdated, {});
}

void SdkServer::Unplugged() {
    // Already absent: no second notice, so repeated detaches cost clients nothing.
    if (!present_) return;
    present_ = false;
    for (auto& c : clients_) Reply(*c, 0, kDeviceListUpdated, {});
}

void SdkServer::Accept(QTcpServer* server) {
    // One newConnection signal can stand for several waiting connections, so all of them are
    // taken.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        auto client = std::make_unique<Client>();
        Client* c = client.get();
        c->socket = socket;
        // "address:port", used only to name the client in log lines.
        c->peer = socket->peerAddress().toString().toStdString() + ":" +
                  std::to_string(socket->peerPort());
        c->windowStart = std::chrono::steady_clock::now();
        // Parented to the socket, so it goes when the socket is deleted.
        c->partial = new QTimer(socket);
        c->partial->setSingleShot(true);
        // The lambdas hold a raw Client*; Forget looks it up and returns when it is already gone,
        // so a second close path does no harm.
        connect(c->partial, &QTimer::timeout, this, [this, c] {
            Drop(*c, "a packet cut short");
            Forget(c);
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, c] { Read(*c); });
        connect(socket, &QTcpSocket::disconnected, this, [this, c] {
            // A peer that leaves cleanly goes silently; one that leaves mid-packet gets a log
            // line.
            if (!c->buffer.empty()) Drop(*c, "a packet cut short");
            Forget(c);
        });
        clients_.push_back(std::move(client));
    }
}

void SdkServer::Forget(Client* client) {
    const auto it = std::find_if(clients_.begin(), clients_.end(),
                                 [client](const auto& c) { return c.get() == client; });
    if (it == clients_.end()) return;
    client->partial->stop();
    if (!client->closed) {
        client->socket->disconnect(this);
        client->socket->deleteLater();
    }
    clients_.erase(it);
}

void SdkServer::Drop(Client& c, const std::string& reason) {
    if (c.closed) return;
    c.closed = true;
    const std::string line =
        "SDK client " + c.peer + (c.name.empty() ? "" : " (" + c.name + ")") + " closed: " + reason;
    if (events_.log)
        events_.log(line);
    else
        std::fprintf(stderr, "t740lmx: %s\n", line.c_str());
    c.socket->disconnect(this);
    c.socket->abort();
    c.socket->deleteLater();
}

// Example: the buffer holds one whole packet and half of the next header; the first pass handles
// the packet, the second finds fewer than kHeaderSize bytes and stops, the handled bytes are
// erased and the partial timer starts for the rest.
void SdkServer::Read(Client& c) {
    const QByteArray data = c.socket->readAll();
    c.buffer.insert(c.buffer.end(), data.begin(), data.end());
    size_t at = 0;
    while (!c.closed && c.buffer.size() - at >= kHeaderSize) {
        Header h;
        const std::span<const uint8_t, kHeaderSize> head(c.buffer.data() + at, kHeaderSize);
        switch (ParseHeader(head, h)) {
        case HeaderError::kMagic:
            Drop(c, "not a packet of the protocol (wrong magic)");
            break;
        case HeaderError::kTooLarge:
            Drop(c, "a payload of " + std::to_string(h.size) + " bytes, over the bound");
            break;
        case HeaderError::kNone:
            break;
        }
        // The loop condition keeps buffer.size() - at at least kHeaderSize, so this subtraction
        // cannot wrap; an incomplete payload waits for the next readyRead.
        if (c.closed || c.buffer.size() - at - kHeaderSize < h.size) break;
        const auto now = std::chrono::steady_clock::now();
        if (now - c.windowStart >= std::chrono::seconds(1)) {
            c.windowStart = now;
            c.packetsInWindow = 0;
        }
        // Only complete packets count. With the default 1000, the 1001st within one window drops
        // the client.
        if (++c.packetsInWindow > limits_.packetsPerSecond) {
            Drop(c, "a flood of packets");
            break;
        }
        // Handle returns false only after Drop, so closed is set and the client is forgotten
        // below.
        if (!Handle(c, h, {c.buffer.data() + at + kHeaderSize, h.size})) break;
        at += kHeaderSize + h.size;
    }
    if (c.closed) return Forget(&c);
    c.buffer.erase(c.buffer.begin(), c.buffer.begin() + std::ptrdiff_t(at));
    // The timer is not restarted while running, so the deadline counts from when bytes were first
    // left over, not from the latest read.
    if (c.buffer.empty())
        c.partial->stop();
    else if (!c.partial->isActive())
        c.partial->start(limits_.partialPacketMs);
    // bytesToWrite counts replies queued by Reply that the peer has not taken yet.
    if (c.socket->bytesToWrite() > limits_.unsentBytes) {
        Drop(c, "its replies are not read");
        Forget(&c);
    }
}

void SdkServer::Reply(Client& c, uint32_t device, uint32_t id, std::span<const uint8_t> payload) {
    const std::vector<uint8_t> packet = EncodePacket(device, id, payload);
    // Only queued here; Qt sends it from the event loop.
    c.socket->write(reinterpret_cast<const char*>(packet.data()), qint64(packet.size()));
}

bool SdkServer::Handle(Client& c, const Header& h, std::span<const uint8_t> payload) {
    const auto fail = [&](const std::string& reason) {
        Drop(c, reason);
        return false;
    };
    // Packets that address a controller: there is one while the keyboard is.
    const auto device = [&] { return present_ && h.device == 0; };
    switch (h.id) {
    case kControllerCount:
        Reply(c, 0, h.id, U32Payload(present_ ? 1 : 0));
        return true;
    case kControllerData: {
        if (!device()) return fail("controller " + std::to_string(h.device) + " asked for");
        // An empty payload asks for layout 0; a larger version than this server's is cut to
        // kProtocolVersion. This request's own version is used, not c.version.
        uint32_t version = 0;
        if (!payload.empty()) {
            Reader r(payload);
            version = r.U32().value_or(0);
            if (!r.Ok()) return fail("a packet cut short");
        }
        Reply(c, h.device, h.id,
              SerializeController(controller_, std::min(version, kProtocolVersion)));
        return true;
    }
    case kProtocolVersionRequest: {
        Reader r(payload);
        const auto asked = r.U32();
        if (!asked) return fail("a packet cut short");
        // The client's layout is the smaller of the two; the reply always names this server's
        // version.
        c.version = std::min(*asked, kProtocolVersion);
        Reply(c, 0, h.id, U32Payload(kProtocolVersion));
        return true;
    }
    case kClientName:
        // Kept only for log lines, at most 64 characters.
        c.name = ParseName(payload).substr(0, 64);
        return true;
    case kProfileList:
        Reply(c, 0, h.id, NameListPayload(ProfileNames()));
        return true;
    case kLoadProfile:
        // An unknown name gives a negative index and is ignored, with no reply.
        if (const int profile = ProfileOfName(ParseName(payload)); profile >= 0)
            events_.profile(profile);
        return true;
    case kPluginList:
        Reply(c, 0, h.id, NameListPayload({}));
        return true;
    case kUpdateLeds:
    case kUpdateZoneLeds: {
        if (!device()) return fail("controller " + std::to_string(h.device) + " addressed");
        const auto update = h.id == kUpdateLeds ? ParseUpdateLeds(payload, c.version)
                                                : ParseUpdateZoneLeds(payload, c.version);
        if (!update) return fail("a colour update that does not add up");
        if (update->zone >= controller_.zones.size())
            return fail("zone " + std::to_string(update->zone) + " out of range");
        // The count is compared with the controller's whole colour list, so an accepted update
        // replaces every colour at once.
        if (update->colors.size() != controller_.colors.size())
            return fail(std::to_string(update->colors.size()) + " colours for a zone of " +
                        std::to_string(controller_.colors.size()) + " LEDs");
        controller_.colors = update->colors;
        ColorsChanged();
        return true;
    }
    case kUpdateSingleLed: {
        if (!device()) return fail("controller " + std::to_string(h.device) + " addressed");
        const auto one = ParseUpdateSingleLed(payload);
        if (!one) return fail("a single LED update that is not 8 bytes");
        if (one->led < 0 || size_t(one->led) >= controller_.colors.size())
            return fail("LED " + std::to_string(one->led) + " out of range");
        controller_.colors[size_t(one->led)] = one->color;
        ColorsChanged();
        return true;
    }
    case kSetCustomMode: {
        if (!device()) return fail("controller " + std::to_string(h.device) + " addressed");
        // Switches to the direct mode found in lighting_, when the keyboard has one.
        const int32_t index = DirectModeIndex(lighting_);
        if (index < 0) return true; // a keyboard without per-key colours
        controller_.activeMode = index;
        events_.mode(index, controller_.modes[size_t(index)]);
        return true;
    }
    case kUpdateMode:
    case kSaveMode: {
        if (!device()) return fail("controller " + std::to_string(h.device) + " addressed");
        const auto update = ParseModeUpdate(payload, c.version);
        if (!update) return fail("a mode block that does not add up");
        if (update->index < 0 || size_t(update->index) >= controller_.modes.size())
            return fail("mode " + std::to_string(update->index) + " out of range");
        // The mode keeps what it is; the client chooses its values.
        Mode& mode = controller_.modes[size_t(update->index)];
        // Values are clamped from above only: brightness 200 with a brightnessMax of 100 becomes
        // 100.
        mode.speed = std::min(update->mode.speed, mode.speedMax);
        mode.brightness = std::min(update->mode.brightness, mode.brightnessMax);
        mode.direction = update->mode.direction;
        mode.colorMode = update->mode.colorMode;
        // At most the first colour is kept, and only for a mode that has a mode-specific colour.
        if ((mode.flags & kHasModeSpecificColor) && !update->mode.colors.empty())
            mode.colors = {update->mode.colors.front()};
        // Update and save are handled alike: the mode becomes active and goes to the owner.
        controller_.activeMode = update->index;
        events_.mode(update->index, mode);
        return true;
    }
    default: // rescan, profile save and delete, and what this server does not know
        return true;
    }
}

void SdkServer::ColorsChanged() {
    // The owner gets a copy of the whole LED list, not just what changed.
    events_.colors(controller_.colors);
}

} // namespace t740
