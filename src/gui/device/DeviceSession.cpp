#include "gui/device/DeviceSession.h"

#include "core/app/Notifications.h"
#include "core/app/StoreLock.h"
#include "core/device/Commands.h"
#include "core/text/TextKeys.h"
#include "core/util/Settings.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <shared_mutex>
#include <tuple>

namespace t740 {

// Passes what the keyboard reports on to the notifications until closed;
// closing waits for any report being passed on.
class EventGate : public DeviceEventSink {
public:
    explicit EventGate(DeviceEventSink& target) : target_(&target) {}
    void OnDeviceCountChanged(int count) override {
        std::shared_lock lock(mutex_);
        if (target_) target_->OnDeviceCountChanged(count);
    }
    void OnNotification(uint16_t code) override {
        std::shared_lock lock(mutex_);
        if (target_) target_->OnNotification(code);
    }
    void Close() {
        std::unique_lock lock(mutex_);
        target_ = nullptr;
    }

private:
    std::shared_mutex mutex_;
    DeviceEventSink* target_;
};

// The core's front end in the desktop program. The core calls it from the
// transport's threads, the connection worker and the device worker; each
// call becomes a signal of the session, or a question the window answers.
class SessionFrontEnd : public FrontEnd {
public:
    explicit SessionFrontEnd(DeviceSession& session) : s_(session) {}

    void ShowMessage(const std::string& text, MessageStyle style) override {
        const QString t = QString::fromStdString(text);
        s_.OnWindowThread(
            [this, t, style] {
                if (s_.messageSink_) s_.messageSink_(t, style);
            },
            true);
    }
    bool Ask(const std::string& question) override {
        const QString q = QString::fromStdString(question);
        bool yes = false;
        s_.OnWindowThread([this, q, &yes] { yes = s_.questionSink_ && s_.questionSink_(q); }, true);
        return yes;
    }
    // May come with ModelLock held: nothing waits here.
    void RefreshKeyButtons() override { Emit(&DeviceSession::keyButtonsChanged); }
    void ReloadProfile() override { s_.ReloadOnArrival(); }
    void RunDeviceWork(const std::function<void()>& work) override { s_.worker_->RunAndWait(work); }
    void KeyboardDetached() override { Emit(&DeviceSession::detached); }
    void LayerChanged(int layer) override { Emit(&DeviceSession::layerChanged, layer); }
    void LightingChangedOnKeyboard() override { Emit(&DeviceSession::lightingChangedOnKeyboard); }
    void ShowTrayIcon(TrayIcon icon) override { Emit(&DeviceSession::trayIconChanged, icon); }
    void OpenWindow() override { Emit(&DeviceSession::openRequested); }
    void WaitUntilInitialised() override { s_.WaitUntilInitialised(); }
    void SettingsModifiedChanged(bool) override {
        // The flag as it is when the signal arrives: changes from several
        // threads may announce themselves out of order.
        s_.OnWindowThread(
            [this] { emit s_.settingsModifiedChanged(s_.context_.SettingsModified()); }, false);
    }

private:
    template <typename Signal, typename... Args> void Emit(Signal signal, Args... args) {
        s_.OnWindowThread([this, signal, args...] { emit(s_.*signal)(args...); }, false);
    }
    DeviceSession& s_;
};

DeviceSession::DeviceSession(SessionOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), link_(std::make_unique<DeviceLink>()),
      frontEnd_(std::make_unique<SessionFrontEnd>(*this)),
      worker_(std::make_unique<DeviceWorker>()), calls_(new ThreadMailbox(this)) {
    context_.frontEnd = frontEnd_.get();
    context_.texts = &texts_;
    context_.currentProfile = -1;
    context_.storeFolder = options_.storeFolder;
    context_.programFolder = options_.programFolder;
    context_.quietStart = options_.quietStart;
    context_.stageChanges = true;
}

DeviceSession::~DeviceSession() {
    Shutdown();
}

bool DeviceSession::Bind(std::string* error) {
    if (context_.link) return true;
    if (options_.timing) link_->SetTiming(*options_.timing);
    const BindResult bound = link_->Bind(options_.transportLibrary);
    if (!bound.ok) {
        if (error) *error = bound.reason;
        return false;
    }
    context_.link = link_.get();
    InstallBlankModel();
    context_.SetSettingsModified(false);
    return true;
}

void DeviceSession::Start() {
    if (!context_.link || notifications_) return;
    store_ = new StoreWatcher(context_.storeFolder, this);
    connect(store_, &StoreWatcher::touched, this, &DeviceSession::CheckStore);
    notifications_ = std::make_unique<DeviceNotifications>(*link_, context_, *frontEnd_);
    notifications_->SetOnIdle([this] { OnWindowThread([this] { Settled(); }, false); });
    gate_ = std::make_unique<EventGate>(*notifications_);
    link_->SetEventSink(gate_.get());
    // The count is asked again: a change since binding is not missed.
    const int count = link_->DeviceCount();
    // A keyboard there at start opens the window at once; its first reads
    // fill the window in behind, instead of standing before its first paint.
    presentAtStart_ = count > 0;
    if (presentAtStart_ && !context_.quietStart.exchange(true))
        QMetaObject::invokeMethod(this, &DeviceSession::openRequested, Qt::QueuedConnection);
    notifications_->Start(count);
}

bool DeviceSession::Present() const {
    return Connected() || presentAtStart_;
}

void DeviceSession::SetInitialised() {
    {
        std::lock_guard lock(initMutex_);
        initialised_ = true;
    }
    initChanged_.notify_all();
}

void DeviceSession::WaitUntilInitialised() {
    std::unique_lock lock(initMutex_);
    initChanged_.wait(lock, [this] { return initialised_ || shuttingDown_; });
}

void DeviceSession::WhenSettled(QObject* receiver, std::function<void()> f) {
    if (!notifications_ || notifications_->Idle()) {
        f();
        return;
    }
    settledWaiters_.emplace_back(receiver, std::move(f));
}

void DeviceSession::Settled() {
    if (!notifications_ || !notifications_->Idle()) return;
    presentAtStart_ = false;      // the count at start has been applied
    if (store_) store_->Follow(); // the first arrival makes the store's folder
    auto waiters = std::move(settledWaiters_);
    settledWaiters_.clear();
    for (auto& [receiver, f] : waiters)
        if (receiver) f();
    emit settled();
}

void DeviceSession::SetMessageSink(MessageSink sink) {
    messageSink_ = std::move(sink);
}

void DeviceSession::SetQuestionSink(QuestionSink sink) {
    questionSink_ = std::move(sink);
}

std::string DeviceSession::Text(std::string_view key) const {
    return texts_.Text(key);
}

void DeviceSession::ShowMessages(const std::vector<std::string>& messages) {
    for (const std::string& m : messages)
        frontEnd_->ShowMessage(m, FrontEnd::MessageStyle::TopMost);
}

void DeviceSession::HoldStoreFailed() {
    std::fprintf(stderr,
                 "t740lmx: another program kept the profile store busy for %lld s (%s); "
                 "going on without waiting for it\n",
                 static_cast<long long>(
                     std::chrono::duration_cast<std::chrono::seconds>(kStoreWait).count()),
                 StoreLock::LockFilePath().c_str());
}

bool DeviceSession::VerifyAppliesSetting() {
    // Off by default: reading back doubles an upload's time. A hand-written
    // "VerifyApply=1" is a string, and means the same.
    const SettingsKey options = SettingsKey::AppSection("OPTIONS");
    if (const auto on = options.ReadDword("VerifyApply")) return *on != 0;
    return options.ReadString("VerifyApply") == "1";
}

bool DeviceSession::OnWindowThread(std::function<void()> f, bool wait) {
    if (QThread::currentThread() == thread()) {
        f();
        return true;
    }
    // Counted before the flag is read, so that Shutdown sees every call that
    // got past it.
    ++callsUnderWay_;
    struct Leave {
        std::atomic<int>& n;
        ~Leave() { --n; }
    } leave{callsUnderWay_};
    if (shuttingDown_) return false;
    if (wait)
        calls_->PostAndWait(f);
    else
        calls_->Post(std::move(f));
    return true;
}

// ---------------------------------------------------------------- arrival

void DeviceSession::ReloadOnArrival() {
    if (shuttingDown_) return;
    // Changes the window still holds, or that an earlier run left staged
    // and the keyboard does not hold, are the user's to write or drop: by
    // default they go to the keyboard that came back.
    // On the run's first arrival a store that says something else than the
    // keyboard (another program's upload that failed) is offered the same
    // way; the keyboard read for it is the one the reload takes.
    const bool first = !arrived_.exchange(true);
    bool staged = false, storeDiffers = false;
    DeviceRead read;
    if (!context_.SettingsModified())
        worker_->RunAndWait([&] {
            std::error_code ec;
            if (std::filesystem::exists(StagedChangesPath(context_), ec)) {
                staged = StagedChangesDiffer(context_);
            } else if (first) {
                read = ReadDevice(context_);
                storeDiffers = StoreDiffersFrom(context_, read);
            }
        });
    bool keep = false;
    if (context_.SettingsModified() || staged || storeDiffers) {
        const std::string_view question = staged         ? TextKey("MAIN_START_CHANGES")
                                          : storeDiffers ? TextKey("MAIN_STORE_DIFFERS")
                                                         : TextKey("MAIN_REPLUG_CHANGES");
        const QString q = QString::fromStdString(Text(question));
        OnWindowThread([&] { keep = !writeChangesSink_ || writeChangesSink_(q); }, true);
    }
    ApplyResult apply;
    ReloadResult reload;
    LightingState lighting;
    worker_->RunAndWait([&] {
        ChangingStore([&] {
            const bool taken = staged         ? TakeStagedChanges(context_)
                               : storeDiffers ? TakeStoreAsChanges(context_)
                                              : true;
            if (keep && taken) {
                apply = t740::Apply(context_);
            } else {
                DropStagedChanges(context_);
                reload = read.ok ? ReloadFromDevice(context_, std::move(read))
                                 : ReloadFromDevice(context_);
            }
        });
        const DeviceResult read =
            ReadLightingState(*link_, lighting_, context_.storeFolder / kLightingViewFile,
                              LightingRead::ProfileReload);
        // The panel shows what it could read; the reason goes to the log.
        if (read != kResultOk)
            std::fprintf(stderr, "t740lmx: the keyboard's lighting could not be read: %s\n",
                         DeviceResultName(read));
        lighting = lighting_;
    });
    ShowMessages(keep ? apply.messages : reload.messages);
    if (keep && !apply.Ok() && apply.macroOverflow == 0)
        frontEnd_->ShowMessage(Text(TextKey("MAIN_APPLY_FAILED")), FrontEnd::MessageStyle::TopMost);
    const int profile = context_.currentProfile.load();
    OnWindowThread(
        [this, profile, lighting] {
            emit profileReloaded(profile, lighting);
            emit keyButtonsChanged();
        },
        false);
}

// ---------------------------------------------------------------- the store

void DeviceSession::CheckStore() {
    if (!Bound()) return;
    struct Check {
        bool reloaded = false, conflict = false, colorSets = false;
    };
    worker_->Post(
        DeviceWorker::Kind::Part, this,
        [this] {
            Check check;
            // Held by another program until its command ends: looked at
            // again on the folder's next change.
            const StoreLock lock(kStoreLookWait);
            if (!lock.Held()) return check;
            const StoreWatcher::Changes changes = store_->Compare();
            check.colorSets = changes.colorSets;
            if (changes.store && context_.SettingsModified()) {
                check.conflict = true;
            } else if (changes.store) {
                t740::DiscardChanges(context_);
                check.reloaded = true;
            }
            return check;
        },
        [this](Check check) {
            if (check.conflict && questionSink_ &&
                questionSink_(QString::fromStdString(Text(TextKey("MAIN_STORE_CHANGED")))))
                return ReloadStore();
            if (check.reloaded) emit keyButtonsChanged();
            if (check.reloaded || check.colorSets) emit storeChanged();
        });
}

void DeviceSession::ReloadStore() {
    worker_->Post(
        DeviceWorker::Kind::Part, this,
        [this] {
            ChangingStore([this] { t740::DiscardChanges(context_); });
            return 0;
        },
        [this](int) {
            emit keyButtonsChanged();
            emit storeChanged();
        });
}

// ---------------------------------------------------------------- jobs

void DeviceSession::Apply(std::function<void(const ApplyResult&)> done) {
    worker_->Post(
        DeviceWorker::Kind::Whole, this,
        [this] { return ChangingStore([this] { return t740::Apply(context_); }); },
        [this, done = std::move(done)](ApplyResult r) {
            emit applied(r);
            if (done) done(r);
        });
}

void DeviceSession::RestoreDefaults() {
    worker_->Post(
        DeviceWorker::Kind::Whole, this,
        [this] {
            return ChangingStore([this] {
                if (!RestoreDefaultAssignments(context_))
                    return ApplyResult{true, false, false, {}, {}};
                return t740::Apply(context_);
            });
        },
        [this](ApplyResult r) { emit applied(r); });
}

void DeviceSession::SwitchProfile(int profile, PendingChanges changes,
                                  std::function<void(const SwitchOutcome&)> done) {
    worker_->Post(
        DeviceWorker::Kind::Whole, this,
        [this, profile, changes] {
            SwitchOutcome outcome =
                ChangingStore([&] { return SwitchProfileWith(context_, profile, changes); });
            // The new profile's lighting comes with it: the one read of it.
            const DeviceResult read =
                ReadLightingState(*link_, lighting_, context_.storeFolder / kLightingViewFile);
            return std::make_tuple(outcome, lighting_, read);
        },
        [this, done = std::move(done)](std::tuple<SwitchOutcome, LightingState, DeviceResult> r) {
            emit lightingChanged(std::get<1>(r), std::get<2>(r));
            emit profileSwitched(std::get<0>(r));
            if (done) done(std::get<0>(r));
        });
}

void DeviceSession::CheckFirmware() {
    worker_->Post(
        DeviceWorker::Kind::Part, this, [this] { return t740::CheckFirmware(context_); },
        [this](FirmwareCheck c) { emit firmwareChecked(c); });
}

void DeviceSession::SendBoot() {
    worker_->Post(
        DeviceWorker::Kind::Part, this, [this] { return SendBootPacket(*link_); },
        [this](DeviceResult r) { emit bootSent(r); });
}

// ---------------------------------------------------------------- shutdown

bool DeviceSession::ShuttingDown() const {
    return shuttingDown_;
}

void DeviceSession::Shutdown() {
    if (shuttingDown_.exchange(true) && !link_) return;
    initChanged_.notify_all();
    // A thread may be waiting for this one right now: let it through, without
    // taking the user's input meanwhile.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (callsUnderWay_ > 0 && std::chrono::steady_clock::now() < limit) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
        QThread::msleep(1);
    }
    // No report is passed on from now on, nor is one still on its way; only
    // then may the notifications go (their worker may still run a job on the
    // device worker), then the device worker, then the link.
    if (gate_) gate_->Close();
    notifications_.reset();
    worker_->Stop();
    if (link_) {
        link_->SetEventSink(nullptr);
        link_.reset(); // lets the library's readers go
    }
    context_.link = nullptr;
}

} // namespace t740
