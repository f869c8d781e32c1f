/*
 * Classifies the session from its environment variables, then builds the matching front-window
 * backend. Wayland kinds try the wlroots protocol first and X11 through XWayland after it. KDE and
 * GNOME get the D-Bus script source. With no display at all, nothing is built.
 */
#include "gui/rules/ActiveWindowSource.h"

#include "gui/rules/DesktopScriptSource.h"
#include "gui/rules/WlrootsActiveWindow.h"
#include "gui/rules/X11ActiveWindow.h"

#include <QByteArray>
#include <QString>

namespace t740 {

DesktopKind DetectDesktop() {
    const QString session = qEnvironmentVariable("XDG_SESSION_TYPE").toLower();
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower();
    // An empty or unset session type falls back to WAYLAND_DISPLAY, so a session with that
    // variable set still counts as Wayland.
    const bool wayland = session == "wayland" || (session.isEmpty() && qEnvironmentVariableIsSet(
                                                                            "WAYLAND_DISPLAY"));
    // Without Wayland, DISPLAY decides between X11 and no display at all.
    if (!wayland) return qEnvironmentVariableIsSet("DISPLAY") ? DesktopKind::X11 : DesktopKind::None;
    // XDG_CURRENT_DESKTOP is a colon-separated list, most specific first.
    for (const QString& name : desktop.split(':')) {
        if (name == "kde") return DesktopKind::Kde;
        if (name == "gnome" || name == "ubuntu") return DesktopKind::Gnome;
        if (name == "sway" || name == "wlroots" || name == "hyprland" || name == "river" ||
            name == "labwc" || name == "wayfire")
            return DesktopKind::Wlroots;
    }
    // An unknown Wayland desktop still gets the wlroots attempt below.
    return DesktopKind::OtherWayland;
}

std::unique_ptr<ActiveWindowSource> MakeActiveWindowSource(DesktopKind desktop) {
    switch (desktop) {
    case DesktopKind::X11:
        return X11ActiveWindow::Connect();
    case DesktopKind::Wlroots:
    case DesktopKind::OtherWayland:
        // The wlroots protocol wherever the compositor offers it (its
        // globals decide, not the desktop's name); else XWayland's windows.
        if (auto wlroots = WlrootsActiveWindow::Connect()) return wlroots;
        if (qEnvironmentVariableIsSet("DISPLAY")) return X11ActiveWindow::Connect();
        return nullptr;
    case DesktopKind::Kde:
        return std::make_unique<DesktopScriptSource>(DesktopScriptSource::Desktop::Kde);
    case DesktopKind::Gnome:
        return std::make_unique<DesktopScriptSource>(DesktopScriptSource::Desktop::Gnome);
    case DesktopKind::None:
        // No display means no backend: None falls through to the null at the end.
        break;
    }
    return nullptr;
}

} // namespace t740
