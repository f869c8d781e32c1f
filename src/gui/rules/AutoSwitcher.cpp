/*
 * Ties the rules file, the front window and the device session to AutoSwitchPolicy. Changes in the
 * folder restart a short timer that reloads the rules on the device worker. Window activations,
 * switch outcomes, reloads, detaches, busy changes and focus changes all end in Recheck. Recheck
 * asks the policy whether a switch is due, posts it, and arms the due timer for the policy's next
 * check. inFlight_ tells a switch started here from one made elsewhere.
 */
#include "gui/rules/AutoSwitcher.h"

#include "core/app/Profiles.h"
#include "core/text/TextKeys.h"
#include "gui/device/DeviceSession.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdio>
#include <chrono>

namespace t740 {

namespace {
// t740ctl renames a new file over the old one: one look once it is done.
constexpr int kQuietMs = 50;
// How often a waiting switch looks again when the policy names no next check.
constexpr int kWaitingLookMs = 300;
} // namespace

AutoSwitcher::AutoSwitcher(DeviceSession& session, std::filesystem::path rulesFile,
                           QObject* parent)
    : QObject(parent), session_(session), keeper_(std::move(rulesFile)) {
    // Each folder event restarts this single-shot timer, so a burst of events, such as a write and
    // a rename within 50 ms, ends in one reload.
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    connect(&quiet_, &QTimer::timeout, this, &AutoSwitcher::ReloadRules);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        quiet_.start();
        FollowFolder();
    });
    due_.setSingleShot(true);
    // A precise timer keeps the wake-up close to the time the policy names.
    due_.setTimerType(Qt::PreciseTimer);
    connect(&due_, &QTimer::timeout, this, &AutoSwitcher::Recheck);

    DeviceSession* s = &session_;
    connect(s, &DeviceSession::profileSwitched, this, &AutoSwitcher::OnSwitched);
    // A reload tells which profile the keyboard is on without any switch outcome, so it counts as
    // neither a switch of its own nor a manual one.
    connect(s, &DeviceSession::profileReloaded, this, [this](int profile, const LightingState&) {
        keyboard_ = profile;
        policy_.KeyboardProfile(profile);
        Recheck();
    });
    connect(s, &DeviceSession::detached, this, [this] {
        // -1 stands for no keyboard, as before the first read.
        keyboard_ = -1;
        policy_.KeyboardProfile(-1);
        Recheck();
    });
    connect(s, &DeviceSession::settingsModifiedChanged, this, &AutoSwitcher::Recheck);
    connect(&s->Worker(), &DeviceWorker::busyChanged, this, &AutoSwitcher::Recheck);
    // The program's own dialogs closing moves the focus.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::focusWindowChanged, this, &AutoSwitcher::Recheck);
}

AutoSwitcher::~AutoSwitcher() = default;

void AutoSwitcher::SetSource(std::unique_ptr<ActiveWindowSource> source) {
    source_ = std::move(source);
    if (source_)
        connect(source_.get(), &ActiveWindowSource::activated, this,
                &AutoSwitcher::WindowActivated);
}

void AutoSwitcher::Start() {
    FollowFolder();
    ReloadRules();
}

void AutoSwitcher::FollowFolder() {
    // The configuration folder may not exist before the first rule: its
    // parent is followed until it does.
    std::error_code ec;
    std::filesystem::path folder = keeper_.File().parent_path();
    // Only one level up is tried; when neither folder exists nothing is watched until the next
    // call.
    if (!std::filesystem::is_directory(folder, ec)) folder = folder.parent_path();
    const QString path = QString::fromStdString(folder.string());
    // Watching that folder already: repeated events leave the watcher as it is.
    if (!std::filesystem::is_directory(folder, ec) || watcher_.directories().contains(path)) return;
    // One folder is watched at a time, so the parent is dropped once the folder itself appears.
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    watcher_.addPath(path);
}

void AutoSwitcher::ReloadRules() {
    // The read runs as a Part job on the device worker, and its result comes back to TakeRules on
    // this thread.
    session_.Worker().Post(
        DeviceWorker::Kind::Part, this, [file = keeper_.File()] { return LoadRules(file); },
        [this](RulesLoad load) { TakeRules(std::move(load)); });
}

void AutoSwitcher::ChangeRules(std::function<void(AppRules&)> change, std::function<void()> saved) {
    session_.Worker().Post(
        DeviceWorker::Kind::Part, this,
        [file = keeper_.File(), change = std::move(change)] {
            // The change cannot refuse: the callback returns true after applying it.
            return EditRules(file, [&](AppRules& rules, std::string&) {
                change(rules);
                return true;
            });
        },
        [this, saved = std::move(saved)](RulesEdit edit) {
            if (!edit.Ok()) {
                emit rulesSaveFailed(QString::fromStdString(edit.error));
                return;
            }
            // Seen at once here; the file's watch tells the rest.
            TakeRules({std::move(edit.rules), {}});
            if (saved) saved();
        });
}

void AutoSwitcher::TakeRules(RulesLoad load) {
    const std::string before = keeper_.Error();
    const bool changed = keeper_.Take(std::move(load));
    // An error is printed only when it differs from the last, so the same broken file read again
    // stays quiet.
    if (!keeper_.Error().empty() && keeper_.Error() != before)
        std::fprintf(stderr, "t740lmx: %s\n", keeper_.Error().c_str());
    // The policy gets rules only when the keeper reports a change; a failed load leaves the last
    // good ones in use.
    if (changed) policy_.SetRules(keeper_.Rules());
    if (changed || keeper_.Error() != before) emit rulesChanged();
    Recheck();
}

void AutoSwitcher::WindowActivated(const QString& appId, const QString& title) {
    policy_.WindowActivated(appId.toStdString(), title.toStdString(),
                            AutoSwitchPolicy::Clock::now());
    Recheck();
}

void AutoSwitcher::OnSwitched(const SwitchOutcome& outcome) {
    const int before = keyboard_;
    keyboard_ = outcome.profile;
    policy_.KeyboardProfile(outcome.profile);
    // A switch started here ends here, whatever its result. Only a successful switch to another
    // profile started elsewhere counts as manual.
    if (inFlight_) {
        inFlight_ = false;
        policy_.SwitchEnded();
    } else if (outcome.switched && outcome.profile != before) {
        policy_.ManualSwitch(); // the window's buttons, the tray or D-Bus
    }
    Recheck();
}

void AutoSwitcher::Recheck() {
    const AutoSwitchPolicy::State stateBefore = policy_.StateNow();
    const std::string_view waitingBefore = waitingKey_;

    const SwitchHolds holds = holds_ ? holds_() : SwitchHolds{};
    // Profile 0 only probes the core's rule: its refusal and question say whether the editor or
    // pending changes would hold a switch.
    const SwitchRequest request = RequestProfileSwitch(
        session_.Context(), 0, {holds.editorOpen, holds.managerOpen && holds.managerChanged});
    std::string_view reason;
    // Reasons are ranked: the editor or a refusal first, then the open manager, then changes
    // needing an answer.
    if (holds.editorOpen || request.Refused())
        reason = TextKey("APP_PROFILES_WAITING_EDITOR");
    else if (holds.managerOpen)
        reason = TextKey("APP_PROFILES_WAITING_MANAGER");
    else if (!request.question.empty())
        reason = TextKey("APP_PROFILES_WAITING_CHANGES");
    // A keyboard away or busy with other work holds too, but only for a moment.
    const bool held = !reason.empty() || !session_.Connected() || session_.Worker().Busy();

    const auto now = AutoSwitchPolicy::Clock::now();
    if (const std::optional<int> profile = policy_.Due(now, held)) {
        inFlight_ = true;
        session_.SwitchProfile(*profile, PendingChanges::None);
        emit switchStarted(*profile);
    }
    // The reason is kept only while the policy waits; a hold from a missing or busy keyboard
    // leaves it empty, as nothing the user can change.
    waitingKey_ = policy_.StateNow() == AutoSwitchPolicy::State::Waiting ? reason : std::string_view{};
    if (const auto next = policy_.NextCheck()) {
        // Rounded up so the timer never fires early; for example 12.3 ms left gives 13 ms, and a
        // time already past gives 0.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
        due_.start(int(std::max<std::chrono::milliseconds::rep>(0, wait.count())));
    } else if (policy_.StateNow() == AutoSwitchPolicy::State::Waiting) {
        // Not every dialog tells when it closes: while a switch waits, and
        // only then, it looks again now and then.
        due_.start(kWaitingLookMs);
    } else {
        // Nothing due and nothing waiting: the timer stops, so nothing polls.
        due_.stop();
    }
    if (policy_.StateNow() != stateBefore || waitingKey_ != waitingBefore) emit stateChanged();
}

} // namespace t740
