/*
 * Stands in for the transport library with plain functions that share one global State, so a C
 * function table can reach it without an object. FWriteOne records each CTRL write, takes the next
 * script step or the responder, and queues the reply; the Deliver methods queue unsolicited
 * traffic. One worker thread drains the queue in due order and calls the callback that FAsyncRead
 * registered for the delivery's tag, with the state's mutex released. Queries copy what was
 * recorded under that mutex. The constructor must run before any entry point is called, and only
 * one FakePortmux may exist at a time.
 */
#include "FakePortmux.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace t740::fake {

namespace {

// One queued callback invocation; `count` is used only for device-change events, where it replaces
// the byte length in the record.
struct Delivery {
    std::chrono::steady_clock::time_point due;
    uint32_t kind;
    uint32_t tag;
    std::vector<uint8_t> bytes;
    uint32_t count;
};

// Everything the entry points and the worker share, all guarded by `m`; `cv` wakes the worker and
// `idle` wakes WaitIdle.
struct State {
    std::mutex m;
    std::condition_variable cv, idle;
    std::deque<Delivery> queue;
    bool stop = false;
    // True from the moment a delivery is taken off the queue until the worker next finds the queue
    // empty, so a delivery still inside its callback keeps WaitIdle waiting.
    bool busy = false;
    std::thread worker;

    int initResult = 1;
    int deviceCount = 1;
    int deviceCountCalls = 0;
    Responder responder = EchoReply;
    std::deque<Step> script;
    bool recording = true;
    std::vector<Recorded> writes, statusWrites;
    // Filled by FAsyncRead from the selector's usage page, not from the tag the caller passed.
    std::map<uint32_t, RequestCallback> callbacks; // by tag
    std::map<uint32_t, std::vector<uint32_t>> asyncChecksums;
    std::map<uint32_t, uint32_t> unitTags;
    std::vector<uint32_t> deleted;
    uint32_t nextUnit = 1;
};

State* g = nullptr;

void Enqueue(Delivery d) {
    {
        std::lock_guard lock(g->m);
        // Keep deliveries in due order so a delayed reply cannot block later ones.
        auto it = g->queue.begin();
        while (it != g->queue.end() && it->due <= d.due) ++it;
        g->queue.insert(it, std::move(d));
    }
    g->cv.notify_all();
}

void Run() {
    std::unique_lock lock(g->m);
    for (;;) {
        // Stop is checked before the queue, so deliveries still queued at destruction are dropped
        // unmade.
        if (g->stop) return;
        if (g->queue.empty()) {
            g->busy = false;
            g->idle.notify_all();
            g->cv.wait(lock);
            continue;
        }
        const auto due = g->queue.front().due;
        // Only the front needs checking: the queue is sorted, so nothing behind it is due sooner.
        if (std::chrono::steady_clock::now() < due) {
            g->cv.wait_until(lock, due);
            continue;
        }
        g->busy = true;
        Delivery d = std::move(g->queue.front());
        g->queue.pop_front();
        auto it = g->callbacks.find(d.tag);
        RequestCallback cb = it == g->callbacks.end() ? nullptr : it->second;
        // Unlocked during the callback so it can call back into the fake, such as a write from
        // inside a reply handler, without deadlocking on `m`.
        lock.unlock();
        if (cb) {
            RequestReportInfo info{};
            SetReportOf(&info, d.bytes.data());
            RequestRecord record{d.tag,
                                 d.kind == kEventDeviceChange ? d.count : uint32_t(d.bytes.size()),
                                 d.bytes.data(), &info};
            RequestEvent event{d.kind, 0, &record};
            cb(&event);
        }
        lock.lock();
    }
}

int FInit(int) {
    return g->initResult;
}
int FDebug(int) {
    return 1;
}
int FEnd() {
    return 1;
}

int FGetDeviceCount(const DeviceSelector*, RequestCallback, uint32_t, uint32_t, uint32_t*) {
    std::lock_guard lock(g->m);
    ++g->deviceCountCalls;
    return g->deviceCount;
}

// Selectors are told apart by usage page alone; any page other than CTRL, CONS and LED maps to the
// status tag.
uint32_t TagOf(const DeviceSelector* s) {
    if (s->usagePage == kSelectorCtrl.usagePage) return kTagCtrl;
    if (s->usagePage == kSelectorCons.usagePage) return kTagCons;
    if (s->usagePage == kSelectorLed.usagePage) return kTagLed;
    return kTagStat;
}

// Each call registers the callback under the selector's tag and hands out a fresh unit id from the
// counter that status writes also draw from.
int FAsyncRead(const DeviceSelector* s, RequestCallback cb, uint32_t tag, uint32_t checksum,
               uint32_t* unit) {
    std::lock_guard lock(g->m);
    g->callbacks[TagOf(s)] = cb;
    g->asyncChecksums[tag].push_back(checksum);
    const uint32_t id = g->nextUnit++;
    g->unitTags[id] = tag;
    if (unit) *unit = id;
    return 1;
}

int FDeleteUnit(uint32_t unit) {
    std::lock_guard lock(g->m);
    g->deleted.push_back(unit);
    return 1;
}
int FDeleteHandle(void*) {
    return 1;
}

int FWriteOne(const DeviceSelector*, RequestCallback, uint32_t tag, const uint8_t* data,
              uint32_t length, uint32_t checksum, uint32_t*) {
    // Zero-filled first and copied at most 64 bytes, so a short write leaves the packet's tail
    // zero.
    Packet p{};
    std::memcpy(p.data(), data, std::min<uint32_t>(length, 64));
    // When the script is empty the default Step stays Reply with no bytes and no delay, meaning
    // the responder answers at once.
    Step step;
    Responder responder;
    {
        std::lock_guard lock(g->m);
        if (g->recording) g->writes.push_back(Recorded{tag, p, {}, checksum});
        if (!g->script.empty()) {
            step = g->script.front();
            g->script.pop_front();
        }
        // Copied under the lock and called after it is released, so a responder with its own mutex
        // never nests inside `m`.
        responder = g->responder;
    }
    if (step.kind == Step::Refuse) return 0;
    if (step.kind == Step::Drop) return 1;
    // The boot packet gets no answer.
    if (p[packet::kCommand] == CMD_BOOT) return 1;
    const Packet reply = step.reply ? *step.reply : responder(p);
    // Every reply comes back on the CTRL tag, whatever tag the write used.
    Enqueue(Delivery{std::chrono::steady_clock::now() + step.delay, kEventDataReceived, kTagCtrl,
                     std::vector<uint8_t>(reply.begin(), reply.end()), 0});
    return 1;
}

int FStatusWrite(const DeviceSelector*, RequestCallback, uint32_t tag, const uint8_t* data,
                 uint32_t length, uint32_t checksum, uint32_t* unit) {
    std::lock_guard lock(g->m);
    g->statusWrites.push_back(
        Recorded{tag, {}, std::vector<uint8_t>(data, data + length), checksum});
    // The unit id is not added to unitTags.
    if (unit) *unit = g->nextUnit++;
    return 1;
}

} // namespace

Packet EchoReply(const Packet& request) {
    return ReplyWith(request, 0);
}

// Example: request with status 5 and payload 1..N, data {7,8} gives a copy of the request with
// status 0, payload 7, 8 and then zeros; data longer than the payload is cut to fit. SealPacket
// runs last, after status and payload are final.
Packet ReplyWith(const Packet& request, uint8_t status, std::vector<uint8_t> data) {
    Packet r = request;
    r[packet::kStatus] = status;
    std::memset(r.data() + packet::kPayload, 0, kPacketPayloadSize);
    std::copy_n(data.begin(), std::min(data.size(), kPacketPayloadSize),
                r.data() + packet::kPayload);
    SealPacket(r.data());
    return r;
}

FakePortmux::FakePortmux() {
    // Any earlier State is not kept; `g` must be null here for the one-at-a-time rule to hold.
    g = new State;
    g->worker = std::thread(Run);
}

FakePortmux::~FakePortmux() {
    {
        std::lock_guard lock(g->m);
        g->stop = true;
    }
    g->cv.notify_all();
    // Joined before delete because the worker reads `g` until it returns.
    g->worker.join();
    delete g;
    g = nullptr;
}

PortmuxApi FakePortmux::Api() const {
    PortmuxApi a;
    a.Init = FInit;
    a.Debug = FDebug;
    a.End = FEnd;
    a.RequestGetDeviceCount = FGetDeviceCount;
    a.RequestAsyncRead = FAsyncRead;
    a.DeleteRequestFromUnitId = FDeleteUnit;
    a.DeleteRequestFromHandle = FDeleteHandle;
    // Both write entry points share one function, so either kind of write lands in Writes and
    // follows the script.
    a.RequestWrite = FWriteOne;
    a.RequestWriteOne = FWriteOne;
    // All three status entry points are recorded together in StatusWrites.
    a.RequestStatusGet = FStatusWrite;
    a.RequestStatusWrite = FStatusWrite;
    a.RequestStatusSetFeature = FStatusWrite;
    return a;
}

void FakePortmux::SetInitResult(int r) {
    std::lock_guard l(g->m);
    g->initResult = r;
}
void FakePortmux::SetDeviceCount(int n) {
    std::lock_guard l(g->m);
    g->deviceCount = n;
}
void FakePortmux::SetResponder(Responder r) {
    std::lock_guard l(g->m);
    g->responder = std::move(r);
}
void FakePortmux::Script(std::vector<Step> steps) {
    std::lock_guard l(g->m);
    // Replaces whatever steps were left, rather than appending.
    g->script.assign(steps.begin(), steps.end());
}

void FakePortmux::SetRecording(bool on) {
    std::lock_guard l(g->m);
    g->recording = on;
}

void FakePortmux::DeliverCtrl(const Packet& bytes, std::chrono::milliseconds delay) {
    Enqueue(Delivery{std::chrono::steady_clock::now() + delay, kEventDataReceived, kTagCtrl,
                     std::vector<uint8_t>(bytes.begin(), bytes.end()), 0});
}

void FakePortmux::DeliverCons(uint16_t code) {
    std::vector<uint8_t> report(64, 0);
    // Little-endian: code 0x1234 gives report bytes 0x34, 0x12, then 62 zeros.
    report[0] = uint8_t(code & 0xFF);
    report[1] = uint8_t(code >> 8);
    Enqueue(Delivery{std::chrono::steady_clock::now(), kEventDataReceived, kTagCons, report, 0});
}

void FakePortmux::DeliverDeviceChange(int count) {
    Enqueue(Delivery{
        std::chrono::steady_clock::now(), kEventDeviceChange, kTagCtrl, {}, uint32_t(count)});
}

void FakePortmux::WaitIdle() {
    std::unique_lock lock(g->m);
    // Returns only once the worker has found the queue empty after its last delivery; the
    // predicate guards against wakeups that come early or were already signalled.
    g->idle.wait(lock, [] { return g->queue.empty() && !g->busy; });
}

std::vector<Recorded> FakePortmux::Writes() const {
    std::lock_guard l(g->m);
    return g->writes;
}
std::vector<Recorded> FakePortmux::StatusWrites() const {
    std::lock_guard l(g->m);
    return g->statusWrites;
}
int FakePortmux::DeviceCountCalls() const {
    std::lock_guard l(g->m);
    return g->deviceCountCalls;
}
int FakePortmux::AsyncReads(uint32_t tag) const {
    std::lock_guard l(g->m);
    auto it = g->asyncChecksums.find(tag);
    return it == g->asyncChecksums.end() ? 0 : int(it->second.size());
}
std::vector<uint32_t> FakePortmux::AsyncReadChecksums(uint32_t tag) const {
    std::lock_guard l(g->m);
    // `operator[]` adds an empty entry for a tag never read, and that empty list is what is
    // returned.
    return g->asyncChecksums[tag];
}
std::vector<uint32_t> FakePortmux::DeletedUnits() const {
    std::lock_guard l(g->m);
    return g->deleted;
}

} // namespace t740::fake
