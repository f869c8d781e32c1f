// The core's front end in the desktop program. The core calls it from the
// transport's threads and from its workers; each call is carried to the main
// window's thread, waiting for it where the core expects the window to have
// acted when the call returns. Device work the window asks for (reloading
// the profile) stays on the calling thread.
#pragma once

#include "core/app/FrontEnd.h"
#include "core/device/DeviceLink.h"

#include <atomic>
#include <functional>
#include <shared_mutex>

namespace t740 {

class CBrisvaneDlg;

// Passes what the keyboard reports on to the window's notifications until
// it is closed; closing waits for any report being passed on.
class EventGate : public DeviceEventSink {
public:
    explicit EventGate(DeviceEventSink& target) : target_(&target) {}
    void OnDeviceCountChanged(int count) override;
    void OnNotification(uint16_t code) override;
    void Close();

private:
    std::shared_mutex mutex_;
    DeviceEventSink* target_;
};

class MainFrontEnd : public FrontEnd {
public:
    explicit MainFrontEnd(CBrisvaneDlg& window) : window_(window) {}

    void ShowMessage(const std::string& text, MessageStyle style) override;
    bool Ask(const std::string& question) override;
    void RefreshKeyButtons() override;
    void ReloadProfile() override;
    void KeyboardDetached() override;
    void LayerChanged(int layer) override;
    void LightingChangedOnKeyboard() override;
    void ShowTrayIcon(TrayIcon icon) override;
    void OpenWindow() override;
    void WaitUntilInitialised() override;
    void SettingsModifiedChanged(bool modified) override;
    bool ProfileManagerChanged() override;
    bool AssignmentEditorOpen() override;
    void ProfileSwitched(int profile) override;

    // From now on calls from other threads return at once instead of waiting
    // for the window; WaitForCallers then lets those under way finish.
    void Shutdown() { shuttingDown_ = true; }
    bool ShuttingDown() const { return shuttingDown_; }
    int CallsUnderWay() const { return underWay_; }

private:
    // Runs f on the window's thread: at once when already there; else
    // queued, and waited for when `wait`. False when shutting down.
    bool OnWindowThread(std::function<void()> f, bool wait);

    CBrisvaneDlg& window_;
    std::atomic<bool> shuttingDown_{false};
    std::atomic<int> underWay_{0};
};

} // namespace t740
