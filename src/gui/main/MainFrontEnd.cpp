/*
 * Carries the core's front-end calls onto the main window's thread. Every call goes through
 * OnWindowThread. It runs the work at once when already on that thread. Otherwise it queues the
 * work, and blocks when the caller needs the window's answer or its action. underWay_ counts the
 * callers inside that path and shuttingDown_ turns new ones away, so a shutdown can wait for the
 * count to fall to zero. EventGate forwards device reports under a shared lock until Close takes
 * the exclusive lock, after which reports are dropped.
 */
#include "gui/main/MainFrontEnd.h"

#include "core/app/AppContext.h"
#include "core/app/Sync.h"
#include "core/lighting/Lighting.h"
#include "core/model/ImageModel.h"
#include "gui/dialogs/CBrisvane_DlgProfile.h"
#include "gui/main/CBrisvaneDlg.h"
#include "gui/main/ControlIds.h"
#include "gui/main/EditorCommands.h"
#include "gui/main/MainCommands.h"

#include <QThread>

namespace t740 {

// A shared lock, so reports from several threads pass together; only Close excludes them.
void EventGate::OnDeviceCountChanged(int count) {
    std::shared_lock lock(mutex_);
    if (target_) target_->OnDeviceCountChanged(count);
}

void EventGate::OnNotification(uint16_t code) {
    std::shared_lock lock(mutex_);
    if (target_) target_->OnNotification(code);
}

// Blocks until every forwarding under way has left, so the target is never called once Close
// returns.
void EventGate::Close() {
    std::unique_lock lock(mutex_);
    target_ = nullptr;
}

// The direct path ignores shuttingDown_ and returns true. A blocking queued call to its own thread
// could never be served, so it must not be queued.
bool MainFrontEnd::OnWindowThread(std::function<void()> f, bool wait) {
    if (QThread::currentThread() == window_.thread()) {
        f();
        return true;
    }
    // Counted before the flag is read, so that Shutdown's wait sees every
    // call that got past it.
    ++underWay_;
    // Decrements on every return, including after a blocking invoke comes back, so the count
    // covers the whole wait.
    struct Leave {
        std::atomic<int>& n;
        ~Leave() { --n; }
    } leave{underWay_};
    // The work is dropped without running: callers that read a result (Ask, AssignmentEditorOpen,
    // ProfileManagerChanged) keep their default false.
    if (shuttingDown_) return false;
    return QMetaObject::invokeMethod(&window_, std::move(f),
                                     wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void MainFrontEnd::ShowMessage(const std::string& text, MessageStyle style) {
    const QString t = QString::fromStdString(text);
    // Converted before queuing, so the lambda owns its text; the message has been shown when this
    // returns, unless shutting down.
    OnWindowThread([this, t, style] { window_.ShowMessage(t, style); }, true);
}

bool MainFrontEnd::Ask(const std::string& question) {
    const QString q = QString::fromStdString(question);
    bool yes = false;
    // Capturing yes by reference holds only because the call waits; it stays false when refused.
    OnWindowThread([this, q, &yes] { yes = window_.Ask(q); }, true);
    return yes;
}

void MainFrontEnd::RefreshKeyButtons() {
    // The caller holds ModelLock: the records are read here, on its thread,
    // and only their looks go to the window. Nothing waits for the window
    // while the lock is held.
    KeyPrompts prompts = window_.CollectPrompts();
    // Not waited for, so the prompts are moved into the lambda rather than read from this frame.
    OnWindowThread([this, prompts = std::move(prompts)] { window_.ShowPrompts(prompts); }, false);
}

void MainFrontEnd::ReloadProfile() {
    if (shuttingDown_) return;
    AppContext& context = window_.Context();
    // The device reload runs here, on the core's thread; each message it returns is then shown in
    // turn, each one waited for.
    const ReloadResult reload = ReloadFromDevice(context);
    for (const std::string& message : reload.messages) ShowMessage(message, MessageStyle::TopMost);
    // The lighting of the new profile is read here too, off the window's thread.
    LightingState lighting;
    // With no link the state stays default-constructed; the read's result is ignored either way.
    if (context.link)
        (void)ReadLightingState(*context.link, lighting, context.storeFolder / kLightingViewFile,
                                LightingRead::ProfileReload);
    // Read after the reload, so the window sees the profile it just loaded.
    const int profile = context.currentProfile.load();
    OnWindowThread([this, profile, lighting] { window_.OnProfileReloaded(profile, lighting); },
                   true);
}

void MainFrontEnd::KeyboardDetached() {
    OnWindowThread([this] { window_.OnDetached(); }, true);
}

void MainFrontEnd::LayerChanged(int layer) {
    KeyPrompts prompts;
    {
        // The lock is scoped to the collection and released before the blocking wait below,
        // keeping the rule stated in RefreshKeyButtons.
        std::lock_guard lock(ModelLock());
        prompts = window_.CollectPrompts();
    }
    OnWindowThread([this, layer, prompts = std::move(prompts)] { window_.OnLayer(layer, prompts); },
                   true);
}

void MainFrontEnd::LightingChangedOnKeyboard() {
    OnWindowThread([this] { window_.StartRefreshTimer(); }, false);
}

void MainFrontEnd::ShowTrayIcon(TrayIcon icon) {
    OnWindowThread([this, icon] { window_.SetTrayIcon(icon); }, false);
}

void MainFrontEnd::OpenWindow() {
    OnWindowThread([this] { window_.OpenAndCheckVersion(); }, false);
}

void MainFrontEnd::WaitUntilInitialised() {
    window_.WaitUntilInitialised();
}

void MainFrontEnd::SettingsModifiedChanged(bool modified) {
    OnWindowThread(
        [this, modified] {
            // Control may find nothing; then the call does nothing.
            if (CPngButton* apply = window_.Control(ids::kApply)) apply->setEnabled(modified);
        },
        false);
}

bool MainFrontEnd::AssignmentEditorOpen() {
    bool open = false;
    OnWindowThread([this, &open] { open = window_.Editors().IsOpen(); }, true);
    return open;
}

bool MainFrontEnd::ProfileManagerChanged() {
    bool changed = false;
    OnWindowThread(
        [this, &changed] {
            const CBrisvane_DlgProfile* manager = window_.Commands().ProfileManager();
            // False when there is no manager or it is closed.
            changed = manager && manager->IsOpen() && manager->IsChanged();
        },
        true);
    return changed;
}

void MainFrontEnd::ProfileSwitched(int profile) {
    OnWindowThread(
        [this, profile] {
            CBrisvane_DlgProfile* manager = window_.Commands().ProfileManager();
            // Only an open manager with no unsaved changes gets its active row moved; one being
            // edited is left as it is.
            if (manager && manager->IsOpen() && !manager->IsChanged())
                manager->MarkActiveRow(profile);
        },
        false);
}


} // namespace t740
