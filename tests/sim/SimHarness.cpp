/*
 * Looks up the simulator's control functions in the already loaded library and gathers device
 * events for tests. Find opens with RTLD_NOLOAD, so it returns a handle only after a DeviceLink
 * has loaded the library. Log, Renew and Memory call through the pointers Find stored. Sink's
 * callbacks append under its mutex and notify, and WaitFor blocks on that mutex until its
 * predicate holds or the limit passes.
 */
#include "SimHarness.h"

#include <dlfcn.h>
#include <link.h>

namespace t740::simtest {

// A symbol dlsym cannot find leaves the member null.
template <typename F> void Look(void* handle, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(handle, name));
}

Control Control::Find() {
    Control c{};
    void* h = dlopen(kSimulatorLibrary, RTLD_NOW | RTLD_NOLOAD);
    if (!h) return c;
    Look(h, "t740sim_apply", c.apply);
    Look(h, "t740sim_plug", c.plug);
    Look(h, "t740sim_unplug", c.unplug);
    Look(h, "t740sim_reset", c.reset);
    Look(h, "t740sim_press_layer_key", c.pressLayerKey);
    Look(h, "t740sim_change_lighting", c.changeLighting);
    Look(h, "t740sim_in_boot_mode", c.inBootMode);
    Look(h, "t740sim_read_memory", c.readMemory);
    Look(h, "t740sim_layer_status", c.layerStatus);
    Look(h, "t740sim_log_count", c.logCount);
    Look(h, "t740sim_log_entry", c.logEntry);
    Look(h, "t740sim_clear_log", c.clearLog);
    Look(h, "t740sim_last_error", c.lastError);
    Look(h, "End", c.end);
    link_map* map = nullptr;
    // The link map's l_name is the path the library was loaded from.
    if (dlinfo(h, RTLD_DI_LINKMAP, &map) == 0 && map) c.file = map->l_name;
    dlclose(h); // only drops the count this lookup added
    return c;
}

// Kind 0 keeps every entry. Entries whose fetch fails are skipped.
std::vector<T740SimLogEntry> Control::Log(uint32_t kind) const {
    std::vector<T740SimLogEntry> out;
    const size_t n = logCount();
    for (size_t i = 0; i < n; ++i) {
        T740SimLogEntry e{};
        if (logEntry(i, &e) && (kind == 0 || e.kind == kind)) out.push_back(e);
    }
    return out;
}

// Does nothing when End was not found. Otherwise it ends, sets timing to zero, resets and clears
// the log, in that order.
void Control::Renew() const {
    if (!end) return;
    end();
    apply("timing=0");
    reset(1);
    clearLog();
}

// The first call, with a null buffer and size 0, gives the length, and the second fills the sized
// vector.
std::vector<uint8_t> Control::Memory(int region, int index) const {
    std::vector<uint8_t> bytes(readMemory(region, index, nullptr, 0));
    readMemory(region, index, bytes.data(), bytes.size());
    return bytes;
}

void Sink::OnDeviceCountChanged(int count) {
    {
        std::lock_guard lock(m);
        counts.push_back(count);
    }
    changed.notify_all();
}

void Sink::OnNotification(uint16_t code) {
    {
        std::lock_guard lock(m);
        codes.push_back(code);
        threads.push_back(std::this_thread::get_id());
    }
    changed.notify_all();
}

// wait_for checks done before sleeping and returns false only if done still fails at the limit.
bool Sink::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    std::unique_lock lock(m);
    return changed.wait_for(lock, limit, done);
}

} // namespace t740::simtest
