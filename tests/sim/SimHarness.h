// Binds the simulated keyboard as the programs do (libportmux-sim.so by its
// file name) and reaches its control API in the same loaded library.
#pragma once

#include "core/device/DeviceLink.h"
#include "sim/SimControl.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace t740::simtest {

// The control functions of the loaded library, found with dlsym.
struct Control {
    decltype(&t740sim_apply) apply;
    decltype(&t740sim_plug) plug;
    decltype(&t740sim_unplug) unplug;
    decltype(&t740sim_reset) reset;
    decltype(&t740sim_press_layer_key) pressLayerKey;
    decltype(&t740sim_change_lighting) changeLighting;
    decltype(&t740sim_in_boot_mode) inBootMode;
    decltype(&t740sim_read_memory) readMemory;
    decltype(&t740sim_layer_status) layerStatus;
    decltype(&t740sim_log_count) logCount;
    decltype(&t740sim_log_entry) logEntry;
    decltype(&t740sim_clear_log) clearLog;
    decltype(&t740sim_last_error) lastError;
    PortmuxEndFn end;
    std::string file; // the file the library was loaded from

    // Null members when the library is not loaded or lacks a function.
    static Control Find();
    std::vector<T740SimLogEntry> Log(uint32_t kind = 0) const;
    // Ends the loaded keyboard and makes it new, for the next test in this
    // process: the next binding starts it again with its settings.
    void Renew() const;
    std::vector<uint8_t> Memory(int region, int index = 0) const;
};

// What the keyboard reported, with the thread it came on.
struct Sink : DeviceEventSink {
    std::mutex m;
    std::condition_variable changed;
    std::vector<int> counts;
    std::vector<uint16_t> codes;
    std::vector<std::thread::id> threads;

    void OnDeviceCountChanged(int count) override;
    void OnNotification(uint16_t code) override;
    bool WaitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(5));
};

} // namespace t740::simtest
