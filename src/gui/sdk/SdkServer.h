// The SDK server's socket side. It lives on a thread of its own: it reads
// the clients' packets, answers them from its copy of the keyboard as a
// controller, and hands whatever would change the keyboard to its owner
// through the Events, which run on this thread and must only post on.
//
// A client that sends what the protocol does not allow (a wrong magic, a
// payload over the bound, a packet cut short, an index out of range, a
// colour count that is not the zone's, a flood) loses its connection, with
// one line in the log; nothing else happens.
#pragma once

#include "core/sdk/SdkController.h"
#include "core/sdk/SdkKeyboard.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace t740 {

class SdkServer : public QObject {
    Q_OBJECT
public:
    struct Events {
        std::function<void(std::vector<Color> ledColors)> colors;
        std::function<void(int32_t index, sdk::Mode mode)> mode;
        std::function<void(int profile)> profile;
        // A line for the log (stderr when not set).
        std::function<void(const std::string& line)> log;
    };
    struct Limits {
        int packetsPerSecond = 1000;  // more is a flood
        qint64 unsentBytes = 8 << 20; // a client that does not read its replies
        int partialPacketMs = 5000;   // a packet begun and not finished
    };

    explicit SdkServer(Events events);
    SdkServer(Events events, Limits limits);
    ~SdkServer() override;

    // On the server's thread. Listens on the loopback addresses (IPv4 and,
    // where the system has it, IPv6) or on every address; port 0 lets the
    // system choose. Returns the port, or 0 with the reason.
    uint16_t Listen(uint16_t port, bool beyondLoopback, std::string* error);
    // Closes every connection and stops listening.
    void Close();
    // What clients see of the keyboard from now on; each client hears
    // that the device list changed. Until then, and after Unplugged, the
    // server lists no controller.
    void SetKeyboard(sdk::Controller controller, LightingState lighting);
    void Unplugged();
    int ClientCount() const { return int(clients_.size()); }

private:
    struct Client;
    void Accept(QTcpServer* server);
    void Read(Client& client);
    // False when the packet closed the client.
    bool Handle(Client& client, const sdk::Header& header, std::span<const uint8_t> payload);
    void Reply(Client& client, uint32_t device, uint32_t id, std::span<const uint8_t> payload);
    void Drop(Client& client, const std::string& reason);
    void Forget(Client* client);
    void ColorsChanged();

    Events events_;
    Limits limits_;
    std::vector<QTcpServer*> servers_;
    std::vector<std::unique_ptr<Client>> clients_;
    bool present_ = false;
    sdk::Controller controller_;
    LightingState lighting_;
};

} // namespace t740
