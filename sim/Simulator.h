// The simulated keyboard behind libportmux-sim.so: the twelve entry points
// over the firmware, with plug and unplug, notifications, fault injection, a
// USB timing model, persistence of its memory and a log of what it saw. One
// instance per process (the entry points carry no context).
#pragma once

#include "core/device/PortmuxAbi.h"
#include "portmux/EntryPoints.h"
#include "portmux/Registrations.h"
#include "sim/Firmware.h"
#include "sim/Settings.h"
#include "sim/SimLog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace t740::sim {

class ControlServer;

// Memory regions as the control API and the dump name them.
enum class Region : int {
    Info = 0,
    Params = 1,
    KeyMap = 2,
    DefaultKeyMap = 3,
    Macros = 4,
    Colors = 5
};

struct LayerStatusWrites {
    size_t count = 0;
    std::vector<uint8_t> last;
};

class Simulator {
public:
    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // The entry points. Init reads T740LMX_SIM and T740LMX_SIM_STATE.
    T740_PORTMUX_METHODS

    // Control. Errors come back as text in *error.
    bool Apply(const std::string& settings, std::string* error); // the T740LMX_SIM syntax
    bool Plug(std::string* error);
    void Unplug();
    // Power-cycles the keyboard: out of boot mode, faults cleared, plugged
    // in. With factory the memory is as new, too.
    void Reset(bool factory);
    bool Notify(uint16_t code, std::string* error);
    bool PressLayerKey(std::string* error);
    // The keyboard's own Fn lighting key: the next mode in the current
    // profile's block, then notification 1025.
    bool ChangeLighting(std::string* error);
    void ClearFaults();
    Faults CurrentFaults() const;
    uint32_t TimingUs() const;
    int DeviceCount() const;
    bool InBootMode() const;
    Memory Snapshot() const;
    std::vector<uint8_t> ReadMemory(Region region, int index) const;
    LayerStatusWrites LayerStatus() const;
    std::string Status() const;
    std::string Dump() const;
    SimLog& Log() { return log_; }
    bool SetStateFile(const std::string& path, std::string* error);
    // Writes the memory to the state file now; Flush only when it changed.
    bool Save(std::string* error);
    void Flush();
    // At the end of the process: the control socket is removed, the memory kept.
    void AtExit();
    std::string ControlSocketPath() const;

private:
    using Clock = std::chrono::steady_clock;
    enum class Interface { Ctrl, Cons, Led, Stat, None };
    struct Delivery {
        Clock::time_point due;
        uint32_t kind;
        std::vector<uint8_t> bytes;
        uint32_t count;
    };
    struct Registration {
        uint32_t unit = 0;
        RequestCallback callback = nullptr;
        uint32_t tag = 0;
        Interface interface = Interface::None;
        std::deque<Delivery> queue;
        bool stop = false;
        std::condition_variable wake;
        std::thread thread;
    };
    struct Request {
        Clock::time_point arrival;
        Packet bytes;
    };

    static Interface InterfaceOf(const DeviceSelector& selector);
    bool PresentLocked() const { return plugged_ && !boot_; }
    void DeviceLoop();
    void ProcessLocked(const Request& request, std::unique_lock<std::mutex>& lock);
    void RegistrationLoop(std::shared_ptr<Registration> r);
    void DeliverLocked(Interface to, uint32_t kind, std::vector<uint8_t> bytes, uint32_t count,
                       Clock::time_point due);
    void UnplugLocked(bool keepQueuedReplies);
    void PlugLocked();
    bool ApplyLocked(const Settings& s, std::string* error);
    void CommitLocked(std::unique_lock<std::mutex>& lock);
    void SaveSnapshot(const std::string& path, const Memory& memory);
    int WritePacket(const uint8_t* data, uint32_t length);
    void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));

    SimLog log_;
    std::atomic<int> debug_{0};

    std::mutex lifeMutex_; // Init and End
    std::unique_ptr<ControlServer> control_;

    mutable std::mutex mutex_; // everything below
    bool initialised_ = false;
    bool plugged_ = true;
    bool boot_ = false;
    Memory memory_;
    bool dirty_ = false;
    Faults faults_;
    uint32_t delayUs_ = 0;
    std::string stateFile_;
    std::string socketSetting_ = "default"; // a path, "" for none, "default"
    std::string socketPath_;                // where the control socket listens
    std::deque<Request> requests_;
    Clock::time_point lastArrival_{}, lastReplyDue_{};
    std::condition_variable deviceWake_;
    bool stopDevice_ = false;
    std::thread device_;
    portmux::Registrations<Registration> registrations_;
    LayerStatusWrites status_;

    std::mutex saveMutex_;
    std::string lastSaveError_;
};

Simulator& Instance();
// The entry points as a table, for in-process use without the shared library.
PortmuxApi Api();

// Runs one control command line ("plug", "set drop=2", "dump", ...) and
// returns the reply: "ok" or "error: ..." on the first line, then any text.
std::string RunControlCommand(Simulator& sim, const std::string& line);

} // namespace t740::sim
