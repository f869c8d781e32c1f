/*
 * Implements the scripted HID layer behind FakeHid. Layer and Port each hold a shared_ptr to one
 * FakeHid, whose mutex m_ guards all of its maps and counters. Attach and Detach edit nodes_ and
 * bump the eventfd changeFd_, which WaitForChange polls. Input and Detach wake reads blocked on
 * the condition variable input_. Each successful Open adds a PortState to ports_, and that entry
 * stays there after the port closes or dies, so Input and OpenPorts filter on the dead and closed
 * flags instead. A responder's reply to a write is fed back through Input as a report on the same
 * path.
 */
#include "FakeHidLayer.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace t740::portmux::fake {

class Port : public HidPort {
public:
    Port(std::shared_ptr<FakeHid> hid, std::shared_ptr<FakeHid::PortState> state)
        : hid_(std::move(hid)), state_(std::move(state)) {}
    // The port is only flagged as closed, not removed, so later Input calls skip it and OpenPorts
    // stops counting it.
    ~Port() override {
        std::lock_guard lock(hid_->m_);
        state_->closed = true;
    }
    int Write(const uint8_t* data, size_t length) override { return Send(data, length, false); }
    int SendFeature(const uint8_t* data, size_t length) override {
        return Send(data, length, true);
    }
    // Waits up to timeoutMs for a report. It returns -1 once the node is detached and 0 on
    // timeout. Otherwise it copies at most capacity bytes and drops the rest of that report: a
    // 64-byte report read into capacity 10 gives 10.
    int Read(uint8_t* buffer, size_t capacity, int timeoutMs) override {
        std::unique_lock lock(hid_->m_);
        ++hid_->readCalls_;
        hid_->input_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return state_->dead || !state_->input.empty(); });
        if (state_->dead) return -1;
        if (state_->input.empty()) return 0;
        Bytes report = std::move(state_->input.front());
        state_->input.pop_front();
        const size_t n = std::min(capacity, report.size());
        std::copy(report.begin(), report.begin() + long(n), buffer);
        return int(n);
    }

private:
    // The bytes are recorded under the lock, but the responder runs after the lock is released.
    // Its reply goes through FakeHid::Input, which locks m_ again, and std::mutex is not
    // recursive.
    int Send(const uint8_t* data, size_t length, bool feature) {
        Bytes bytes(data, data + length);
        FakeHid::Responder responder;
        {
            std::lock_guard lock(hid_->m_);
            if (state_->dead) return -1;
            (feature ? hid_->features_ : hid_->writes_)[state_->path].push_back(bytes);
            if (!feature) {
                auto it = hid_->responders_.find(state_->path);
                if (it != hid_->responders_.end()) responder = it->second;
            }
        }
        if (responder)
            if (std::optional<Bytes> reply = responder(bytes)) hid_->Input(state_->path, *reply);
        return int(length);
    }

    std::shared_ptr<FakeHid> hid_;
    std::shared_ptr<FakeHid::PortState> state_;
};

class Layer : public HidLayer {
public:
    explicit Layer(std::shared_ptr<FakeHid> hid) : hid_(std::move(hid)) {}
    // As a udev monitor made now: changes from before it are not reported
    // (else a slow start sees an attach from before Init as a new change).
    bool Start() override {
        uint64_t value;
        // changeFd_ is nonblocking, so once the counter is drained the read fails and the loop
        // ends.
        while (read(hid_->changeFd_, &value, sizeof value) > 0) {
        }
        return true;
    }
    void Stop() override {}
    // Vendor and product are ignored; every attached node is returned in path order.
    std::vector<HidNode> Enumerate(uint16_t, uint16_t) override {
        std::lock_guard lock(hid_->m_);
        ++hid_->enumerateCalls_;
        std::vector<HidNode> out;
        for (auto& [path, node] : hid_->nodes_) out.push_back(node);
        return out;
    }
    std::unique_ptr<HidPort> Open(const std::string& path, int& error) override {
        std::lock_guard lock(hid_->m_);
        // The attempt is counted even when the open fails.
        ++hid_->openAttempts_;
        auto refusal = hid_->refusals_.find(path);
        // The refusal is checked before existence, so a refused path reports the refusal's error
        // even while it is attached. An expired entry stays in the map but no longer applies.
        if (refusal != hid_->refusals_.end() &&
            std::chrono::steady_clock::now() < refusal->second.second) {
            error = refusal->second.first;
            return nullptr;
        }
        if (!hid_->nodes_.count(path)) {
            error = ENOENT;
            return nullptr;
        }
        auto state = std::make_shared<FakeHid::PortState>();
        state->path = path;
        hid_->ports_.push_back(state);
        ++hid_->opens_[path];
        return std::make_unique<Port>(hid_, state);
    }
    // Returns true after a change was signalled. It returns false when stopFd is readable, even if
    // a change is pending too, and when poll or read fails.
    bool WaitForChange(int stopFd) override {
        pollfd fds[2] = {{stopFd, POLLIN, 0}, {hid_->changeFd_, POLLIN, 0}};
        while (poll(fds, 2, -1) < 0) {
            if (errno != EINTR) return false;
        }
        if (fds[0].revents) return false;
        uint64_t value;
        // Reading an eventfd resets its counter, so several Attach or Detach calls before this
        // wake it only once.
        if (read(hid_->changeFd_, &value, sizeof value) < 0) return false;
        return true;
    }

private:
    std::shared_ptr<FakeHid> hid_;
};

// Nonblocking, so the drain loop in Start ends.
FakeHid::FakeHid() : changeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
FakeHid::~FakeHid() {
    close(changeFd_);
}

std::unique_ptr<HidLayer> FakeHid::Layer() {
    return std::make_unique<fake::Layer>(shared_from_this());
}

namespace {
void Signal(int fd) {
    const uint64_t one = 1;
    // Aborts rather than let a change go unsignalled.
    if (write(fd, &one, sizeof one) < 0) std::abort();
}
} // namespace

void FakeHid::Attach(const std::vector<HidNode>& nodes) {
    {
        std::lock_guard lock(m_);
        // A node with the same path replaces the earlier one.
        for (const HidNode& n : nodes) nodes_[n.path] = n;
    }
    Signal(changeFd_);
}

void FakeHid::Detach(const std::string& path) {
    {
        std::lock_guard lock(m_);
        nodes_.erase(path);
        for (auto& p : ports_)
            if (p->path == path) p->dead = true;
    }
    input_.notify_all();
    Signal(changeFd_);
}

void FakeHid::RefuseOpens(const std::string& path, int error, std::chrono::milliseconds duration) {
    std::lock_guard lock(m_);
    // A later refusal for the same path replaces the earlier one.
    refusals_[path] = {error, std::chrono::steady_clock::now() + duration};
}

void FakeHid::Input(const std::string& path, const Bytes& report) {
    {
        std::lock_guard lock(m_);
        for (auto& p : ports_)
            if (p->path == path && !p->dead && !p->closed) p->input.push_back(report);
    }
    input_.notify_all();
}

void FakeHid::SetResponder(const std::string& path, Responder responder) {
    std::lock_guard lock(m_);
    responders_[path] = std::move(responder);
}

std::vector<Bytes> FakeHid::Writes(const std::string& path) const {
    std::lock_guard lock(m_);
    auto it = writes_.find(path);
    // Returns a copy, so the caller can keep it while the transport goes on writing.
    return it == writes_.end() ? std::vector<Bytes>{} : it->second;
}

std::vector<Bytes> FakeHid::Features(const std::string& path) const {
    std::lock_guard lock(m_);
    auto it = features_.find(path);
    return it == features_.end() ? std::vector<Bytes>{} : it->second;
}

int FakeHid::Opens(const std::string& path) const {
    std::lock_guard lock(m_);
    auto it = opens_.find(path);
    return it == opens_.end() ? 0 : it->second;
}

int FakeHid::OpenPorts(const std::string& path) const {
    std::lock_guard lock(m_);
    int n = 0;
    for (auto& p : ports_) n += p->path == path && !p->closed && !p->dead;
    return n;
}

int FakeHid::OpenAttempts() const {
    std::lock_guard lock(m_);
    return openAttempts_;
}
int FakeHid::ReadCalls() const {
    std::lock_guard lock(m_);
    return readCalls_;
}
int FakeHid::EnumerateCalls() const {
    std::lock_guard lock(m_);
    return enumerateCalls_;
}

// Each of these gives the usage page, usage and report ids that the descriptor tests expect for
// that collection.
HidCollection Ctrl() {
    return {0xFF1C, 0x0092, {4}};
}
HidCollection Cons() {
    return {0x000C, 0x0001, {3}};
}
HidCollection Led() {
    return {0x0008, 0x0089, {5}};
}
HidCollection Stat() {
    return {0xFFFF, 0x0001, {6}};
}

} // namespace t740::portmux::fake
