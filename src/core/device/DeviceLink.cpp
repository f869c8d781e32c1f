/*
 * Loads the transport library, binds this process's single DeviceLink to it and carries
 * request/reply exchanges over it. Attach registers two asynchronous readers whose events come
 * back through the static OnRequestEvent. That callback finds the link through g_active under
 * g_dispatchLock and hands the event to Dispatch. Dispatch routes control replies into the slot
 * that ExchangePacket waits on, and turns other reports into notifications for the event sink. The
 * slot fields buffer_, capacity_, length_, waiting_ and signalled_ are shared between the caller's
 * thread and the library's reader thread, always under slotMutex_. Exchanges are serialized by
 * exchangeMutex_.
 */
#include "core/device/DeviceLink.h"

#include "core/device/Result.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <shared_mutex>
#include <thread>

namespace t740 {

namespace {

// The library's callback carries no context, so the attached link is found
// through this pointer. Callbacks hold the lock shared (they never block each
// other); detaching holds it exclusively, so no callback runs into a link
// that is going away.
std::shared_mutex g_dispatchLock;
DeviceLink* g_active = nullptr;

constexpr size_t kPacketBytes = 64;

// On a missing symbol, appends its name to missing, comma-separated, and leaves out untouched.
template <typename Fn> bool Resolve(void* handle, const char* name, Fn& out, std::string& missing) {
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        if (!missing.empty()) missing += ", ";
        missing += name;
        return false;
    }
    out = reinterpret_cast<Fn>(symbol);
    return true;
}

// Attach accepts a table only when all twelve entry points are non-null. This also covers tables
// built without LoadTransportLibrary.
bool Complete(const PortmuxApi& a) {
    return a.Init && a.Debug && a.End && a.RequestGetDeviceCount && a.RequestAsyncRead &&
           a.DeleteRequestFromUnitId && a.DeleteRequestFromHandle && a.RequestWrite &&
           a.RequestWriteOne && a.RequestStatusGet && a.RequestStatusWrite &&
           a.RequestStatusSetFeature;
}

} // namespace

LoadResult LoadTransportLibrary(const std::string& file) {
    LoadResult result;
    // RTLD_NOW resolves every symbol at load time, so a library with unresolvable dependencies
    // fails here rather than at its first call.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        result.reason =
            "cannot load the transport library " + file + ": " + (error ? error : "unknown error");
        return result;
    }
    std::string missing;
    PortmuxApi& a = result.api;
    // All twelve are looked up even when one is missing, so the reason names
    // every absent entry point at once.
    bool ok = Resolve(handle, "Init", a.Init, missing);
    ok &= Resolve(handle, "Debug", a.Debug, missing);
    ok &= Resolve(handle, "End", a.End, missing);
    ok &= Resolve(handle, "RequestGetDeviceCount", a.RequestGetDeviceCount, missing);
    ok &= Resolve(handle, "RequestAsyncRead", a.RequestAsyncRead, missing);
    ok &= Resolve(handle, "DeleteRequestFromUnitId", a.DeleteRequestFromUnitId, missing);
    ok &= Resolve(handle, "DeleteRequestFromHandle", a.DeleteRequestFromHandle, missing);
    ok &= Resolve(handle, "RequestWrite", a.RequestWrite, missing);
    ok &= Resolve(handle, "RequestWriteOne", a.RequestWriteOne, missing);
    ok &= Resolve(handle, "RequestStatusGet", a.RequestStatusGet, missing);
    ok &= Resolve(handle, "RequestStatusWrite", a.RequestStatusWrite, missing);
    ok &= Resolve(handle, "RequestStatusSetFeature", a.RequestStatusSetFeature, missing);
    if (!ok) {
        result.reason = "the transport library " + file + " lacks the entry point(s) " + missing;
        // Closed only on failure. On success the handle stays open, because the resolved pointers
        // point into the loaded library.
        dlclose(handle);
        return result;
    }
    result.ok = true;
    return result;
}

std::string TransportLibraryFile(bool simulate) {
    // A non-empty T740LMX_PORTMUX overrides the choice. An empty one counts as unset.
    if (const char* chosen = std::getenv("T740LMX_PORTMUX"); chosen && *chosen) return chosen;
    return simulate ? kSimulatorLibrary : kTransportLibrary;
}

DeviceLink::DeviceLink() = default;

DeviceLink::~DeviceLink() {
    Detach();
}

BindResult DeviceLink::Bind(const std::string& libraryFile) {
    LoadResult loaded = LoadTransportLibrary(libraryFile);
    if (!loaded.ok) return BindResult{false, loaded.reason, 0};
    return Attach(loaded.api);
}

BindResult DeviceLink::Attach(const PortmuxApi& api) {
    BindResult result;
    // A second Attach on a bound link fails without touching the library.
    if (attached_) {
        result.reason = "the transport library is already bound";
        return result;
    }
    if (!Complete(api)) {
        result.reason = "the transport library lacks entry points";
        return result;
    }
    {
        std::unique_lock lock(g_dispatchLock);
        // The lock is released before Init runs, then taken again below to publish this link as
        // g_active.
        if (g_active) {
            result.reason = "another device link is bound in this process";
            return result;
        }
    }
    const int init = api.Init(0);
    // Init must return a positive value. Otherwise api_ keeps its previous contents and the link
    // stays detached.
    if (init <= 0) {
        result.reason =
            "the transport library failed to start (Init returned " + std::to_string(init) + ")";
        return result;
    }
    api_ = api;
    ledUnit_ = 0;
    statUnit_ = 0;
    {
        std::unique_lock lock(g_dispatchLock);
        // Published before the readers are registered, so their first events already find this
        // link.
        g_active = this;
    }
    attached_ = true;

    // Clears any request still registered under consUnit_ before a new async read stores its id
    // there. The control reader below is handled the same way.
    api_.DeleteRequestFromUnitId(consUnit_);
    api_.RequestAsyncRead(&kSelectorCons, &DeviceLink::OnRequestEvent, kTagCons,
                          RequestChecksumOf(kSelectorCons, &DeviceLink::OnRequestEvent, kTagCons),
                          &consUnit_);
    {
        std::lock_guard lock(slotMutex_);
        // Reset before the control reader starts, so a reply it delivers with no exchange in
        // progress is dropped by CopyReply.
        waiting_ = false;
        signalled_ = false;
    }
    api_.DeleteRequestFromUnitId(ctrlUnit_);
    api_.RequestAsyncRead(&kSelectorCtrl, &DeviceLink::OnRequestEvent, kTagCtrl,
                          RequestChecksumOf(kSelectorCtrl, &DeviceLink::OnRequestEvent, kTagCtrl),
                          &ctrlUnit_);
    result.ok = true;
    // The count is queried once binding is complete; a failed query reports 0.
    result.deviceCount = DeviceCount();
    return result;
}

void DeviceLink::Detach() {
    if (!attached_) return;
    // Stop the library's readers first: DeleteRequestFromUnitId joins them, so
    // it must not run under the dispatch lock a reader may be waiting for.
    api_.DeleteRequestFromUnitId(ctrlUnit_);
    api_.DeleteRequestFromUnitId(consUnit_);
    // ledUnit_ is 0 until WriteStatus has registered a request.
    if (ledUnit_) api_.DeleteRequestFromUnitId(ledUnit_);
    std::unique_lock lock(g_dispatchLock);
    if (g_active == this) g_active = nullptr;
    attached_ = false;
}

int DeviceLink::DeviceCount() {
    if (!attached_) return 0;
    const int count = api_.RequestGetDeviceCount(
        &kSelectorCtrl, nullptr, 0, RequestChecksumOf(kSelectorCtrl, nullptr, 0), nullptr);
    // Negative results from the library are reported as 0. When detached this also returns 0, so
    // ExchangePacket answers kResultNoDevice.
    return count > 0 ? count : 0;
}

DeviceResult DeviceLink::ExchangePacket(const uint8_t* request, size_t requestLength,
                                        uint8_t* reply, size_t replyCapacity,
                                        uint32_t* receivedLength) {
    if (receivedLength) *receivedLength = 0;
    std::lock_guard serial(exchangeMutex_);
    // The device count is checked on every exchange. With no keyboard present, nothing is written.
    if (DeviceCount() == 0) {
        std::lock_guard lock(slotMutex_);
        waiting_ = false;
        return kResultNoDevice;
    }
    uint8_t packet[kPacketBytes] = {};
    // The request is zero-padded to 64 bytes; any bytes past 64 are not sent.
    std::memcpy(packet, request, std::min(requestLength, kPacketBytes));
    const uint32_t checksum = RequestChecksumOf(kSelectorCtrl, nullptr, 0, packet, kPacketBytes);
    const uint32_t capacity = static_cast<uint32_t>(std::min<size_t>(replyCapacity, UINT32_MAX));

    auto endAttempt = [this] {
        std::lock_guard lock(slotMutex_);
        waiting_ = false;
    };
    int attempts = 0;
    for (;;) {
        bool taken;
        {
            std::lock_guard lock(slotMutex_);
            taken = waiting_;
        }
        if (taken) {
            // Only reachable if another exchange bypassed the lock above; wait
            // out its reply time, then take the slot over.
            std::this_thread::sleep_for(timing_.takeoverWait);
            endAttempt();
        }
        {
            // The slot is armed before the write, because the reader thread can deliver the reply
            // before RequestWriteOne returns.
            std::lock_guard lock(slotMutex_);
            buffer_ = reply;
            capacity_ = capacity;
            length_ = 0;
            signalled_ = false;
            waiting_ = true;
        }
        // The observer sees the packet before the write, even one the library then refuses.
        Notify(kTagCtrl, PacketObserver::Direction::ToDevice, packet, kPacketBytes);
        if (api_.RequestWriteOne(&kSelectorCtrl, nullptr, 0, packet, kPacketBytes, checksum,
                                 nullptr) <= 0) {
            endAttempt();
            return kResultWriteRefused;
        }
        bool replied;
        uint32_t length;
        {
            std::unique_lock lock(slotMutex_);
            replied = replied_.wait_for(lock, timing_.replyTimeout, [this] { return signalled_; });
            // From here on a late reply is dropped: it can no longer reach the
            // caller's buffer.
            waiting_ = false;
            length = length_;
        }
        bool retry;
        if (!replied) {
            retry = true;
        } else if (length < 4 || reply[3] != packet[3]) {
            retry = true;
        } else if (length >= 8 && (reply[7] == 0xFF || reply[7] == 0xFE)) {
            if (++attempts >= 3) {
                if (receivedLength) *receivedLength = length;
                return kResultOk;
            }
            std::this_thread::sleep_for(timing_.retryPause);
            continue;
        } else {
            if (receivedLength) *receivedLength = length;
            return kResultOk;
        }
        // The attempt count is shared by every case. Three attempts without a usable reply give
        // kResultNoReply, with retryPause between attempts.
        if (retry && ++attempts >= 3) return kResultNoReply;
        std::this_thread::sleep_for(timing_.retryPause);
    }
}

DeviceResult DeviceLink::PostPacket(const uint8_t* request, size_t requestLength) {
    // Unlike ExchangePacket, this does not check the device count or wait for a reply. It succeeds
    // only when the library reports exactly 1.
    if (!attached_) return kResultNoDevice;
    uint8_t packet[kPacketBytes] = {};
    std::memcpy(packet, request, std::min(requestLength, kPacketBytes));
    const uint32_t checksum = RequestChecksumOf(kSelectorCtrl, nullptr, 0, packet, kPacketBytes);
    Notify(kTagCtrl, PacketObserver::Direction::ToDevice, packet, kPacketBytes);
    const int written =
        api_.RequestWriteOne(&kSelectorCtrl, nullptr, 0, packet, kPacketBytes, checksum, nullptr);
    return written == 1 ? kResultOk : kResultWriteRefused;
}

void DeviceLink::WriteStatus(const uint8_t* data, size_t length) {
    if (!attached_) return;
    std::lock_guard lock(statusMutex_);
    // The previous status request is deleted before the new one is registered, so at most one
    // stays registered under ledUnit_. statusMutex_ keeps two writers from interleaving here.
    api_.DeleteRequestFromUnitId(ledUnit_);
    Notify(kTagLed, PacketObserver::Direction::ToDevice, data, length);
    api_.RequestStatusWrite(
        &kSelectorLed, &DeviceLink::OnRequestEvent, kTagLed, data, static_cast<uint32_t>(length),
        RequestChecksumOf(kSelectorLed, &DeviceLink::OnRequestEvent, kTagLed, data, length),
        &ledUnit_);
}

void DeviceLink::SetObserver(PacketObserver* observer) {
    observer_.store(observer);
}
void DeviceLink::SetEventSink(DeviceEventSink* sink) {
    sink_.store(sink);
}

void DeviceLink::Notify(uint32_t tag, PacketObserver::Direction direction, const uint8_t* bytes,
                        size_t length) {
    // The observer pointer is read atomically, so SetObserver may swap it while packets flow.
    if (PacketObserver* o = observer_.load())
        o->OnPacket(tag, direction, std::chrono::steady_clock::now(), bytes, length);
}

int DeviceLink::OnRequestEvent(RequestEvent* event) {
    // Always returns 1, also for events without a record, which are ignored.
    if (!event || !event->record) return 1;
    std::shared_lock lock(g_dispatchLock);
    if (g_active) g_active->Dispatch(*event);
    return 1;
}

void DeviceLink::Dispatch(const RequestEvent& event) {
    const RequestRecord& record = *event.record;
    if (event.kind == kEventDeviceChange) {
        // Device-count changes are forwarded only for the control reader's tag.
        if (record.tag == kTagCtrl)
            if (DeviceEventSink* s = sink_.load()) s->OnDeviceCountChanged(int(record.count));
        return;
    }
    if (event.kind != kEventDataReceived) return;
    if (record.data)
        Notify(record.tag, PacketObserver::Direction::FromDevice, record.data, record.count);
    if (record.tag == kTagCtrl) {
        // Data-less control events still complete the waiting exchange, with length 0.
        CopyReply(record.data, record.data ? record.count : 0);
    } else if (record.tag == kTagCons) {
        const uint8_t* report = ReportOf(record.report);
        // Falls back to the raw data when ReportOf gives nothing, but only if it holds the two
        // bytes the code needs.
        if (!report && record.count >= 2) report = record.data;
        if (!report) return;
        // The code is little-endian: bytes 0x34 then 0x12 give 0x1234.
        const uint16_t code = uint16_t(report[0] | (report[1] << 8));
        if (DeviceEventSink* s = sink_.load()) s->OnNotification(code);
    }
}

void DeviceLink::CopyReply(const uint8_t* data, uint32_t count) {
    {
        std::lock_guard lock(slotMutex_);
        // Only the first reply to an armed exchange is taken. Replies with no exchange waiting, or
        // after one was signalled, are dropped.
        if (!waiting_ || signalled_) return;
        // Truncated to the caller's capacity. A 64-byte reply into a 64-byte buffer copies all 64
        // bytes, and length_ records the copied count.
        const uint32_t n = std::min(count, capacity_);
        if (n && data && buffer_) std::memcpy(buffer_, data, n);
        length_ = n;
        signalled_ = true;
    }
    // Notified after unlocking, so the waiter does not wake into a held lock.
    replied_.notify_one();
}

} // namespace t740
