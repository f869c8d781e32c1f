// The program's side of the transport library: binding it, the request
// exchange with its time-out and retry rules, and the dispatch of what the
// library reports on its own threads.
#pragma once

#include "core/device/PortmuxAbi.h"
#include "core/device/Result.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace t740 {

struct BindResult {
    bool ok = false;
    std::string reason; // why binding failed, for the one line on stderr
    int deviceCount = 0;
};

// Sees every packet written to the keyboard and every report received from
// it, whichever library is bound. The command line's trace and tests use it.
class PacketObserver {
public:
    enum class Direction { ToDevice, FromDevice };
    virtual ~PacketObserver() = default;
    // Called on the writing thread for writes and on the library's thread for
    // reports; implementations must be thread-safe.
    virtual void OnPacket(uint32_t tag, Direction direction,
                          std::chrono::steady_clock::time_point when, const uint8_t* bytes,
                          size_t length) = 0;
};

// Receives what the keyboard reports on its own. Called on the library's
// threads; a CTRL reply never waits behind a handler of this sink.
class DeviceEventSink {
public:
    virtual ~DeviceEventSink() = default;
    virtual void OnDeviceCountChanged(int count) = 0;
    virtual void OnNotification(uint16_t code) = 0;
};

struct ExchangeTiming {
    std::chrono::milliseconds replyTimeout{1000};
    std::chrono::milliseconds retryPause{10};
    std::chrono::milliseconds takeoverWait{1001};
};

// Loads a transport library by file name and returns its entry points.
// The handle is kept for the rest of the process: the library's threads may
// still run while the process ends.
struct LoadResult {
    bool ok = false;
    std::string reason;
    PortmuxApi api;
};
LoadResult LoadTransportLibrary(const std::string& file);

inline constexpr const char* kTransportLibrary = "libportmux.so";
inline constexpr const char* kSimulatorLibrary = "libportmux-sim.so";
// The library to bind: T740LMX_PORTMUX when set, else the simulator or the
// real one. A bare file name goes through the normal search, which finds the
// program's own lib folder first.
std::string TransportLibraryFile(bool simulate);

class DeviceLink {
public:
    DeviceLink();
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Loads the library, then Attach.
    BindResult Bind(const std::string& libraryFile);
    // Init, registers the CONS and CTRL reads and asks the device count.
    // Only one link can be attached in a process: the library's callback has
    // no context argument.
    BindResult Attach(const PortmuxApi& api);
    bool IsAttached() const { return attached_; }

    int DeviceCount();

    // Writes one 64-byte request on CTRL and waits for the reply with the
    // same command byte: up to three attempts of 1000 ms each. Exchanges from
    // different threads are serialised.
    [[nodiscard]] DeviceResult ExchangePacket(const uint8_t* request, size_t requestLength,
                                              uint8_t* reply, size_t replyCapacity,
                                              uint32_t* receivedLength);
    // Writes one request without waiting. The library takes a write when it
    // answers exactly 1; anything else is kResultWriteRefused.
    [[nodiscard]] DeviceResult PostPacket(const uint8_t* request, size_t requestLength);
    // The short status write on the LED interface; replaces the previous
    // LED registration.
    void WriteStatus(const uint8_t* data, size_t length);

    // The last result other than kResultOk that a command on this link gave
    // (kResultOk when none since ClearLastFailure). Operations that report
    // only success or failure name their cause with it.
    DeviceResult LastFailure() const { return lastFailure_.load(); }
    void ClearLastFailure() { lastFailure_ = kResultOk; }
    void NoteFailure(DeviceResult result) { lastFailure_ = result; }

    void SetObserver(PacketObserver* observer);
    void SetEventSink(DeviceEventSink* sink);
    void SetTiming(const ExchangeTiming& timing) { timing_ = timing; }

    // The callback registered with the library.
    static int OnRequestEvent(RequestEvent* event);

private:
    void Detach();
    void Dispatch(const RequestEvent& event);
    void CopyReply(const uint8_t* data, uint32_t count);
    void Notify(uint32_t tag, PacketObserver::Direction direction, const uint8_t* bytes,
                size_t length);

    PortmuxApi api_{};
    bool attached_ = false;
    uint32_t consUnit_ = 0, ctrlUnit_ = 0, ledUnit_ = 0, statUnit_ = 0;
    ExchangeTiming timing_{};

    std::mutex exchangeMutex_; // one exchange at a time, across threads

    // The reply slot: shared with the callback thread under slotMutex_.
    std::mutex slotMutex_;
    std::condition_variable replied_;
    bool waiting_ = false;
    bool signalled_ = false;
    uint8_t* buffer_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t length_ = 0;

    std::mutex statusMutex_;

    std::atomic<DeviceResult> lastFailure_{kResultOk};
    std::atomic<PacketObserver*> observer_{nullptr};
    std::atomic<DeviceEventSink*> sink_{nullptr};
};

} // namespace t740
