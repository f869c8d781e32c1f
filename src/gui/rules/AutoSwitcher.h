// The desktop program's automatic profile switching: the rules file, read
// again whenever t740ctl or the rules window changes it (the reads and
// writes run on the device worker: a write waits for fsync and a lock), the front window
// from the session's backend (or D-Bus), and the policy that decides. A
// switch is the same job as a switch from the window's profile buttons,
// posted to the device worker; nothing waits here.
#pragma once

#include "core/rules/AutoSwitch.h"
#include "core/rules/RulesFile.h"
#include "gui/rules/ActiveWindowSource.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace t740 {

class DeviceSession;
struct SwitchOutcome;

// The program's windows that hold a switch back.
struct SwitchHolds {
    bool editorOpen = false;
    bool managerOpen = false;
    bool managerChanged = false;
};

class AutoSwitcher : public QObject {
    Q_OBJECT
public:
    AutoSwitcher(DeviceSession& session, std::filesystem::path rulesFile,
                 QObject* parent = nullptr);
    ~AutoSwitcher() override;

    // The front window's backend; null where the desktop has none (the
    // D-Bus method still feeds WindowActivated).
    void SetSource(std::unique_ptr<ActiveWindowSource> source);
    ActiveWindowSource* Source() const { return source_.get(); }
    // Which of the program's windows are open; asked before each switch.
    void SetHolds(std::function<SwitchHolds()> holds) { holds_ = std::move(holds); }
    // Reads the rules and follows the file.
    void Start();

    const AppRules& Rules() const { return keeper_.Rules(); }
    // Why the file cannot be used now (the rules in use are the last good
    // ones); empty when it is good.
    const std::string& RulesError() const { return keeper_.Error(); }
    const std::filesystem::path& RulesFile() const { return keeper_.File(); }
    AutoSwitchPolicy::State State() const { return policy_.StateNow(); }
    const AutoSwitchPolicy& Policy() const { return policy_; }
    // The text key that says why a due switch waits; empty when none waits
    // for something the user can change.
    std::string_view WaitingKey() const { return waitingKey_; }

public slots:
    void WindowActivated(const QString& appId, const QString& title);
    // Something that may hold a switch changed (a window closed, changes
    // applied): looks again.
    void Recheck();
    void ReloadRules();

public:
    // Applies `change` to the file's rules on the device worker; `saved`
    // runs here once they are on disk, else rulesSaveFailed says why.
    void ChangeRules(std::function<void(AppRules&)> change, std::function<void()> saved = {});

signals:
    void rulesSaveFailed(const QString& error);
    // The state, the waiting reason or the rules changed.
    void stateChanged();
    void rulesChanged();
    // A switch was posted to the device worker.
    void switchStarted(int profile);

private:
    void OnSwitched(const SwitchOutcome& outcome);
    void TakeRules(RulesLoad load);
    void FollowFolder();

    DeviceSession& session_;
    RulesKeeper keeper_;
    AutoSwitchPolicy policy_;
    std::unique_ptr<ActiveWindowSource> source_;
    std::function<SwitchHolds()> holds_;
    QFileSystemWatcher watcher_;
    QTimer quiet_; // a change of the folder, once things are quiet
    QTimer due_;   // armed only while a switch is due
    bool inFlight_ = false;
    int keyboard_ = -1;
    std::string_view waitingKey_;
};

} // namespace t740
