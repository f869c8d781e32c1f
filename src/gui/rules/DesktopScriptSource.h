// The front window on desktops whose compositor tells no other program (KDE
// Plasma and GNOME on Wayland): a script that runs inside the desktop calls
// the program's WindowActivated over D-Bus. On Plasma the program loads its
// KWin script itself, through KWin's scripting interface; GNOME Shell needs
// its extension enabled by the user, which the rules window explains until
// the first call arrives.
#pragma once

#include "gui/rules/ActiveWindowSource.h"

#include <filesystem>

namespace t740 {

class DesktopScriptSource : public ActiveWindowSource {
    Q_OBJECT
public:
    enum class Desktop { Kde, Gnome };
    explicit DesktopScriptSource(Desktop desktop, QObject* parent = nullptr);

    QString Name() const override;
    bool Direct() const override { return false; }
    Desktop Kind() const { return desktop_; }
    // A call has come from the desktop's script since the start.
    bool Heard() const { return heard_; }

    // The KWin script shipped with the program: main.js of its package.
    static std::filesystem::path KWinScriptFile();

public slots:
    // What the script told (through the D-Bus interface).
    void Tell(const QString& appId, const QString& title);

private:
    void LoadKWinScript();

    Desktop desktop_;
    bool heard_ = false;
};

} // namespace t740
