// A scripted HID layer for the transport's logic: nodes come and go on the
// test's word, opens can be refused, and each node's input reports come from
// the test or from a responder that answers writes.
#pragma once

#include "portmux/HidLayer.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace t740::portmux::fake {

using Bytes = std::vector<uint8_t>;

class FakeHid : public std::enable_shared_from_this<FakeHid> {
public:
    FakeHid();
    ~FakeHid();

    // The layer handed to the transport; it shares this state.
    std::unique_ptr<HidLayer> Layer();

    void Attach(const std::vector<HidNode>& nodes); // and signals a change
    void Detach(const std::string& path);           // its open ports fail; signals a change
    // Opens of path fail with error for this long from now.
    void RefuseOpens(const std::string& path, int error, std::chrono::milliseconds duration);

    // Queues an input report on every open port of path.
    void Input(const std::string& path, const Bytes& report);
    // Answers each write to path with an input report (none when it returns nothing).
    using Responder = std::function<std::optional<Bytes>(const Bytes& written)>;
    void SetResponder(const std::string& path, Responder responder);

    std::vector<Bytes> Writes(const std::string& path) const;
    std::vector<Bytes> Features(const std::string& path) const;
    int Opens(const std::string& path) const;     // successful opens
    int OpenPorts(const std::string& path) const; // ports still open and alive
    int OpenAttempts() const;
    int ReadCalls() const;
    int EnumerateCalls() const;

private:
    friend class Layer;
    friend class Port;
    struct PortState {
        std::string path;
        std::deque<Bytes> input;
        bool dead = false;
        bool closed = false;
    };

    mutable std::mutex m_;
    std::condition_variable input_;
    std::map<std::string, HidNode> nodes_;
    std::vector<std::shared_ptr<PortState>> ports_;
    std::map<std::string, std::pair<int, std::chrono::steady_clock::time_point>> refusals_;
    std::map<std::string, Responder> responders_;
    std::map<std::string, std::vector<Bytes>> writes_, features_;
    std::map<std::string, int> opens_;
    int openAttempts_ = 0, readCalls_ = 0, enumerateCalls_ = 0;
    int changeFd_ = -1;
};

// Collections of the keyboard as tests lay them out.
HidCollection Ctrl();
HidCollection Cons();
HidCollection Led();
HidCollection Stat();

} // namespace t740::portmux::fake
