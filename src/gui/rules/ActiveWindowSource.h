// Where the program learns which window is in front. One backend per kind
// of desktop, chosen at run time; each reports the window's application id
// (Wayland app id, X11 window class) and title when the front window or its
// title changes, driven by the desktop's own events, never by polling.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace t740 {

struct FrontWindow {
    QString appId;
    QString title;
};

class ActiveWindowSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // What it is, for the rules window and stderr ("X11", "D-Bus").
    virtual QString Name() const = 0;
    // Whether the desktop tells this program by itself; false for sources
    // that wait for a helper (a desktop script calling over D-Bus).
    virtual bool Direct() const { return true; }
    // The windows open now, for "pick from running windows"; empty where the
    // desktop does not say.
    virtual QList<FrontWindow> OpenWindows() const { return {}; }

signals:
    void activated(const QString& appId, const QString& title);
};

// What the session is, from XDG_SESSION_TYPE, XDG_CURRENT_DESKTOP,
// WAYLAND_DISPLAY and DISPLAY.
enum class DesktopKind { X11, Wlroots, Kde, Gnome, OtherWayland, None };
DesktopKind DetectDesktop();

// The backend for this session; null where none can follow the front
// window (the windows then say so). Windows of XWayland are followed over
// X11 where nothing better is there; KDE Plasma and GNOME are told by a
// script of theirs over D-Bus.
std::unique_ptr<ActiveWindowSource> MakeActiveWindowSource(DesktopKind desktop);

} // namespace t740
