// What the application core needs of its front end (the desktop program or
// the command line): messages, questions, and the main window's reactions
// to what the keyboard reports. Calls may come from any thread; the GUI
// carries them to its own thread.
#pragma once

#include <functional>
#include <string>

namespace t740 {

enum class TrayIcon : int {
    Disconnected = 128,
    Connected = 141,
    Playing = 142,
};

class FrontEnd {
public:
    enum class MessageStyle {
        Error,   // OK button only
        TopMost, // the upload's warnings: OK, above every window
    };
    virtual ~FrontEnd() = default;

    virtual void ShowMessage(const std::string& text, MessageStyle style) = 0;
    // Yes/No with No preselected; true for Yes.
    virtual bool Ask(const std::string& question) = 0;

    // The key and G buttons show the current profile's records again.
    virtual void RefreshKeyButtons() = 0;
    // A keyboard arrived: reload the current profile from it into the
    // working model and show it. Returns once that was done.
    virtual void ReloadProfile() = 0;
    // Runs exchanges with the keyboard where this front end runs them, and
    // returns once they are done. Called with no lock held, never from the
    // window's thread.
    virtual void RunDeviceWork(const std::function<void()>& work) { work(); }
    // The keyboard went away: close editors and hide the main window.
    virtual void KeyboardDetached() = 0;
    // The G-key layer changed (0 = A, 1 = B). Returns once the G buttons
    // were redrawn.
    virtual void LayerChanged(int layer) = 0;
    // The keyboard's own keys changed its lighting: re-read it soon.
    virtual void LightingChangedOnKeyboard() = 0;
    virtual void ShowTrayIcon(TrayIcon icon) = 0;
    // Open the main window (and check the firmware version). Not waited for.
    virtual void OpenWindow() = 0;
    // Blocks until the main window finished its initialisation.
    virtual void WaitUntilInitialised() = 0;

    // The modified flag changed: the Apply button follows it.
    virtual void SettingsModifiedChanged(bool /*modified*/) {}
};

} // namespace t740
