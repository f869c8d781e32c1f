// The desktop program's side of the keyboard: it binds the transport,
// follows what the keyboard reports, runs every exchange on its device
// worker, and lets the keyboard go in order at the end.
//
// The window asks for device work through the functions below; each posts a
// job and its result comes back as a signal on the window's thread. Nothing
// here waits for the keyboard on the window's thread.
#pragma once

#include "core/app/AppContext.h"
#include "core/app/FrontEnd.h"
#include "core/app/Profiles.h"
#include "core/app/StoreLock.h"
#include "core/app/Sync.h"
#include "core/device/DeviceLink.h"
#include "core/device/Result.h"
#include "core/lighting/Lighting.h"
#include "core/text/TextTables.h"
#include "gui/device/DeviceWorker.h"
#include "gui/device/StoreWatcher.h"
#include "gui/device/ThreadMailbox.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace t740 {

class DeviceNotifications;
class EventGate;
class SessionFrontEnd;

struct SessionOptions {
    std::string transportLibrary;
    std::filesystem::path storeFolder;   // profile store and colour set files
    std::filesystem::path programFolder; // skins, templates, help
    bool quietStart = false;             // never open the window by itself
    std::optional<ExchangeTiming> timing;
};

class DeviceSession : public QObject {
    Q_OBJECT
public:
    explicit DeviceSession(SessionOptions options, QObject* parent = nullptr);
    ~DeviceSession() override;

    // Binds the transport library. False, with the reason, when it cannot
    // be bound: the program then ends.
    bool Bind(std::string* error);
    // Starts following the keyboard: the count at start is applied on the
    // connection worker, like every change after it.
    void Start();
    // The window finished its initialisation: connection changes go on.
    void SetInitialised();
    // Runs f on the window's thread once every connection change so far has
    // been applied (at once when none is pending).
    void WhenSettled(QObject* receiver, std::function<void()> f);

    // What the core asks of the window from other threads: messages and
    // yes/no questions, on the window's thread while the caller waits. Set
    // on the window's thread.
    using MessageSink = std::function<void(const QString&, FrontEnd::MessageStyle)>;
    using QuestionSink = std::function<bool(const QString&)>;
    void SetMessageSink(MessageSink sink);
    void SetQuestionSink(QuestionSink sink);
    // Whether to write the changes the keyboard does not hold (true) or
    // show what it holds; writing is the default answer.
    void SetWriteChangesSink(QuestionSink sink) { writeChangesSink_ = std::move(sink); }

    AppContext& Context() { return context_; }
    DeviceWorker& Worker() { return *worker_; }
    bool Bound() const { return context_.link != nullptr; }
    bool Connected() const { return context_.connectionState.load() != 0; }
    // Connected, or the keyboard was there at start and its first reads run.
    bool Present() const;

    // Jobs. Whole ones (Apply, restore, switch) mark the worker busy.
    // Apply: saves and uploads the working model; applied() tells, then
    // `done` hears it too (a caller that must answer someone).
    void Apply(std::function<void(const ApplyResult&)> done = {});
    // Restore: the current profile's default assignments, then Apply.
    void RestoreDefaults();
    // A profile switch with the question about changes already answered
    // (see RequestProfileSwitch); profileSwitched() tells.
    void SwitchProfile(int profile, PendingChanges changes,
                       std::function<void(const SwitchOutcome&)> done = {});
    void CheckFirmware();
    void SendBoot();

    // Runs f (on the device worker) holding the per-user store lock, so that
    // a t740ctl command's change and this one apply one after the other;
    // what the store then holds is this program's own, not another's change.
    // Every upload it makes is read back when the user's setting asks for it.
    template <typename F> auto ChangingStore(F f) -> decltype(f()) {
        const StoreLock lock(kStoreWait);
        if (!lock.Held()) HoldStoreFailed();
        context_.verifyUploads = VerifyAppliesSetting();
        struct Remember {
            StoreWatcher* store;
            ~Remember() {
                if (store) store->Remember();
            }
        } remember{store_};
        return f();
    }

    // What the store's files hold now is this program's own (after the
    // window wrote one itself).
    void RememberStore() {
        if (store_) store_->Remember();
    }

    // Stops taking calls from other threads, lets the connection worker,
    // then the device worker, then the link go. The destructor does it too.
    void Shutdown();
    bool ShuttingDown() const;

signals:
    // From what the keyboard reports or the core does.
    void keyButtonsChanged();
    void layerChanged(int layer);
    // The keyboard came (back): its profile and lighting.
    void profileReloaded(int profile, const LightingState& lighting);
    void detached();
    void trayIconChanged(TrayIcon icon);
    void openRequested();
    // Every connection change so far has been applied.
    void settled();
    void settingsModifiedChanged(bool modified);
    void lightingChangedOnKeyboard();
    // Another program changed the profile store or the colour set files,
    // and the window shows them now.
    void storeChanged();
    // Results of jobs.
    void applied(const ApplyResult& result);
    // The window shows what the outcome says; it decides none of it.
    void profileSwitched(const SwitchOutcome& outcome);
    // The lighting of the profile switched to.
    // read: how reading it went; a block that could not be read keeps its
    // previous copy.
    void lightingChanged(const LightingState& lighting, DeviceResult read);
    void firmwareChecked(const FirmwareCheck& check);
    void bootSent(DeviceResult result);

private:
    friend class SessionFrontEnd;
    void ReloadOnArrival(); // on the connection worker
    // The store's folder changed: another program's change is loaded, or,
    // when the window holds changes of its own, the user chooses.
    void CheckStore();
    void ReloadStore();
    void HoldStoreFailed();
    // [OPTIONS] VerifyApply in the application's settings, off when missing:
    // each upload is then read back and a difference fails it.
    static bool VerifyAppliesSetting();
    // As long as t740ctl would wait; a look after a change waits less.
    static constexpr std::chrono::seconds kStoreWait{60};
    static constexpr std::chrono::seconds kStoreLookWait{5};
    void WaitUntilInitialised();
    void Settled();
    void ShowMessages(const std::vector<std::string>& messages);
    std::string Text(std::string_view key) const;
    // Runs f on the window's thread; waits for it when `wait`. False once
    // shutting down.
    bool OnWindowThread(std::function<void()> f, bool wait);

    SessionOptions options_;
    AppContext context_;
    LanguageTexts texts_;
    std::unique_ptr<DeviceLink> link_;
    std::unique_ptr<SessionFrontEnd> frontEnd_;
    std::unique_ptr<DeviceWorker> worker_;
    ThreadMailbox* calls_; // what other threads run on the window's
    std::unique_ptr<DeviceNotifications> notifications_;
    std::unique_ptr<EventGate> gate_;
    StoreWatcher* store_ = nullptr; // child, on the window's thread
    LightingState lighting_;        // written by jobs only, on the worker

    // Set and called on the window's thread only.
    MessageSink messageSink_;
    QuestionSink questionSink_;
    QuestionSink writeChangesSink_;

    std::mutex initMutex_;
    std::condition_variable initChanged_;
    bool initialised_ = false;
    bool presentAtStart_ = false; // window's thread only
    std::atomic<bool> arrived_{false}; // a keyboard arrived in this run
    std::atomic<bool> shuttingDown_{false};
    std::atomic<int> callsUnderWay_{0};
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> settledWaiters_;
};

} // namespace t740
