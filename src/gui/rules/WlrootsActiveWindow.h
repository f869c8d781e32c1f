// The front window on wlroots compositors (sway and others): the
// zwlr_foreign_toplevel_manager_v1 protocol tells every toplevel's app id,
// title and state; the one whose state holds "activated" is in front. A
// connection of its own, read when its socket has something: no timer runs.
#pragma once

#include "gui/rules/ActiveWindowSource.h"

#include <memory>

class QSocketNotifier;
struct wl_display;
struct wl_registry;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace t740 {

class WlrootsActiveWindow : public ActiveWindowSource {
    Q_OBJECT
public:
    // Null when there is no Wayland display or it does not offer the
    // protocol (display: null for $WAYLAND_DISPLAY).
    static std::unique_ptr<WlrootsActiveWindow> Connect(const char* display = nullptr);
    ~WlrootsActiveWindow() override;

    QString Name() const override { return QStringLiteral("wlroots"); }
    QList<FrontWindow> OpenWindows() const override;

    struct Toplevel; // one window, as the compositor last told it

private:
    explicit WlrootsActiveWindow(wl_display* display);
    void ReadEvents();
    void Done(Toplevel& toplevel); // a toplevel's changes are complete
    void Closed(Toplevel& toplevel);

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    std::vector<std::unique_ptr<Toplevel>> toplevels_;
    const Toplevel* front_ = nullptr;
    FrontWindow told_;
    QSocketNotifier* notifier_ = nullptr;

    friend struct WlrootsListeners;
};

} // namespace t740
