// The C control API over the process's simulator.
#include "sim/SimControl.h"
#include "sim/Simulator.h"

#include <algorithm>
#include <cstring>
#include <string>

using t740::sim::Instance;

namespace {

// Each thread keeps its own message, so t740sim_last_error reports that thread's last failure.
thread_local std::string g_error;

// Only success clears the message; on failure the text the call left in g_error stays.
int Done(bool ok) {
    if (ok) g_error.clear();
    return ok ? 1 : 0;
}

// Copies at most capacity bytes but returns the full size, so a caller can detect truncation and
// try a larger buffer; a null out only asks for the size.
size_t CopyOut(const std::vector<uint8_t>& bytes, uint8_t* out, size_t capacity) {
    if (out) std::memcpy(out, bytes.data(), std::min(capacity, bytes.size()));
    return bytes.size();
}

} // namespace

#define T740_EXPORT extern "C" __attribute__((visibility("default")))

// A null settings string is applied as an empty one.
T740_EXPORT int t740sim_apply(const char* settings) {
    return Done(Instance().Apply(settings ? settings : "", &g_error));
}
T740_EXPORT int t740sim_plug(void) {
    return Done(Instance().Plug(&g_error));
}
T740_EXPORT int t740sim_unplug(void) {
    Instance().Unplug();
    return Done(true);
}
T740_EXPORT int t740sim_reset(int factory) {
    Instance().Reset(factory != 0);
    return Done(true);
}
T740_EXPORT int t740sim_press_layer_key(void) {
    return Done(Instance().PressLayerKey(&g_error));
}
T740_EXPORT int t740sim_change_lighting(void) {
    return Done(Instance().ChangeLighting(&g_error));
}
T740_EXPORT int t740sim_notify(unsigned code) {
    // Codes above 16 bits are rejected, since the uint16_t conversion would silently change them.
    if (code > 0xFFFF) {
        g_error = "a notification code has 16 bits";
        return 0;
    }
    return Done(Instance().Notify(uint16_t(code), &g_error));
}
T740_EXPORT int t740sim_clear_faults(void) {
    Instance().ClearFaults();
    return Done(true);
}
T740_EXPORT int t740sim_save(void) {
    return Done(Instance().Save(&g_error));
}
// Returns the simulator's value directly and leaves g_error as it is.
T740_EXPORT int t740sim_device_count(void) {
    return Instance().DeviceCount();
}
T740_EXPORT int t740sim_in_boot_mode(void) {
    return Instance().InBootMode() ? 1 : 0;
}
T740_EXPORT size_t t740sim_read_memory(int region, int index, uint8_t* out, size_t capacity) {
    // Region numbers outside the known range return 0 bytes without touching out.
    if (region < T740SIM_REGION_INFO || region > T740SIM_REGION_COLORS) return 0;
    return CopyOut(Instance().ReadMemory(t740::sim::Region(region), index), out, capacity);
}
T740_EXPORT size_t t740sim_layer_status(uint8_t* out, size_t capacity) {
    const t740::sim::LayerStatusWrites s = Instance().LayerStatus();
    // The bytes copied are the last status write, while the return value counts the writes, not
    // bytes.
    CopyOut(s.last, out, capacity);
    return s.count;
}
T740_EXPORT size_t t740sim_log_count(void) {
    return Instance().Log().Size();
}
T740_EXPORT int t740sim_log_entry(size_t index, T740SimLogEntry* out) {
    const auto entries = Instance().Log().Entries();
    // The index is checked against the entries just fetched; a null out also gives 0.
    if (!out || index >= entries.size()) return 0;
    const t740::sim::LogEntry& e = entries[index];
    *out = T740SimLogEntry{};
    out->kind = uint32_t(e.kind);
    out->value = e.value;
    out->time_us = e.timeUs;
    // Bytes beyond the data field's capacity are dropped; length is the number kept.
    out->length = uint32_t(std::min(e.bytes.size(), sizeof out->data));
    std::copy_n(e.bytes.begin(), out->length, out->data);
    return 1;
}
T740_EXPORT void t740sim_clear_log(void) {
    Instance().Log().Clear();
}
T740_EXPORT size_t t740sim_command(const char* line, char* out, size_t capacity) {
    const std::string reply = t740::sim::RunControlCommand(Instance(), line ? line : "");
    if (out && capacity) {
        // The output is always NUL-terminated when capacity is nonzero. For example, capacity 8
        // and a 10-character reply copy 7 characters and a NUL and return 10.
        const size_t n = std::min(capacity - 1, reply.size());
        std::memcpy(out, reply.data(), n);
        out[n] = '\0';
    }
    return reply.size();
}
// The pointer refers to this thread's message and changes with the next call on the same thread
// that sets or clears it.
T740_EXPORT const char* t740sim_last_error(void) {
    return g_error.c_str();
}
