/*
 * Implements the transport entry points over a HidLayer. Init starts the layer, makes an eventfd
 * that stops the monitor thread, takes a first snapshot and starts MonitorLoop, which calls
 * Refresh after each hot-plug change. Refresh swaps in the node list under mutex_, bumps
 * generation_ and wakes every registration. Each AsyncRead runs a reader thread that opens its
 * selector's node, delivers reports and, for CTRL selectors, keyboard counts, and reopens after a
 * failure. Writes use the same snapshot and keep one cached handle per path under writeMutex_. End
 * stops the monitor before the readers.
 */
#include "portmux/Transport.h"

#include "portmux/EntryPoints.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <pthread.h>
#include <set>
#include <sys/eventfd.h>
#include <unistd.h>

namespace t740::portmux {

namespace {

// The size of the CTRL report; WriteOne pads shorter data to this length.
constexpr size_t kCtrlReportSize = 64;
// hidraw hands over at most this many bytes per report.
constexpr size_t kMaxReportSize = 4096;

// Linux thread names hold at most 15 characters; a failure here is ignored.
void NameThread(const char* name) {
    pthread_setname_np(pthread_self(), name);
}

} // namespace

// unit, stop, wake and thread serve Registrations. counts is filled by Refresh and swapped out by
// the reader, always under mutex_.
struct Transport::Registration {
    uint32_t unit = 0;
    DeviceSelector selector{};
    RequestCallback callback = nullptr;
    uint32_t tag = 0;
    bool countEvents = false; // the CTRL registration also hears plug and unplug
    std::deque<int> counts;   // keyboard counts not yet delivered
    bool stop = false;
    std::condition_variable wake;
    std::thread thread;
    // Owned by the reader thread once it runs.
    std::unique_ptr<HidPort> port;
    Target target;
    // The generation_ whose snapshot the reader last searched. generation_ starts at 1 and only
    // grows, so 0 forces a new search.
    uint64_t seenGeneration = 0;
};

Transport::Transport(std::unique_ptr<HidLayer> layer, TransportOptions options)
    : layer_(std::move(layer)), options_(options) {}

Transport::~Transport() {
    End();
}

// Prints only when the debug level is above 0; text past 511 characters is cut off.
void Transport::Log(const char* format, ...) {
    if (debug_.load() <= 0) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text);
}

// lifeMutex_ keeps Init and End from overlapping. The debug level is read from the environment
// even when already initialised, which returns 1.
int Transport::Init(int) {
    std::lock_guard life(lifeMutex_);
    if (const char* level = std::getenv("T740LMX_PORTMUX_DEBUG")) debug_.store(std::atoi(level));
    {
        std::lock_guard lock(mutex_);
        if (initialised_) return 1;
    }
    if (!layer_->Start()) return 0;
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0) {
        layer_->Stop();
        return 0;
    }
    // The first snapshot is taken before initialised_ is set, so no entry point sees an
    // initialised transport without a keyboard count.
    Refresh();
    {
        std::lock_guard lock(mutex_);
        initialised_ = true;
    }
    monitor_ = std::thread(&Transport::MonitorLoop, this);
    return 1;
}

int Transport::End() {
    std::lock_guard life(lifeMutex_);
    std::vector<std::shared_ptr<Registration>> stopping;
    {
        std::lock_guard lock(mutex_);
        if (!initialised_) return 1;
        // Clearing initialised_ first makes AsyncRead and WriteReport refuse from here on.
        // Removing the registrations sets their stop flags and wakes them.
        initialised_ = false;
        stopping = registrations_.RemoveAll();
    }
    const uint64_t one = 1;
    // A readable eventfd makes WaitForChange return false, which ends MonitorLoop.
    if (write(stopFd_, &one, sizeof one) < 0) Log("cannot signal the monitor: %s", strerror(errno));
    // The monitor is joined before stopFd_ is closed, so it never polls a closed fd.
    if (monitor_.joinable()) monitor_.join();
    close(stopFd_);
    stopFd_ = -1;
    // Readers are joined without mutex_, which they take to finish. A reader calling End from its
    // own callback is detached instead.
    for (auto& r : stopping) Registrations<Registration>::Stop(*r);
    {
        std::lock_guard lock(writeMutex_);
        // Cached write handles are closed before the layer's Stop shuts hidapi down.
        writePorts_.clear();
    }
    {
        std::lock_guard lock(mutex_);
        nodes_.clear();
        // The next Init starts counting from no keyboards.
        count_ = 0;
    }
    layer_->Stop();
    return 1;
}

int Transport::Debug(int level) {
    debug_.store(level);
    return 1;
}

void Transport::MonitorLoop() {
    NameThread("portmux-udev");
    while (layer_->WaitForChange(stopFd_)) Refresh();
}

// Enumeration runs outside mutex_, so entry points are not blocked during it; refreshMutex_ is
// always taken before mutex_. Init, MonitorLoop and readers whose node failed all call it.
void Transport::Refresh() {
    // One enumeration at a time, so an older view never replaces a newer one.
    std::lock_guard refreshing(refreshMutex_);
    std::vector<HidNode> nodes = layer_->Enumerate(kVendorId, kProductId);
    std::lock_guard lock(mutex_);
    std::set<std::string> present;
    for (const HidNode& n : nodes) present.insert(n.path);
    for (const HidNode& n : nodes_)
        if (!present.count(n.path)) ++pathEpoch_[n.path];
    nodes_ = std::move(nodes);
    ++generation_;
    // A count event is queued only when the number changes, and only for registrations that asked
    // for counts.
    const int count = CountLocked(kSelectorCtrl);
    if (count != count_) {
        Log("keyboards attached: %d", count);
        count_ = count;
        // Once every keyboard is gone, the permission warning can be printed again for the next
        // plug.
        if (count == 0) permissionWarned_ = false;
        for (auto& [unit, r] : registrations_.All())
            if (r->countEvents) r->counts.push_back(count);
    }
    // Every reader is woken, count change or not, so those without a port search the new snapshot.
    for (auto& [unit, r] : registrations_.All()) r->wake.notify_all();
}

// Returns the first collection, in node order, that matches. It is marked shared when its node has
// more than one collection; a path that never vanished has epoch 0.
std::optional<Transport::Target> Transport::FindLocked(const DeviceSelector& selector) const {
    for (const HidNode& node : nodes_) {
        for (const HidCollection& c : node.collections) {
            if (!SelectorMatches(selector, kVendorId, kProductId, c.usagePage, c.usage)) continue;
            auto epoch = pathEpoch_.find(node.path);
            return Target{node.path, c.reportIds, node.collections.size() > 1,
                          epoch == pathEpoch_.end() ? 0 : epoch->second};
        }
    }
    return std::nullopt;
}

// Counts nodes, not collections: a node with several matching collections counts once.
int Transport::CountLocked(const DeviceSelector& selector) const {
    int count = 0;
    for (const HidNode& node : nodes_)
        count += std::any_of(
            node.collections.begin(), node.collections.end(), [&](const HidCollection& c) {
                return SelectorMatches(selector, kVendorId, kProductId, c.usagePage, c.usage);
            });
    return count;
}

int Transport::GetDeviceCount(const DeviceSelector* selector, RequestCallback callback,
                              uint32_t tag, uint32_t checksum, uint32_t*) {
    if (!ChecksumValid(selector, callback, tag, nullptr, 0, checksum)) return 0;
    // Answered from what the monitor last saw: the program asks before every
    // exchange, and enumerating each time would cost more than the exchange.
    std::lock_guard lock(mutex_);
    // An uninitialised transport reports 0 keyboards.
    return initialised_ ? CountLocked(*selector) : 0;
}

int Transport::AsyncRead(const DeviceSelector* selector, RequestCallback callback, uint32_t tag,
                         uint32_t checksum, uint32_t* unitId) {
    // The unit id is 0 on every failure path.
    if (unitId) *unitId = 0;
    if (!callback || !ChecksumValid(selector, callback, tag, nullptr, 0, checksum)) return 0;
    auto r = std::make_shared<Registration>();
    r->selector = *selector;
    r->callback = callback;
    r->tag = tag;
    const DeviceSelector& ctrl = kSelectorCtrl;
    // Registrations whose selector matches the CTRL interface also receive keyboard counts.
    r->countEvents =
        SelectorMatches(*selector, ctrl.vendorId, ctrl.productId, ctrl.usagePage, ctrl.usage);
    std::optional<Target> target;
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        // initialised_ is checked here and again below, because End may run while the node is
        // being opened without the lock.
        if (!initialised_) return 0;
        target = FindLocked(*selector);
        generation = generation_;
    }
    // Opened here, not on the reader thread, so a reply to a write made right
    // after this call returns is not missed.
    if (target) {
        int error = 0;
        r->port = layer_->Open(target->path, error);
        if (r->port) {
            r->target = *target;
            // Recording the generation keeps the reader from searching again for a snapshot it
            // already used.
            r->seenGeneration = generation;
        } else {
            Log("cannot open %s yet: %s", target->path.c_str(), strerror(error));
        }
    }
    std::lock_guard lock(mutex_);
    // If End ran meanwhile, r and any port it opened are freed when r goes out of scope.
    if (!initialised_) return 0;
    const uint32_t unit =
        registrations_.Start(r, [this](std::shared_ptr<Registration> s) { ReaderLoop(s); });
    if (unitId) *unitId = unit;
    return 1;
}

// Delete removes the registration under mutex_ and joins its thread outside it, so the reader can
// take mutex_ to finish. An unknown unit gives 0.
int Transport::DeleteFromUnitId(uint32_t unitId) {
    return registrations_.Delete(mutex_, unitId) ? 1 : 0;
}

int Transport::DeleteFromHandle(void*) {
    return 0; // no handles are handed out
}

void Transport::ReaderLoop(std::shared_ptr<Registration> r) {
    char name[16];
    std::snprintf(name, sizeof name, "portmux-%u", r->unit);
    NameThread(name);
    std::vector<uint8_t> buffer(kMaxReportSize);
    // After a failed node: when to try it again without a hot-plug event.
    using Clock = std::chrono::steady_clock;
    // max means no timed retry is pending.
    Clock::time_point retryAt = Clock::time_point::max();
    for (;;) {
        std::deque<int> counts;
        std::optional<Target> target;
        {
            std::unique_lock lock(mutex_);
            // With a port open the reader never waits here: each pass picks up stop and queued
            // counts, then reads again.
            if (!r->port) {
                auto ready = [&] {
                    return r->stop || !r->counts.empty() || generation_ != r->seenGeneration;
                };
                if (retryAt != Clock::time_point::max()) {
                    // A timeout with nothing ready clears seenGeneration, so this pass searches
                    // again, as after a plug.
                    if (!r->wake.wait_until(lock, retryAt, ready)) r->seenGeneration = 0;
                } else {
                    r->wake.wait(lock, ready);
                }
            }
            if (r->stop) break;
            counts.swap(r->counts);
            // The reader searches only while it has no port and the snapshot is newer than the one
            // it last searched.
            if (!r->port && generation_ != r->seenGeneration) {
                r->seenGeneration = generation_;
                retryAt = Clock::time_point::max();
                target = FindLocked(r->selector);
            }
        }
        // Opening and callbacks run outside mutex_, so a callback can call entry points that take
        // it.
        if (target) {
            r->port = OpenForReader(*r, target->path);
            if (r->port) {
                r->target = *target;
                Log("reading %s for unit %u", target->path.c_str(), r->unit);
            }
        }
        // Count events carry the tag and the count, with no data.
        for (int count : counts) {
            RequestRecord record{r->tag, uint32_t(count), nullptr, nullptr};
            RequestEvent event{kEventDeviceChange, 0, &record};
            r->callback(&event);
        }
        if (!r->port) continue;

        // The read gives up after readTimeoutMs, so a stop request is noticed within about that
        // long.
        const int n = r->port->Read(buffer.data(), buffer.size(), options_.readTimeoutMs);
        if (n < 0) {
            // The node failed, almost always because the keyboard went away.
            // Release it; a plug (or a pause) brings the next attempt.
            Log("unit %u lost %s", r->unit, r->target.path.c_str());
            r->port.reset();
            // The hang-up can come before the hot-plug event: look now too.
            Refresh();
            // If no new snapshot finds the node first, the wait above times out and searches again
            // after readFailurePause.
            retryAt = Clock::now() + options_.readFailurePause;
            continue;
        }
        // 0 is a read timeout, not a failure.
        if (n == 0) continue;
        const std::vector<uint8_t>& ids = r->target.reportIds;
        // On a node shared with other collections only this collection's
        // reports are ours.
        if (r->target.shared && !ids.empty() &&
            std::find(ids.begin(), ids.end(), buffer[0]) == ids.end())
            continue;
        RequestReportInfo info{};
        // With report ids the report proper follows the id byte.
        SetReportOf(&info, ids.empty() ? buffer.data() : buffer.data() + 1);
        RequestRecord record{r->tag, uint32_t(n), buffer.data(), &info};
        RequestEvent event{kEventDataReceived, 0, &record};
        r->callback(&event);
    }
    r->port.reset();
}

// EACCES and EPERM are retried every permissionPause until permissionWindow has passed (with the
// defaults, about 20 tries in 2000 ms), then warned about. Other errors give up at once, and a
// stop during a pause returns null.
std::unique_ptr<HidPort> Transport::OpenForReader(Registration& r, const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int error = 0;
        if (auto port = layer_->Open(path, error)) return port;
        if (error != EACCES && error != EPERM) {
            Log("cannot open %s: %s", path.c_str(), strerror(error));
            return nullptr;
        }
        if (std::chrono::steady_clock::now() - start >= options_.permissionWindow) {
            WarnPermission(path);
            return nullptr;
        }
        std::unique_lock lock(mutex_);
        // wait_for returns true only if stop was set, which ends the retries.
        if (r.wake.wait_for(lock, options_.permissionPause, [&] { return r.stop; })) return nullptr;
    }
}

// Warns once until Refresh sees no keyboards; the flag is set under the lock and the message
// printed outside it.
void Transport::WarnPermission(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        if (permissionWarned_) return;
        permissionWarned_ = true;
    }
    std::fprintf(stderr,
                 "%s: the keyboard is attached but %s cannot be opened (permission denied); "
                 "install the udev rule %s into /etc/udev/rules.d, run "
                 "'udevadm control --reload', then plug the keyboard in again\n",
                 program_invocation_short_name, path.c_str(), kUdevRuleName);
}

// The target is found under mutex_, and writing holds only writeMutex_, so a slow write does not
// block readers or Refresh. A slot is created on first use of a path.
bool Transport::WriteReport(const DeviceSelector& selector, const uint8_t* bytes, size_t length,
                            bool feature) {
    std::optional<Target> target;
    {
        std::lock_guard lock(mutex_);
        if (!initialised_) return false;
        target = FindLocked(selector);
    }
    if (!target) return false;
    std::lock_guard lock(writeMutex_);
    WritePort& slot = writePorts_[target->path];
    // A node that went away and came back under the same name needs a fresh
    // handle; a failed write gets one more try on a fresh handle too.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A missing handle, or an epoch that changed since the handle was opened, means opening
        // the node again.
        if (!slot.port || slot.epoch != target->epoch) {
            int error = 0;
            slot.port = layer_->Open(target->path, error);
            slot.epoch = target->epoch;
            if (!slot.port) {
                Log("cannot open %s for writing: %s", target->path.c_str(), strerror(error));
                return false;
            }
        }
        const int written =
            feature ? slot.port->SendFeature(bytes, length) : slot.port->Write(bytes, length);
        // A short or failed write drops the handle, so the second pass reopens; there are at most
        // two attempts.
        if (written == int(length)) return true;
        slot.port.reset();
    }
    return false;
}

int Transport::Write(const DeviceSelector* selector, RequestCallback callback, uint32_t tag,
                     const uint8_t* data, uint32_t length, uint32_t checksum, uint32_t*) {
    // The length must be between 1 and kMaxReportSize bytes.
    if (!data || length == 0 || length > kMaxReportSize ||
        !ChecksumValid(selector, callback, tag, data, length, checksum))
        return 0;
    return WriteReport(*selector, data, length, false) ? 1 : 0;
}

int Transport::WriteOne(const DeviceSelector* selector, RequestCallback callback, uint32_t tag,
                        const uint8_t* data, uint32_t length, uint32_t checksum, uint32_t*) {
    if (!data || length == 0 || length > kCtrlReportSize ||
        !ChecksumValid(selector, callback, tag, data, length, checksum))
        return 0;
    // The vendor report is always 64 bytes; a shorter request is padded.
    uint8_t report[kCtrlReportSize] = {};
    std::memcpy(report, data, length);
    // Always sends all 64 bytes; the rest of report stays zero.
    return WriteReport(*selector, report, sizeof report, false) ? 1 : 0;
}

int Transport::StatusGet(const DeviceSelector*, RequestCallback, uint32_t, const uint8_t*, uint32_t,
                         uint32_t, uint32_t* unitId) {
    // Nothing can be returned through a read-only buffer; the program never
    // asks.
    if (unitId) *unitId = 0;
    return 0;
}

int Transport::StatusWrite(const DeviceSelector* selector, RequestCallback callback, uint32_t tag,
                           const uint8_t* data, uint32_t length, uint32_t checksum,
                           uint32_t* unitId) {
    if (unitId) *unitId = 0;
    if (!data || length == 0 || length > kMaxReportSize ||
        !ChecksumValid(selector, callback, tag, data, length, checksum))
        return 0;
    const bool ok = WriteReport(*selector, data, length, false);
    // The unit id is handed out even when the write failed. It belongs to no registration; mutex_
    // guards the counter that Start also uses.
    if (unitId) {
        std::lock_guard lock(mutex_);
        *unitId = registrations_.NextUnit();
    }
    return ok ? 1 : 0;
}

int Transport::StatusSetFeature(const DeviceSelector* selector, RequestCallback callback,
                                uint32_t tag, const uint8_t* data, uint32_t length,
                                uint32_t checksum, uint32_t* unitId) {
    if (unitId) *unitId = 0;
    if (!data || length == 0 || length > kMaxReportSize ||
        !ChecksumValid(selector, callback, tag, data, length, checksum))
        return 0;
    // The same lookup and retry as Write, sent as a feature report.
    return WriteReport(*selector, data, length, true) ? 1 : 0;
}

} // namespace t740::portmux
