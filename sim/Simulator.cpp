/*
 * Simulates the keyboard behind the portmux entry points. Writes to the control interface become
 * timed requests that a device thread answers from an in-memory copy of the keyboard's memory.
 * Replies, device changes and notifications reach each registered reader through that reader's own
 * delivery thread. mutex_ guards the memory, the request queue, the faults, the plug state and the
 * registrations; lifeMutex_ serialises Init, End and AtExit, and saveMutex_ serialises state-file
 * writes, which run with mutex_ released. Requests are accepted only between Init and End, and
 * each fault counter from the settings is consumed one request at a time.
 */
#include "sim/Simulator.h"

#include "portmux/EntryPoints.h"
#include "sim/ControlSocket.h"
#include "sim/StateFile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/prctl.h>

namespace t740::sim {

namespace {

constexpr uint16_t kCodeLayerKey = 767;
constexpr uint16_t kCodeLightingChanged = 1025;
// The longest write WriteOne accepts on the control interface; a longer write is refused with 0.
constexpr size_t kReportSize = 64;
// The longest report accepted by StatusWrite and StatusSetFeature.
constexpr size_t kMaxStatusSize = 64;

struct InterfaceUsage {
    uint16_t page, usage;
};
// CTRL, CONS, LED, STAT, as the keyboard's descriptors name them.
constexpr InterfaceUsage kInterfaces[4] = {
    {0xFF1C, 0x0092}, {0x000C, 0x0001}, {0x0008, 0x0089}, {0xFFFF, 0x0001}};

// Linux limits a thread name to 15 characters; a longer name makes pthread_setname_np fail, and
// the name is then left as it was.
void PrepareThread(const char* name) {
    pthread_setname_np(pthread_self(), name);
    // The timing model sleeps to the microsecond; the default 50 us of
    // timer slack would add to every report.
    prctl(PR_SET_TIMERSLACK, 1UL);
}

// Lowercase hex, space-separated with no leading space: {0x0a, 0xff} gives "0a ff".
std::string Hex(const uint8_t* p, size_t n) {
    std::string out;
    char text[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(text, sizeof text, i ? " %02x" : "%02x", p[i]);
        out += text;
    }
    return out;
}

// Sixteen bytes a line; a run of zero lines at the end is left out.
std::string HexDump(const char* title, const uint8_t* p, size_t n) {
    // used ends just after the last non-zero byte. Lines are printed up to it, each with its full
    // 16 bytes where there are that many, so the last printed line may still show zeros.
    size_t used = n;
    while (used > 0 && p[used - 1] == 0) --used;
    std::string out = std::string("[") + title + "] " + std::to_string(n) + " bytes\n";
    char offset[32];
    for (size_t at = 0; at < used; at += 16) {
        std::snprintf(offset, sizeof offset, "%04zx: ", at);
        out += offset + Hex(p + at, std::min<size_t>(16, n - at)) + "\n";
    }
    // The zero tail is reported from the first line not printed. For example, n 44 with used 20
    // prints the lines at 0 and 16 and then notes "zero from 32". All-zero memory prints no lines
    // and "zero from 0".
    if (used < n) out += "(zero from " + std::to_string((used + 15) / 16 * 16) + ")\n";
    return out;
}

// Set by Instance() on first use. The Simulator is created with new and is never destroyed, so it
// is still valid while g_saveAtExit's destructor runs at exit.
Simulator* g_instance = nullptr;

// The memory is kept when the process ends with unsaved writes (a program
// that exits without ending its session), and the control socket goes.
struct SaveAtExit {
    // Runs during static destruction; it does nothing if Instance() was never called.
    ~SaveAtExit() {
        if (g_instance) g_instance->AtExit();
    }
} g_saveAtExit;

} // namespace

// Starts from factory memory; a state file given in the settings may replace it during Init.
Simulator::Simulator() : memory_(FactoryMemory()) {}

Simulator::~Simulator() {
    End();
}

// Prints only while the debug level is above zero. A message longer than 511 characters is cut.
void Simulator::Trace(const char* format, ...) {
    if (debug_.load() <= 0) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s: simulated keyboard: %s\n", program_invocation_short_name, text);
}

// The position in kInterfaces is the Interface value returned, so the order there must match the
// enum: CTRL, CONS, LED, STAT. A selector matching none of them gives Interface::None.
Simulator::Interface Simulator::InterfaceOf(const DeviceSelector& selector) {
    for (int i = 0; i < 4; ++i)
        if (portmux::SelectorMatches(selector, kVendorId, kProductId, kInterfaces[i].page,
                                     kInterfaces[i].usage))
            return Interface(i);
    return Interface::None;
}

// Always returns 1, even with bad settings or without a socket. A second call while initialised
// does nothing, and lifeMutex_ stops End from running halfway through it.
int Simulator::Init(int) {
    std::lock_guard life(lifeMutex_);
    {
        std::lock_guard lock(mutex_);
        if (initialised_) return 1;
    }
    Settings settings;
    std::string error;
    // A T740LMX_SIM that cannot be parsed is reported, and the default settings are used instead.
    if (const char* text = std::getenv("T740LMX_SIM"); text && *text) {
        if (auto parsed = ParseSettings(text, &error))
            settings = *parsed;
        else
            std::fprintf(stderr, "%s: simulated keyboard: T740LMX_SIM ignored: %s\n",
                         program_invocation_short_name, error.c_str());
    }
    // T740LMX_SIM_STATE is only a fallback: a state file named in T740LMX_SIM wins.
    if (!settings.stateFile)
        if (const char* file = std::getenv("T740LMX_SIM_STATE"); file && *file)
            settings.stateFile = file;
    std::string socket;
    {
        std::lock_guard lock(mutex_);
        // A failed apply (a damaged state file) is reported, but start-up goes on and the
        // remaining settings still take effect.
        if (!ApplyLocked(settings, &error))
            std::fprintf(stderr, "%s: simulated keyboard: %s\n", program_invocation_short_name,
                         error.c_str());
        stopDevice_ = false;
        initialised_ = true;
        socket = socketSetting_;
    }
    // The thread starts only after stopDevice_ and initialised_ are set under the lock, so it
    // never sees a stale stop flag.
    device_ = std::thread(&Simulator::DeviceLoop, this);

    if (!socket.empty()) {
        // The value "default" asks for the path that DefaultControlSocketPath picks; any other
        // non-empty value is used as the path itself.
        const bool chosen = socket != "default";
        if (!chosen) socket = DefaultControlSocketPath(&error);
        if (!socket.empty())
            control_ = ControlServer::Start(
                socket, [this](const std::string& line) { return RunControlCommand(*this, line); },
                &error);
        // Another running simulator may hold the usual socket; only a socket
        // asked for by name is worth a line when it cannot be had.
        if (!control_ && chosen)
            std::fprintf(stderr, "%s: simulated keyboard: %s\n", program_invocation_short_name,
                         error.c_str());
        if (!control_) Trace("no control socket: %s", error.c_str());
        std::lock_guard lock(mutex_);
        // Stays empty when no server started; Status and ControlSocketPath report this value.
        socketPath_ = control_ ? control_->Path() : std::string();
    }
    return 1;
}

// Closes the control socket and saves unsaved memory but leaves every thread running, unlike End.
void Simulator::AtExit() {
    {
        std::lock_guard life(lifeMutex_);
        control_.reset();
    }
    Flush();
}

// The steps run in this order. The socket goes first so no command arrives during shutdown, and
// the registrations are taken out under the lock. The device thread is joined, and only then are
// the reader threads stopped, with mutex_ released because their loops wait on it. Queued requests
// are discarded, and dirty memory is committed last. Returns 1 even when Init never ran.
int Simulator::End() {
    std::lock_guard life(lifeMutex_);
    control_.reset();
    {
        std::lock_guard lock(mutex_);
        socketPath_.clear();
    }
    std::vector<std::shared_ptr<Registration>> stopping;
    {
        std::lock_guard lock(mutex_);
        if (!initialised_) return 1;
        initialised_ = false;
        stopDevice_ = true;
        deviceWake_.notify_all();
        stopping = registrations_.RemoveAll();
    }
    if (device_.joinable()) device_.join();
    for (auto& r : stopping) portmux::Registrations<Registration>::Stop(*r);
    std::unique_lock lock(mutex_);
    requests_.clear();
    CommitLocked(lock);
    return 1;
}

int Simulator::Debug(int level) {
    debug_.store(level);
    return 1;
}

// Answers 1 only while initialised, with a keyboard present and a selector naming one of the four
// interfaces. The callback serves only the checksum check.
int Simulator::GetDeviceCount(const DeviceSelector* selector, RequestCallback callback,
                              uint32_t tag, uint32_t checksum, uint32_t*) {
    if (!portmux::ChecksumValid(selector, callback, tag, nullptr, 0, checksum)) return 0;
    std::lock_guard lock(mutex_);
    return initialised_ && PresentLocked() && InterfaceOf(*selector) != Interface::None ? 1 : 0;
}

// Each registration gets its own thread running RegistrationLoop, and the returned unit identifies
// it to DeleteFromUnitId. There is no presence check, so a reader may register while the keyboard
// is unplugged and later see the plug event.
int Simulator::AsyncRead(const DeviceSelector* selector, RequestCallback callback, uint32_t tag,
                         uint32_t checksum, uint32_t* unitId) {
    if (unitId) *unitId = 0;
    if (!callback || !portmux::ChecksumValid(selector, callback, tag, nullptr, 0, checksum))
        return 0;
    const Interface interface = InterfaceOf(*selector);
    if (interface == Interface::None) return 0;
    auto r = std::make_shared<Registration>();
    r->callback = callback;
    r->tag = tag;
    r->interface = interface;
    std::lock_guard lock(mutex_);
    if (!initialised_) return 0;
    const uint32_t unit =
        registrations_.Start(r, [this](std::shared_ptr<Registration> s) { RegistrationLoop(s); });
    if (unitId) *unitId = unit;
    return 1;
}

int Simulator::DeleteFromUnitId(uint32_t unitId) {
    return registrations_.Delete(mutex_, unitId) ? 1 : 0;
}

// Deleting by handle is not supported; it always answers 0.
int Simulator::DeleteFromHandle(void*) {
    return 0;
}

int Simulator::Write(const DeviceSelector* selector, RequestCallback callback, uint32_t tag,
                     const uint8_t* data, uint32_t length, uint32_t checksum, uint32_t* unitId) {
    return WriteOne(selector, callback, tag, data, length, checksum, unitId);
}

// Only the control interface takes requests, and each is at most 64 bytes.
int Simulator::WriteOne(const DeviceSelector* selector, RequestCallback callback, uint32_t tag,
                        const uint8_t* data, uint32_t length, uint32_t checksum, uint32_t*) {
    if (!data || length == 0 || length > kReportSize ||
        !portmux::ChecksumValid(selector, callback, tag, data, length, checksum) ||
        InterfaceOf(*selector) != Interface::Ctrl)
        return 0;
    return WritePacket(data, length);
}

int Simulator::WritePacket(const uint8_t* data, uint32_t length) {
    // Value-initialised, so a write shorter than a packet is padded with zeros.
    Request request{};
    std::memcpy(request.bytes.data(), data, length);
    std::lock_guard lock(mutex_);
    if (!initialised_ || !PresentLocked()) return 0;
    const auto now = Clock::now();
    // A refusal uses up one count of the refuse fault, and the request never reaches the device
    // thread. The log keeps the padded packet.
    if (faults_.refuse > 0) {
        --faults_.refuse;
        log_.Add(LogKind::Refused, now, request.bytes.data(), request.bytes.size());
        return 0;
    }
    // The OUT endpoint carries one report per interval: a request arrives
    // one delay after it was written, or after the one before it.
    request.arrival = std::max(now, lastArrival_) + std::chrono::microseconds(delayUs_);
    lastArrival_ = request.arrival;
    requests_.push_back(request);
    deviceWake_.notify_all();
    return 1;
}

// Status reads are not supported; they always refuse with unit 0.
int Simulator::StatusGet(const DeviceSelector*, RequestCallback, uint32_t, const uint8_t*, uint32_t,
                         uint32_t, uint32_t* unitId) {
    if (unitId) *unitId = 0;
    return 0;
}

int Simulator::StatusWrite(const DeviceSelector* selector, RequestCallback callback, uint32_t tag,
                           const uint8_t* data, uint32_t length, uint32_t checksum,
                           uint32_t* unitId) {
    if (unitId) *unitId = 0;
    if (!data || length == 0 || length > kMaxStatusSize ||
        !portmux::ChecksumValid(selector, callback, tag, data, length, checksum) ||
        InterfaceOf(*selector) != Interface::Led)
        return 0;
    std::lock_guard lock(mutex_);
    if (!initialised_ || !PresentLocked()) return 0;
    // LayerStatus reports these: the number of writes and the bytes of the last one.
    ++status_.count;
    status_.last.assign(data, data + length);
    log_.Add(LogKind::Status, Clock::now(), data, length);
    if (unitId) *unitId = registrations_.NextUnit();
    return 1;
}

int Simulator::StatusSetFeature(const DeviceSelector* selector, RequestCallback callback,
                                uint32_t tag, const uint8_t* data, uint32_t length,
                                uint32_t checksum, uint32_t* unitId) {
    if (unitId) *unitId = 0;
    if (!data || length == 0 || length > kMaxStatusSize ||
        !portmux::ChecksumValid(selector, callback, tag, data, length, checksum) ||
        InterfaceOf(*selector) != Interface::Stat)
        return 0;
    std::lock_guard lock(mutex_);
    if (!initialised_ || !PresentLocked()) return 0;
    // Feature reports are only logged; they change nothing else.
    log_.Add(LogKind::Feature, Clock::now(), data, length);
    return 1;
}

// Sleeps until a request is queued or a stop is asked for, waits until the front request's arrival
// time, then processes it with mutex_ held. Arrival times never decrease along the queue, so queue
// order is arrival order.
void Simulator::DeviceLoop() {
    PrepareThread("sim-keyboard");
    std::unique_lock lock(mutex_);
    for (;;) {
        deviceWake_.wait(lock, [&] { return stopDevice_ || !requests_.empty(); });
        if (stopDevice_) return;
        const Clock::time_point arrival = requests_.front().arrival;
        if (Clock::now() < arrival) {
            // Returns early on any notify, such as a new write or a stop, so the loop checks again
            // from the top.
            deviceWake_.wait_until(lock, arrival);
            continue; // an unplug may have emptied the queue meanwhile
        }
        const Request request = requests_.front();
        requests_.pop_front();
        ProcessLocked(request, lock);
    }
}

// Logs the request at its arrival time, then chooses one answer. Busy comes first, then busy-FE,
// then the key-map corruption fault, then a normal answer, so at most one of those counters is
// used per request. The wrong-command, unplug-after and drop faults apply on top of whichever
// answer was chosen.
void Simulator::ProcessLocked(const Request& r, std::unique_lock<std::mutex>& lock) {
    log_.Add(LogKind::Received, r.arrival, r.bytes.data(), r.bytes.size());
    // Nothing is answered while the keyboard is absent, though the request stays logged as
    // received.
    if (!PresentLocked()) return;
    if (IsBootPacket(r.bytes)) {
        // Application mode ends: the keyboard's interfaces go away until it
        // is reset.
        log_.Add(LogKind::Boot, r.arrival);
        UnplugLocked(false);
        boot_ = true;
        return;
    }
    Answer answer;
    if (faults_.busy > 0) {
        --faults_.busy;
        // A busy reply leaves the memory unchanged.
        answer.reply = StatusReply(r.bytes, kStatusBusy);
    } else if (faults_.busyFE > 0) {
        --faults_.busyFE;
        answer.reply = StatusReply(r.bytes, kStatusBusyFE);
    } else if (faults_.corruptKeyMap > 0 && PacketCommand(r.bytes.data()) == CMD_WRITE_KEYMAP &&
               PacketLength(r.bytes.data()) > 0) {
        // A keyboard that keeps a key map wrong and says nothing: the
        // first byte written changes, the answer is that of the request.
        --faults_.corruptKeyMap;
        Packet kept = r.bytes;
        kept[packet::kPayload] ^= 0x01;
        SealPacket(kept.data());
        answer = HandleRequest(memory_, kept);
        dirty_ |= answer.changed;
        // The copy is taken after the corrupted write. The original request is replayed on it, and
        // only that reply is kept, so memory_ holds the flipped byte while the answer matches the
        // request.
        Memory scratch = memory_;
        answer.reply = HandleRequest(scratch, r.bytes).reply;
    } else {
        answer = HandleRequest(memory_, r.bytes);
        dirty_ |= answer.changed;
        // Kept before the reply leaves, as a keyboard writes its flash before
        // it acknowledges the end of a session.
        if (answer.commit) {
            CommitLocked(lock);
            // CommitLocked releases mutex_ while saving, so the keyboard may be unplugged
            // meanwhile; no reply is sent then.
            if (!PresentLocked()) return;
        }
    }
    if (faults_.wrongCommand > 0) {
        --faults_.wrongCommand;
        // Flips the top bit of the reply's command byte and reseals the packet with SealPacket.
        answer.reply[packet::kCommand] ^= 0x80;
        SealPacket(answer.reply.data());
    }
    // Counts down once per request that gets this far: 3 unplugs after the third such request, and
    // 0 means off.
    const bool unplugNow = faults_.unplugAfter > 0 && --faults_.unplugAfter == 0;
    if (faults_.drop > 0) {
        --faults_.drop;
        // A dropped reply is logged with its bytes, but no reader receives it.
        log_.Add(LogKind::Dropped, r.arrival, answer.reply.data(), answer.reply.size());
    } else {
        // The IN endpoint, like the OUT one, takes a delay per report.
        const Clock::time_point due =
            std::max(r.arrival, lastReplyDue_) + std::chrono::microseconds(delayUs_);
        lastReplyDue_ = due;
        log_.Add(LogKind::Answered, due, answer.reply.data(), answer.reply.size());
        DeliverLocked(Interface::Ctrl, kEventDataReceived,
                      std::vector<uint8_t>(answer.reply.begin(), answer.reply.end()),
                      uint32_t(answer.reply.size()), due);
    }
    // The reply to the last request still reaches the host.
    if (unplugNow) UnplugLocked(true);
}

// One such loop runs per reader. It waits for the front delivery's due time, then calls the
// callback with mutex_ released, so the callback can call back into the simulator. A device change
// carries no bytes, so the callback gets a null data pointer and no report info; its count is the
// number of keyboards present (1 or 0).
void Simulator::RegistrationLoop(std::shared_ptr<Registration> r) {
    char name[16];
    std::snprintf(name, sizeof name, "sim-%u", r->unit);
    PrepareThread(name);
    std::unique_lock lock(mutex_);
    for (;;) {
        r->wake.wait(lock, [&] { return r->stop || !r->queue.empty(); });
        if (r->stop) return;
        const Clock::time_point due = r->queue.front().due;
        if (Clock::now() < due) {
            r->wake.wait_until(lock, due);
            continue;
        }
        Delivery d = std::move(r->queue.front());
        r->queue.pop_front();
        lock.unlock();
        RequestReportInfo info{};
        const uint8_t* bytes = d.bytes.empty() ? nullptr : d.bytes.data();
        SetReportOf(&info, bytes);
        RequestRecord record{r->tag, d.count, bytes, bytes ? &info : nullptr};
        RequestEvent event{d.kind, 0, &record};
        r->callback(&event);
        lock.lock();
    }
}

void Simulator::DeliverLocked(Interface to, uint32_t kind, std::vector<uint8_t> bytes,
                              uint32_t count, Clock::time_point due) {
    for (auto& [unit, r] : registrations_.All()) {
        if (r->interface != to) continue;
        // Each reader's queue stays sorted by due time: a delivery due before the last queued one
        // is pushed back to that time, so the loop only ever waits on the front.
        const Clock::time_point at = r->queue.empty() ? due : std::max(due, r->queue.back().due);
        r->queue.push_back(Delivery{at, kind, bytes, count});
        r->wake.notify_all();
    }
}

// Does nothing when already unplugged. Pending requests are discarded. With keepQueuedReplies
// false, the queued data deliveries (replies and notifications) are also withdrawn from every
// reader, while device-change events stay. Control readers get a device-change event with count 0.
void Simulator::UnplugLocked(bool keepQueuedReplies) {
    if (!plugged_) return;
    plugged_ = false;
    requests_.clear();
    if (!keepQueuedReplies) {
        for (auto& [unit, r] : registrations_.All())
            std::erase_if(r->queue, [](const Delivery& d) { return d.kind == kEventDataReceived; });
    }
    const auto now = Clock::now();
    log_.Add(LogKind::Unplugged, now, nullptr, 0, 0);
    DeliverLocked(Interface::Ctrl, kEventDeviceChange, {}, 0, now);
    Trace("unplugged");
}

void Simulator::PlugLocked() {
    if (plugged_) return;
    plugged_ = true;
    // Pacing starts again: the first request after plugging waits only one delay from its write.
    lastArrival_ = lastReplyDue_ = Clock::time_point{};
    const auto now = Clock::now();
    log_.Add(LogKind::Plugged, now, nullptr, 0, 1);
    DeliverLocked(Interface::Ctrl, kEventDeviceChange, {}, 1, now);
    Trace("plugged in");
}

// Saves only when memory changed and a state file is set. The caller's lock is released during the
// save and taken again before returning. dirty_ is cleared first, so writes made during the save
// mark it dirty again, and a failed save sets it back so the next commit tries again. An error is
// printed only when it differs from the last one.
void Simulator::CommitLocked(std::unique_lock<std::mutex>& lock) {
    if (!dirty_ || stateFile_.empty()) return;
    const Memory copy = memory_;
    const std::string path = stateFile_;
    dirty_ = false;
    // Written outside the lock: the file is flushed to disk, which may take
    // a while, and the keyboard goes on answering meanwhile.
    lock.unlock();
    std::string error;
    bool saved;
    {
        std::lock_guard saving(saveMutex_);
        saved = SaveState(path, copy, &error);
        if (!saved && error != lastSaveError_)
            std::fprintf(stderr, "%s: simulated keyboard: cannot keep the keyboard's memory: %s\n",
                         program_invocation_short_name, error.c_str());
        lastSaveError_ = saved ? "" : error;
    }
    lock.lock();
    if (!saved) dirty_ = true;
}

bool Simulator::ApplyLocked(const Settings& s, std::string* error) {
    // The socket can be chosen only before initialisation; otherwise nothing else in these
    // settings is applied either.
    if (s.socket && initialised_) {
        if (error) *error = "the control socket can only be chosen at start";
        return false;
    }
    bool ok = true;
    if (s.socket) socketSetting_ = *s.socket;
    if (s.stateFile) {
        // Loaded into a copy, so a damaged file leaves memory_ as it was.
        Memory loaded = memory_;
        std::string why;
        switch (LoadState(*s.stateFile, loaded, &why)) {
        case LoadResult::Loaded:
            memory_ = std::move(loaded);
            stateFile_ = *s.stateFile;
            dirty_ = false;
            break;
        case LoadResult::Missing:
            stateFile_ = *s.stateFile; // written at the first commit
            // Marked dirty so that the first commit creates the file from the current memory.
            dirty_ = true;
            break;
        case LoadResult::Damaged:
            // Nothing is written over a file that could not be read.
            stateFile_.clear();
            if (error) *error = why + "; it is left as it is and not used";
            ok = false;
            break;
        }
    }
    // Applied after loading, so they override the loaded memory, and marked dirty so they reach
    // the state file.
    if (s.firmware) {
        SetFirmwareVersion(memory_, *s.firmware);
        dirty_ = true;
    }
    if (s.macroCapacity) {
        SetMacroCapacity(memory_, *s.macroCapacity);
        dirty_ = true;
    }
    // Each fault given replaces its counter rather than adding to it; faults not given keep their
    // counters.
    if (s.drop) faults_.drop = *s.drop;
    if (s.wrongCommand) faults_.wrongCommand = *s.wrongCommand;
    if (s.busy) faults_.busy = *s.busy;
    if (s.busyFE) faults_.busyFE = *s.busyFE;
    if (s.refuse) faults_.refuse = *s.refuse;
    if (s.unplugAfter) faults_.unplugAfter = *s.unplugAfter;
    if (s.corruptKeyMap) faults_.corruptKeyMap = *s.corruptKeyMap;
    if (s.timingUs) delayUs_ = *s.timingUs;
    if (s.absent) UnplugLocked(false);
    return ok;
}

bool Simulator::Apply(const std::string& text, std::string* error) {
    const std::optional<Settings> s = ParseSettings(text, error);
    if (!s) return false;
    std::lock_guard lock(mutex_);
    return ApplyLocked(*s, error);
}

// Refused in boot mode; only Reset clears boot_.
bool Simulator::Plug(std::string* error) {
    std::lock_guard lock(mutex_);
    if (boot_) {
        if (error) *error = "the keyboard is in its boot loader; reset it";
        return false;
    }
    PlugLocked();
    return true;
}

void Simulator::Unplug() {
    std::lock_guard lock(mutex_);
    UnplugLocked(false);
}

// Clears every fault, then unplugs and plugs again, so readers see both events. A factory reset
// also restores factory memory and clears the layer status writes. It marks the memory dirty, so
// the state file gets the factory contents. The log is kept.
void Simulator::Reset(bool factory) {
    std::unique_lock lock(mutex_);
    faults_ = {};
    UnplugLocked(false);
    boot_ = false;
    if (factory) {
        memory_ = FactoryMemory();
        status_ = {};
        dirty_ = true;
    }
    PlugLocked();
    CommitLocked(lock);
}

bool Simulator::Notify(uint16_t code, std::string* error) {
    std::lock_guard lock(mutex_);
    if (!PresentLocked()) {
        if (error) *error = "no keyboard is plugged in";
        return false;
    }
    const auto now = Clock::now();
    log_.Add(LogKind::Notified, now, nullptr, 0, code);
    // The code reaches consumer-interface readers as two bytes, low byte first: 1025 (0x0401) is
    // sent as 01 04.
    DeliverLocked(Interface::Cons, kEventDataReceived, {uint8_t(code & 0xFF), uint8_t(code >> 8)},
                  2, now);
    return true;
}

bool Simulator::PressLayerKey(std::string* error) {
    return Notify(kCodeLayerKey, error);
}

// Advances the current lighting block's mode, commits it, then notifies. The lock is released in
// between, so Notify checks presence again and may fail after the memory has already changed.
bool Simulator::ChangeLighting(std::string* error) {
    {
        std::unique_lock lock(mutex_);
        if (!PresentLocked()) {
            if (error) *error = "no keyboard is plugged in";
            return false;
        }
        const uint8_t next = NextMode(memory_);
        CurrentBlock(memory_)[0] = next;
        dirty_ = true;
        CommitLocked(lock);
    }
    return Notify(kCodeLightingChanged, error);
}

void Simulator::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_ = {};
}

Faults Simulator::CurrentFaults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

uint32_t Simulator::TimingUs() const {
    std::lock_guard lock(mutex_);
    return delayUs_;
}

int Simulator::DeviceCount() const {
    std::lock_guard lock(mutex_);
    return PresentLocked() ? 1 : 0;
}

bool Simulator::InBootMode() const {
    std::lock_guard lock(mutex_);
    return boot_;
}

Memory Simulator::Snapshot() const {
    std::lock_guard lock(mutex_);
    return memory_;
}

// Key maps and color pages check the index and give an empty vector when it is out of range; the
// other regions ignore it.
std::vector<uint8_t> Simulator::ReadMemory(Region region, int index) const {
    std::lock_guard lock(mutex_);
    const Memory& m = memory_;
    auto bytes = [](const auto& r) { return std::vector<uint8_t>(r.begin(), r.end()); };
    switch (region) {
    case Region::Info:
        return bytes(m.info);
    case Region::Params:
        return bytes(m.params);
    case Region::KeyMap:
        if (index < 0 || index >= kProfileCount) return {};
        return bytes(m.keyMaps[size_t(index)]);
    case Region::DefaultKeyMap:
        return bytes(DefaultKeyMap());
    case Region::Macros:
        return m.macros;
    case Region::Colors:
        if (index < 0 || index >= int(kColorPages)) return {};
        return bytes(m.colors[size_t(index)]);
    }
    return {};
}

LayerStatusWrites Simulator::LayerStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::string Simulator::Status() const {
    std::lock_guard lock(mutex_);
    const std::string& socket = socketPath_;
    char text[160];
    std::string out = std::string("keyboard: ") +
                      (boot_      ? "in its boot loader"
                       : plugged_ ? "plugged in"
                                  : "unplugged") +
                      "\n";
    std::snprintf(text, sizeof text,
                  "firmware: 0x%04x\ncurrent profile: %u\nmacro capacity: %u (%zu bytes)\n",
                  FirmwareVersion(memory_), memory_.info[10], memory_.info[11],
                  memory_.macros.size());
    out += text;
    out += "timing: " + std::to_string(delayUs_) + " us per report\n";
    out += "faults: " + DescribeFaults(faults_) + "\n";
    out += "layer status: " +
           (status_.count ? Hex(status_.last.data(), status_.last.size()) + " (" +
                                std::to_string(status_.count) + " writes)"
                          : std::string("never written")) +
           "\n";
    out += "state file: " + (stateFile_.empty() ? std::string("none") : stateFile_) + "\n";
    out += "control socket: " + (socket.empty() ? std::string("none") : socket) + "\n";
    out += "log entries: " + std::to_string(log_.Size()) + "\n";
    return out;
}

// Status and the snapshot are taken under separate locks, so they may describe slightly different
// moments. Only the used part of each color page is shown.
std::string Simulator::Dump() const {
    std::string out = Status();
    const Memory m = Snapshot();
    out += HexDump("info", m.info.data(), m.info.size());
    out += HexDump("params", m.params.data(), m.params.size());
    for (int p = 0; p < kProfileCount; ++p) {
        const std::string title = "keymap " + std::to_string(p);
        out += HexDump(title.c_str(), m.keyMaps[size_t(p)].data(), kKeyMapSize);
    }
    out += HexDump("default keymap", DefaultKeyMap().data(), kKeyMapSize);
    out += HexDump("macros", m.macros.data(), m.macros.size());
    for (size_t page = 0; page < kColorPages; ++page) {
        const std::string title = "colors " + std::to_string(page);
        out += HexDump(title.c_str(), m.colors[page].data(), kColorPageUsed);
    }
    return out;
}

bool Simulator::SetStateFile(const std::string& path, std::string* error) {
    Settings s;
    s.stateFile = path;
    std::lock_guard lock(mutex_);
    return ApplyLocked(s, error);
}

// Marks the memory dirty so that a save happens even without changes. If dirty_ is still set after
// CommitLocked, the save failed, and lastSaveError_ says why.
bool Simulator::Save(std::string* error) {
    std::unique_lock lock(mutex_);
    if (stateFile_.empty()) {
        if (error) *error = "no state file is set";
        return false;
    }
    dirty_ = true;
    CommitLocked(lock);
    if (dirty_) {
        std::lock_guard saving(saveMutex_);
        if (error) *error = lastSaveError_;
        return false;
    }
    return true;
}

void Simulator::Flush() {
    std::unique_lock lock(mutex_);
    CommitLocked(lock);
}

std::string Simulator::ControlSocketPath() const {
    std::lock_guard lock(mutex_);
    return socketPath_;
}

// Created on the first call and never deleted, so SaveAtExit can still use it during static
// destruction. The function-local static makes the creation happen once, even across threads.
Simulator& Instance() {
    static Simulator* instance = g_instance = new Simulator();
    return *instance;
}

namespace entry {
T740_PORTMUX_FUNCTIONS(Instance, )
} // namespace entry

PortmuxApi Api() {
    return T740_PORTMUX_API(entry);
}

} // namespace t740::sim
