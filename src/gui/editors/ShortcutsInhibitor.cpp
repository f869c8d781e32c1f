/*
 * Binds the compositor's shortcut-inhibit manager once, on a private Wayland event queue, and uses
 * it to ask, per window, that desktop shortcuts go to that window's surface. Inhibit and Release
 * pair up through request_: Inhibit while a request is held returns true at once, Release without
 * one does nothing, and the destructor releases. Built without T740_HAVE_SHORTCUTS_INHIBIT, the
 * protocol is never offered and nothing is asked.
 */
#include "gui/editors/ShortcutsInhibitor.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#ifdef T740_HAVE_SHORTCUTS_INHIBIT
#include "keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h"

#include <cstring>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>
#endif

namespace t740 {

#ifdef T740_HAVE_SHORTCUTS_INHIBIT

namespace {

bool OnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// With a window the resource is that window's, else the whole platform's; null without a native
// interface.
template <typename T> T* Resource(const char* name, QWindow* window = nullptr) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native) return nullptr;
    return static_cast<T*>(window ? native->nativeResourceForWindow(name, window)
                                  : native->nativeResourceForIntegration(name));
}

// The compositor's manager, bound once on a queue of our own so that Qt's
// event handling never sees its objects; nothing is dispatched on it, as
// the inhibitor's events change nothing here.
struct Manager {
    wl_event_queue* queue = nullptr;
    zwp_keyboard_shortcuts_inhibit_manager_v1* manager = nullptr;
};

// Binds version 1 of the first manager advertised; later ones are ignored.
void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* m = static_cast<Manager*>(data);
    if (std::strcmp(interface, zwp_keyboard_shortcuts_inhibit_manager_v1_interface.name) == 0 &&
        !m->manager)
        m->manager = static_cast<zwp_keyboard_shortcuts_inhibit_manager_v1*>(wl_registry_bind(
            registry, name, &zwp_keyboard_shortcuts_inhibit_manager_v1_interface, 1));
}

void OnGlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemoved};

// Found once for the whole program; off Wayland, or with no display, both fields stay null and
// Offered is false.
Manager& TheManager() {
    static Manager m = [] {
        Manager found;
        wl_display* display = OnWayland() ? Resource<wl_display>("wl_display") : nullptr;
        if (!display) return found;
        found.queue = wl_display_create_queue(display);
        // The wrapper sends the registry's events to the private queue, and the roundtrip on that
        // queue delivers every global before it returns.
        auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), found.queue);
        wl_registry* registry = wl_display_get_registry(wrapper);
        wl_registry_add_listener(registry, &kRegistryListener, &found);
        wl_display_roundtrip_queue(display, found.queue);
        // The registry is done with once the manager is bound; the manager stays on the queue.
        wl_registry_destroy(registry);
        wl_proxy_wrapper_destroy(wrapper);
        return found;
    }();
    return m;
}

} // namespace

struct ShortcutsInhibitor::Request {
    zwp_keyboard_shortcuts_inhibitor_v1* inhibitor = nullptr;
};

bool ShortcutsInhibitor::Offered() {
    return TheManager().manager != nullptr;
}

// Fails when the widget has no native window yet, or the surface or seat cannot be had.
bool ShortcutsInhibitor::Inhibit() {
    if (request_) return true;
    Manager& m = TheManager();
    QWindow* window = window_.windowHandle();
    if (!m.manager || !window) return false;
    auto* surface = Resource<wl_surface>("surface", window);
    auto* seat = Resource<wl_seat>("wl_seat");
    if (!surface || !seat) return false;
    request_ = std::make_unique<Request>();
    request_->inhibitor =
        zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(m.manager, surface, seat);
    // Flushed at once, so the compositor gets the request without waiting for Qt's event loop.
    wl_display_flush(Resource<wl_display>("wl_display"));
    return true;
}

void ShortcutsInhibitor::Release() {
    if (!request_) return;
    zwp_keyboard_shortcuts_inhibitor_v1_destroy(request_->inhibitor);
    request_.reset();
    Manager& m = TheManager();
    wl_display* display = Resource<wl_display>("wl_display");
    if (!display) return;
    // Its events were never wanted: let them go with it.
    wl_display_dispatch_queue_pending(display, m.queue);
    wl_display_flush(display);
}

#else

struct ShortcutsInhibitor::Request {};

bool ShortcutsInhibitor::Offered() {
    return false;
}

bool ShortcutsInhibitor::Inhibit() {
    return false;
}

void ShortcutsInhibitor::Release() {}

#endif

ShortcutsInhibitor::ShortcutsInhibitor(QWidget& window) : window_(window) {}

ShortcutsInhibitor::~ShortcutsInhibitor() {
    Release();
}

} // namespace t740
