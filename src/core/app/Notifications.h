// What the keyboard reports on its own: plug and unplug, the G-key layer
// key, lighting changed with its Fn keys, and the tray icon codes. Runs on
// the transport library's threads; connection changes are applied by one
// worker thread, in the order they arrived.
#pragma once

#include "core/app/FrontEnd.h"
#include "core/device/DeviceLink.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace t740 {

struct AppContext;

enum NotificationCode : uint16_t {
    kCodeLayerKey = 0x02FF,        // 767
    kCodeLightingChanged = 0x0401, // 1025
    kCodeTrayConnection = 0x1810,  // 6160
    kCodeTrayPlaying = 0x1811,     // 6161
};

class DeviceNotifications : public DeviceEventSink {
public:
    DeviceNotifications(DeviceLink& link, AppContext& context, FrontEnd& frontEnd);
    ~DeviceNotifications() override;

    void OnDeviceCountChanged(int count) override;
    void OnNotification(uint16_t code) override;

    // Queues a connection change, as a device-change event does; binding
    // calls it once with the count at start.
    void StartConnectionWorker(int count);
    // At start, with the count binding found: without a keyboard the window
    // will not open by itself when one arrives later.
    void Start(int count);
    // Returns when every queued connection change has been applied.
    void WaitIdle();
    // Whether every queued connection change has been applied, without waiting.
    bool Idle();
    // Called on the connection worker each time it has applied the last
    // queued change. Set before Start.
    void SetOnIdle(std::function<void()> onIdle) { onIdle_ = std::move(onIdle); }

    // The G-key layer status written to the keyboard: 05, then bit 0 = layer.
    std::array<uint8_t, 2> LayerStatus() const;
    int Layer() const { return LayerStatus()[1] & 1; }
    void ResetLayerStatus();
    void WriteLayerStatus();

    TrayIcon CurrentTrayIcon() const;

private:
    void Run();
    void ConnectionWorker(int count);
    void ShowIcon(TrayIcon icon);

    DeviceLink& link_;
    AppContext& context_;
    FrontEnd& frontEnd_;

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<int> queue_;
    bool busy_ = false;
    bool stop_ = false;
    std::function<void()> onIdle_;
    std::thread worker_;

    mutable std::mutex layerMutex_;
    std::array<uint8_t, 2> layerStatus_{5, 2};

    mutable std::mutex trayMutex_;
    TrayIcon shownIcon_ = TrayIcon::Disconnected;
    TrayIcon connectionIcon_ = TrayIcon::Disconnected;
};

} // namespace t740
