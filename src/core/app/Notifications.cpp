/*
 * Turns what the keyboard reports (layer key, lighting change, tray codes) and changes in the
 * device count into layer state, tray icons and front-end calls. Device-count changes are queued
 * by StartConnectionWorker and applied one at a time, in arrival order, by the worker thread the
 * constructor starts. Run pops a count under queueMutex_, marks busy_, runs ConnectionWorker
 * without the lock, then wakes waiters so WaitIdle and Idle see an empty queue with nothing in
 * progress. Layer status and tray icons each keep their own mutex, apart from the queue's.
 */
#include "core/app/Notifications.h"

#include "core/app/AppContext.h"
#include "core/device/Commands.h"
#include "core/device/Result.h"
#include "core/device/Transaction.h"
#include "core/lighting/InfoBlock.h"
#include "core/text/TextKeys.h"
#include "core/text/TextSource.h"

namespace t740 {

// The worker starts in the initializer list; the queue members Run waits on are declared before
// worker_, so they are built before it runs.
DeviceNotifications::DeviceNotifications(DeviceLink& link, AppContext& context, FrontEnd& frontEnd)
    : link_(link), context_(context), frontEnd_(frontEnd), worker_([this] { Run(); }) {}

DeviceNotifications::~DeviceNotifications() {
    {
        std::lock_guard lock(queueMutex_);
        // Set under the lock so Run's wait predicate cannot miss it; Run returns on stop_ without
        // taking any counts still queued, and join waits for a ConnectionWorker already running.
        stop_ = true;
    }
    queueChanged_.notify_all();
    worker_.join();
}

void DeviceNotifications::OnDeviceCountChanged(int count) {
    StartConnectionWorker(count);
}

void DeviceNotifications::OnNotification(uint16_t code) {
    switch (code) {
    case kCodeLayerKey: {
        int layer;
        {
            std::lock_guard lock(layerMutex_);
            // Toggles bit 0 of the second byte: {5, 2} becomes {5, 3} (layer 1), and the next
            // press gives {5, 2} again (layer 0).
            layerStatus_[1] ^= 1;
            layer = layerStatus_[1] & 1;
        }
        context_.layer = layer;
        WriteLayerStatus();
        frontEnd_.LayerChanged(layer);
        break;
    }
    case kCodeLightingChanged:
        frontEnd_.LightingChangedOnKeyboard();
        break;
    case kCodeTrayPlaying:
        ShowIcon(TrayIcon::Playing);
        break;
    case kCodeTrayConnection: {
        TrayIcon icon;
        {
            std::lock_guard lock(trayMutex_);
            // Copied out under trayMutex_ and shown after the lock is released: ShowIcon takes the
            // same non-recursive mutex.
            icon = connectionIcon_;
        }
        ShowIcon(icon);
        break;
    }
    default:
        break; // among them 6145-6148: nothing to do
    }
}

void DeviceNotifications::StartConnectionWorker(int count) {
    {
        std::lock_guard lock(queueMutex_);
        // Duplicates are queued as well; ConnectionWorker skips a count equal to the state already
        // applied.
        queue_.push_back(count);
    }
    queueChanged_.notify_all();
}

void DeviceNotifications::Start(int count) {
    // With quietStart set, ConnectionWorker will not open the window when a keyboard arrives
    // later.
    if (count == 0) context_.quietStart = true;
    StartConnectionWorker(count);
}

void DeviceNotifications::WaitIdle() {
    std::unique_lock lock(queueMutex_);
    queueChanged_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

bool DeviceNotifications::Idle() {
    std::lock_guard lock(queueMutex_);
    return queue_.empty() && !busy_;
}

void DeviceNotifications::Run() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        // The predicate covers spurious wakeups; stop_ is checked before the queue, so it wins
        // over pending counts.
        queueChanged_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        const int count = queue_.front();
        queue_.pop_front();
        busy_ = true;
        // The lock is released so other threads can queue changes meanwhile; busy_ keeps Idle
        // false until this change is done.
        lock.unlock();
        ConnectionWorker(count);
        lock.lock();
        busy_ = false;
        queueChanged_.notify_all();
        // WaitIdle can return before onIdle_ runs. The callback is called without the lock so it
        // may queue a change or call Idle without deadlocking.
        if (queue_.empty() && onIdle_) {
            lock.unlock();
            onIdle_();
            lock.lock();
        }
    }
}

void DeviceNotifications::ConnectionWorker(int count) {
    // A count equal to the one last applied, e.g. 1 reported twice, changes nothing.
    if (count == context_.connectionState.load()) return;
    if (count != 0) {
        bool matrixRead = false;
        frontEnd_.RunDeviceWork([&] {
            const TransferScope lock(link_);
            if (!lock.Held()) return;
            std::array<uint8_t, kKeyMapSize> matrix{};
            matrixRead = ReadDefaultKeyMap(link_, matrix) == kResultOk;
            if (matrixRead) context_.SetDefaultKeyMap(ReadDeviceKeyMap(matrix));
            std::array<uint8_t, InfoBlock::kSize> info{};
            // macroCapacity changes only on a good info block read; otherwise the earlier value
            // stays.
            if (ReadInfoBlock(link_, info) == kResultOk)
                context_.macroCapacity = InfoBlock::Decode(info).MacroCapacityBytes();
        });
        if (!matrixRead && context_.texts)
            frontEnd_.ShowMessage(context_.texts->Text(TextKey("MAIN_DEFAULT_MATRIX_PROMPT")),
                                  FrontEnd::MessageStyle::Error);
        frontEnd_.ReloadProfile();
    } else if (context_.connectionState.load() != 0) {
        context_.currentProfile = -1;
        frontEnd_.KeyboardDetached();
    }
    frontEnd_.WaitUntilInitialised();
    const TrayIcon icon = count != 0 ? TrayIcon::Connected : TrayIcon::Disconnected;
    {
        std::lock_guard lock(trayMutex_);
        // Kept as connectionIcon_ so kCodeTrayConnection can bring this icon back after
        // kCodeTrayPlaying.
        connectionIcon_ = icon;
    }
    ShowIcon(icon);
    // Set only after the front-end work, so the next queued count is compared with this one.
    context_.connectionState = count;
    // The window opens on the first applied connection only; from then on quietStart is set.
    if (context_.quietStart.load()) return;
    if (count != 0) frontEnd_.OpenWindow();
    context_.quietStart = true;
}

std::array<uint8_t, 2> DeviceNotifications::LayerStatus() const {
    std::lock_guard lock(layerMutex_);
    return layerStatus_;
}

void DeviceNotifications::ResetLayerStatus() {
    std::lock_guard lock(layerMutex_);
    layerStatus_ = {5, 2};
    context_.layer = 0;
}

void DeviceNotifications::WriteLayerStatus() {
    const auto status = LayerStatus();
    // The status is a copy taken under layerMutex_; the write to the keyboard runs without that
    // lock.
    link_.WriteStatus(status.data(), status.size());
}

void DeviceNotifications::ShowIcon(TrayIcon icon) {
    // One switch at a time; a switch to the icon already shown does nothing.
    std::lock_guard lock(trayMutex_);
    // ShowTrayIcon runs with trayMutex_ held, so it must not call back into CurrentTrayIcon or
    // ShowIcon on this thread.
    if (icon == shownIcon_) return;
    shownIcon_ = icon;
    frontEnd_.ShowTrayIcon(icon);
}

TrayIcon DeviceNotifications::CurrentTrayIcon() const {
    std::lock_guard lock(trayMutex_);
    return shownIcon_;
}

} // namespace t740
