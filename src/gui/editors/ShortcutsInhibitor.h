// Asks the Wayland compositor to hand every key to one window while it
// captures keys (the keyboard-shortcuts-inhibit protocol), where the
// compositor offers it: Super, Alt+Tab and their like then reach the window
// instead of the desktop. Qt 6.4 has no means of its own for it, and its
// keyboard grab does nothing on Wayland.
#pragma once

#include <memory>

class QWidget;

namespace t740 {

class ShortcutsInhibitor {
public:
    explicit ShortcutsInhibitor(QWidget& window);
    ~ShortcutsInhibitor();
    ShortcutsInhibitor(const ShortcutsInhibitor&) = delete;
    ShortcutsInhibitor& operator=(const ShortcutsInhibitor&) = delete;

    // Whether the compositor offers the protocol (false off Wayland).
    static bool Offered();
    // Asks for the keys while the window is mapped; true once asked.
    bool Inhibit();
    void Release();

private:
    QWidget& window_;
    struct Request;
    std::unique_ptr<Request> request_;
};

} // namespace t740
