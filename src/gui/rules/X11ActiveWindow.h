// The front window on X11 (and XWayland): _NET_ACTIVE_WINDOW on the root
// window, then the window's WM_CLASS and _NET_WM_NAME. A connection of its
// own, read when its socket has something: no timer runs.
#pragma once

#include "gui/rules/ActiveWindowSource.h"

#include <cstdint>
#include <memory>

class QSocketNotifier;
struct xcb_connection_t;

namespace t740 {

class X11ActiveWindow : public ActiveWindowSource {
    Q_OBJECT
public:
    // Null when no X server can be reached (display: null for $DISPLAY).
    static std::unique_ptr<X11ActiveWindow> Connect(const char* display = nullptr);
    ~X11ActiveWindow() override;

    QString Name() const override { return QStringLiteral("X11"); }
    QList<FrontWindow> OpenWindows() const override;
    // What is in front now (also told by activated()).
    FrontWindow Front() const { return front_; }

private:
    explicit X11ActiveWindow(xcb_connection_t* connection);
    void ReadEvents();
    void FollowActive(bool tell); // the root's active window changed
    void ReadFront();    // the active window's class or title changed
    FrontWindow Describe(uint32_t window) const;
    uint32_t Atom(const char* name) const;

    xcb_connection_t* connection_;
    uint32_t root_ = 0;
    uint32_t active_ = 0;
    uint32_t netActiveWindow_ = 0, netWmName_ = 0, utf8String_ = 0, wmClass_ = 0, wmName_ = 0,
             netClientList_ = 0;
    FrontWindow front_;
    bool told_ = false;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace t740
