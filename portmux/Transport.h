// The logic of libportmux.so: the twelve entry points over a HidLayer. It
// keeps the keyboard count from the hot-plug monitor, runs one reader thread
// per registration, and writes reports on the interface a selector names.
#pragma once

#include "core/device/PortmuxAbi.h"
#include "portmux/EntryPoints.h"
#include "portmux/HidLayer.h"
#include "portmux/Registrations.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace t740::portmux {

struct TransportOptions {
    // How long a reader blocks in one read before it looks for a stop.
    int readTimeoutMs = 100;
    // A node that refuses to open with EACCES is tried again for this long:
    // right after a plug udev may not have applied the access rule yet.
    std::chrono::milliseconds permissionWindow{2000};
    std::chrono::milliseconds permissionPause{100};
    // A reader whose node failed tries it again after this long even when no
    // hot-plug event came.
    std::chrono::milliseconds readFailurePause{1000};
};

inline constexpr const char* kUdevRuleName = "70-t740lmx.rules";

class Transport {
public:
    explicit Transport(std::unique_ptr<HidLayer> layer, TransportOptions options = {});
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    T740_PORTMUX_METHODS

private:
    struct Registration;
    // Where a selector's interface is: its node and the ids of its reports.
    struct Target {
        std::string path;
        std::vector<uint8_t> reportIds;
        bool shared = false; // the node carries other collections too
        uint64_t epoch = 0;  // changes each time the path goes away
    };
    struct WritePort {
        std::unique_ptr<HidPort> port;
        uint64_t epoch = 0;
    };

    void MonitorLoop();
    void Refresh();
    std::optional<Target> FindLocked(const DeviceSelector& selector) const;
    int CountLocked(const DeviceSelector& selector) const;
    void ReaderLoop(std::shared_ptr<Registration> r);
    std::unique_ptr<HidPort> OpenForReader(Registration& r, const std::string& path);
    void WarnPermission(const std::string& path);
    bool WriteReport(const DeviceSelector& selector, const uint8_t* bytes, size_t length,
                     bool feature);
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    std::unique_ptr<HidLayer> layer_;
    const TransportOptions options_;
    std::atomic<int> debug_{0};

    std::mutex lifeMutex_; // Init and End
    std::thread monitor_;
    int stopFd_ = -1;

    std::mutex refreshMutex_;
    mutable std::mutex mutex_; // everything below up to writeMutex_
    bool initialised_ = false;
    std::vector<HidNode> nodes_;
    std::map<std::string, uint64_t> pathEpoch_;
    uint64_t generation_ = 1;
    int count_ = 0;
    bool permissionWarned_ = false;
    Registrations<Registration> registrations_;

    std::mutex writeMutex_;
    std::map<std::string, WritePort> writePorts_;
};

} // namespace t740::portmux
