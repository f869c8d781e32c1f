/* A weston module for the Wayland tests: a seat with a keyboard whose keys
 * the test presses through a FIFO. The headless backend has no input
 * devices of its own. Each line the test writes is "KEY" (an evdev code,
 * pressed and released) or "press KEY" / "release KEY". The FIFO is named
 * by T740_WESTON_KEYS. */
#include <errno.h>
#include <fcntl.h>
#include <libweston/libweston.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <wayland-server.h>

/* Exported by libweston 10 for backends, declared in its private headers. */
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *ec,
                      const char *seat_name);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
void notify_key(struct weston_seat *seat, const struct timespec *time, uint32_t key,
                enum wl_keyboard_key_state state, enum weston_key_state_update update_state);

struct key_seat {
    struct weston_seat seat;
    int fd;
    char line[256];
    size_t used;
};

static void send_key(struct key_seat *ks, uint32_t key, enum wl_keyboard_key_state state) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    notify_key(&ks->seat, &now, key, state, STATE_UPDATE_AUTOMATIC);
}

static void run_line(struct key_seat *ks, const char *line) {
    unsigned key = 0;
    if (sscanf(line, "press %u", &key) == 1) {
        send_key(ks, key, WL_KEYBOARD_KEY_STATE_PRESSED);
    } else if (sscanf(line, "release %u", &key) == 1) {
        send_key(ks, key, WL_KEYBOARD_KEY_STATE_RELEASED);
    } else if (sscanf(line, "%u", &key) == 1) {
        send_key(ks, key, WL_KEYBOARD_KEY_STATE_PRESSED);
        send_key(ks, key, WL_KEYBOARD_KEY_STATE_RELEASED);
    }
}

static int on_readable(int fd, uint32_t mask, void *data) {
    struct key_seat *ks = data;
    (void)mask;
    for (;;) {
        const ssize_t n = read(fd, ks->line + ks->used, sizeof ks->line - 1 - ks->used);
        if (n <= 0) return 0;
        ks->used += (size_t)n;
        ks->line[ks->used] = '\0';
        char *end;
        while ((end = strchr(ks->line, '\n')) != NULL) {
            *end = '\0';
            run_line(ks, ks->line);
            const size_t rest = ks->used - (size_t)(end + 1 - ks->line);
            memmove(ks->line, end + 1, rest);
            ks->used = rest;
            ks->line[ks->used] = '\0';
        }
        if (ks->used == sizeof ks->line - 1) ks->used = 0; /* a line too long: dropped */
    }
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[]) {
    (void)argc;
    (void)argv;
    const char *path = getenv("T740_WESTON_KEYS");
    if (!path) {
        fprintf(stderr, "KeySeat: T740_WESTON_KEYS names no FIFO\n");
        return -1;
    }
    struct key_seat *ks = calloc(1, sizeof *ks);
    if (!ks) return -1;
    /* Read and write: the FIFO stays open when a writer closes it. */
    ks->fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (ks->fd < 0) {
        fprintf(stderr, "KeySeat: %s: %s\n", path, strerror(errno));
        free(ks);
        return -1;
    }
    weston_seat_init(&ks->seat, compositor, "t740-test");
    if (weston_seat_init_keyboard(&ks->seat, NULL) < 0) return -1;
    wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), ks->fd,
                         WL_EVENT_READABLE, on_readable, ks);
    return 0;
}
