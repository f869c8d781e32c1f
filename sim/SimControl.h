/* The control API of the simulated keyboard, exported by libportmux-sim.so
 * (and linked into in-process tests through t740sim). Tests reach the
 * library's functions with dlsym on the handle the program loaded. */
#ifndef T740_SIM_CONTROL_H
#define T740_SIM_CONTROL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum T740SimRegion {
    T740SIM_REGION_INFO = 0,           /* 44 bytes */
    T740SIM_REGION_PARAMS = 1,         /* 256 bytes; lighting blocks at 0, 42, 84 */
    T740SIM_REGION_KEYMAP = 2,         /* index: profile 0-2; 420 bytes */
    T740SIM_REGION_DEFAULT_KEYMAP = 3, /* 420 bytes */
    T740SIM_REGION_MACROS = 4,         /* capacity bytes */
    T740SIM_REGION_COLORS = 5,         /* index: page 0-3; 512 bytes, 420 used */
};

enum T740SimLogKind {
    T740SIM_LOG_RECEIVED = 1,
    T740SIM_LOG_ANSWERED = 2,
    T740SIM_LOG_DROPPED = 3,
    T740SIM_LOG_REFUSED = 4,
    T740SIM_LOG_STATUS = 5,
    T740SIM_LOG_FEATURE = 6,
    T740SIM_LOG_NOTIFIED = 7,
    T740SIM_LOG_PLUGGED = 8,
    T740SIM_LOG_UNPLUGGED = 9,
    T740SIM_LOG_BOOT = 10,
};

typedef struct T740SimLogEntry {
    uint32_t kind;    /* T740SimLogKind */
    uint32_t value;   /* notification code; keyboards present */
    uint64_t time_us; /* since the simulator started */
    uint32_t length;  /* bytes used in data */
    uint8_t data[64];
} T740SimLogEntry;

/* Results: 1 done, 0 refused (t740sim_last_error says why). */
int t740sim_apply(const char* settings); /* the T740LMX_SIM syntax */
int t740sim_plug(void);
int t740sim_unplug(void);
int t740sim_reset(int factory);
int t740sim_press_layer_key(void);
int t740sim_change_lighting(void);
int t740sim_notify(unsigned code);
int t740sim_clear_faults(void);
int t740sim_save(void);
int t740sim_device_count(void);
int t740sim_in_boot_mode(void);
/* Copies up to capacity bytes of a region; returns the region's size. */
size_t t740sim_read_memory(int region, int index, uint8_t* out, size_t capacity);
/* The number of layer status writes; the last one's bytes go to out. */
size_t t740sim_layer_status(uint8_t* out, size_t capacity);
size_t t740sim_log_count(void);
int t740sim_log_entry(size_t index, T740SimLogEntry* out);
void t740sim_clear_log(void);
/* Runs a control command as the socket does; copies the reply (terminated,
 * cut to capacity) and returns its full length. */
size_t t740sim_command(const char* line, char* out, size_t capacity);
/* Why the last call of this thread was refused. */
const char* t740sim_last_error(void);

#ifdef __cplusplus
}
#endif

#endif
