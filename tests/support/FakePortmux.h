// A scripted transport library for tests: the twelve entry points as plain
// functions that record every request and answer from a script on a thread
// of their own, as a real library does.
#pragma once

#include "core/device/Packet.h"
#include "core/device/PortmuxAbi.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace t740::fake {

// What the fake does with one CTRL write.
struct Step {
    enum Kind { Reply, Drop, Refuse } kind = Reply;
    std::optional<Packet> reply; // Reply with these bytes; empty: the responder answers
    std::chrono::milliseconds delay{0};
};

inline Step Drop() {
    return Step{Step::Drop, std::nullopt, {}};
}
inline Step Refuse() {
    return Step{Step::Refuse, std::nullopt, {}};
}
inline Step Answer(const Packet& reply, std::chrono::milliseconds delay = {}) {
    return Step{Step::Reply, reply, delay};
}
inline Step Respond() {
    return Step{Step::Reply, std::nullopt, {}};
} // by the responder

struct Recorded {
    uint32_t tag;
    Packet packet;              // CTRL writes (64 bytes)
    std::vector<uint8_t> bytes; // status writes
    uint32_t checksum;
};

// Answers a request when the script has no step for it: by default the
// request echoed with status 0.
using Responder = std::function<Packet(const Packet&)>;
Packet EchoReply(const Packet& request);
Packet ReplyWith(const Packet& request, uint8_t status, std::vector<uint8_t> data = {});

class FakePortmux {
public:
    FakePortmux();  // resets the fake's global state; one instance at a time
    ~FakePortmux(); // stops the answer thread

    PortmuxApi Api() const;

    void SetInitResult(int r);
    void SetDeviceCount(int n);
    void SetResponder(Responder r);
    void Script(std::vector<Step> steps);
    void SetRecording(bool on); // off for benchmarks: writes are not kept

    // Sent on the answer thread, as the library would.
    void DeliverCtrl(const Packet& bytes, std::chrono::milliseconds delay = {});
    void DeliverCons(uint16_t code);
    void DeliverDeviceChange(int count);
    void WaitIdle(); // until every queued delivery has been made

    std::vector<Recorded> Writes() const; // CTRL writes, in order
    std::vector<Recorded> StatusWrites() const;
    int DeviceCountCalls() const;
    int AsyncReads(uint32_t tag) const;
    std::vector<uint32_t> AsyncReadChecksums(uint32_t tag) const;
    std::vector<uint32_t> DeletedUnits() const;
};

} // namespace t740::fake
