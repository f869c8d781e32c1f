/*
 * Follows which window is in front on a desktop offering the wlroots foreign toplevel management
 * protocol. The constructor connects the registry, binds the toplevel manager, records the windows
 * open at that moment, then reads the display's socket through a QSocketNotifier. Each window is a
 * Toplevel holding its last complete state and the pending fields that arrive before "done". On
 * done, the state is applied, front_ is updated, and activated is emitted when the front window's
 * application id or title differs from the last one told.
 */
#include "gui/rules/WlrootsActiveWindow.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstring>
#include <wayland-client.h>

namespace t740 {

// Owned by toplevels_ through a unique_ptr; its address is the listener's data pointer, so it
// stays put until Closed erases it.
struct WlrootsActiveWindow::Toplevel {
    WlrootsActiveWindow* owner;
    zwlr_foreign_toplevel_handle_v1* handle;
    QString appId, title;
    bool activated = false;
    // What arrives before "done" belongs to the next complete state.
    QString pendingAppId, pendingTitle;
    bool pendingActivated = false;
};

// The protocol's callbacks, with the C signatures the listeners want.
struct WlrootsListeners {
    using Self = WlrootsActiveWindow;
    using Toplevel = Self::Toplevel;

    static void Title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
        static_cast<Toplevel*>(data)->pendingTitle = QString::fromUtf8(title);
    }
    static void AppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
        static_cast<Toplevel*>(data)->pendingAppId = QString::fromUtf8(appId);
    }
    static void OutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void OutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    // The array's size is in bytes, so it holds size / 4 state values; activated is true only if
    // one of them is the activated state, and false otherwise.
    static void State(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        auto* t = static_cast<Toplevel*>(data);
        t->pendingActivated = false;
        const auto* state = static_cast<const uint32_t*>(states->data);
        for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
            if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
                t->pendingActivated = true;
    }
    static void Done(void* data, zwlr_foreign_toplevel_handle_v1*) {
        auto* t = static_cast<Toplevel*>(data);
        t->owner->Done(*t);
    }
    static void Closed(void* data, zwlr_foreign_toplevel_handle_v1*) {
        auto* t = static_cast<Toplevel*>(data);
        // Closed erases the Toplevel, so the data pointer must not be used after this call.
        t->owner->Closed(*t);
    }
    static void Parent(void*, zwlr_foreign_toplevel_handle_v1*,
                       zwlr_foreign_toplevel_handle_v1*) {}
    static constexpr zwlr_foreign_toplevel_handle_v1_listener kToplevel = {
        Title, AppId, OutputEnter, OutputLeave, State, Done, Closed, Parent};

    static void NewToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                            zwlr_foreign_toplevel_handle_v1* handle) {
        auto* self = static_cast<Self*>(data);
        auto t = std::make_unique<Toplevel>();
        t->owner = self;
        t->handle = handle;
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevel, t.get());
        self->toplevels_.push_back(std::move(t));
    }
    // The manager is destroyed and cleared, so the destructor does not destroy it a second time.
    static void Finished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
        auto* self = static_cast<Self*>(data);
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        self->manager_ = nullptr;
    }
    static constexpr zwlr_foreign_toplevel_manager_v1_listener kManager = {NewToplevel, Finished};

    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version) {
        auto* self = static_cast<Self*>(data);
        // Only the first toplevel manager global is bound; every other interface is ignored.
        if (self->manager_ ||
            std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0)
            return;
        self->manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, 3u)));
        zwlr_foreign_toplevel_manager_v1_add_listener(self->manager_, &kManager, self);
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener kRegistry = {Global, GlobalRemove};
};

std::unique_ptr<WlrootsActiveWindow> WlrootsActiveWindow::Connect(const char* display) {
    wl_display* d = wl_display_connect(display);
    if (!d) return nullptr;
    std::unique_ptr<WlrootsActiveWindow> source(new WlrootsActiveWindow(d));
    // Returning null here destroys the object, which disconnects the display as well.
    if (!source->manager_) return nullptr;
    return source;
}

WlrootsActiveWindow::WlrootsActiveWindow(wl_display* display) : display_(display) {
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &WlrootsListeners::kRegistry, this);
    // The globals, then the toplevels open now.
    wl_display_roundtrip(display_);
    if (!manager_) return;
    // This second round trip receives the toplevels already open; notifier_ is still null, so
    // their Done calls record state but emit nothing.
    wl_display_roundtrip(display_);
    notifier_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &WlrootsActiveWindow::ReadEvents);
    // What is in front at the start is told once the caller has connected.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!front_) return;
            told_ = {front_->appId, front_->title};
            emit activated(told_.appId, told_.title);
        },
        Qt::QueuedConnection);
}

WlrootsActiveWindow::~WlrootsActiveWindow() {
    delete notifier_;
    for (auto& t : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(t->handle);
    if (manager_) zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

void WlrootsActiveWindow::ReadEvents() {
    while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
    // The socket is readable: this read does not wait.
    if (wl_display_read_events(display_) != 0) {
        notifier_->setEnabled(false); // the compositor went away
        return;
    }
    wl_display_dispatch_pending(display_);
    // Sends any requests that the dispatched handlers queued.
    wl_display_flush(display_);
}

void WlrootsActiveWindow::Done(Toplevel& t) {
    t.appId = t.pendingAppId;
    t.title = t.pendingTitle;
    t.activated = t.pendingActivated;
    if (t.activated) front_ = &t;
    else if (front_ == &t) front_ = nullptr;
    // A window that is no longer activated clears front_ only if it was the front one.
    if (!notifier_ || front_ != &t) return; // the first look, or not in front
    // A repeat of the same application id and title emits nothing, even when another window was in
    // front between them.
    if (told_.appId == t.appId && told_.title == t.title) return;
    told_ = {t.appId, t.title};
    emit activated(t.appId, t.title);
}

void WlrootsActiveWindow::Closed(Toplevel& t) {
    if (front_ == &t) front_ = nullptr;
    zwlr_foreign_toplevel_handle_v1_destroy(t.handle);
    std::erase_if(toplevels_, [&](const auto& p) { return p.get() == &t; });
}

QList<FrontWindow> WlrootsActiveWindow::OpenWindows() const {
    QList<FrontWindow> windows;
    for (const auto& t : toplevels_)
        if (!t->appId.isEmpty()) windows.push_back({t->appId, t->title});
    return windows;
}

} // namespace t740
