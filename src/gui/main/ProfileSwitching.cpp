/*
 * Turns a profile choice into a switch posted to the device session. Select and CheckCurrent both
 * build the request through the core's rule, with the key editor and a changed profile manager as
 * holds. A refusal shows as an error, and Switch asks the request's question before posting. The
 * outcome returns through the session's profileSwitched, where Conclude marks the manager's row
 * only while the manager is open with nothing unsaved.
 */
#include "gui/main/ProfileSwitching.h"

#include "gui/device/DeviceSession.h"
#include "gui/dialogs/ProfileManagerDialog.h"
#include "gui/dialogs/UserPrompts.h"
#include "gui/main/LightingView.h"
#include "gui/main/MainCommands.h"

#include <memory>

namespace t740 {

ProfileSwitching::ProfileSwitching(DeviceSession& session, const MainCommands& commands,
                                   const UserPrompts& prompts, QObject* parent)
    : QObject(parent), session_(session), commands_(commands), prompts_(prompts) {}

bool ProfileSwitching::ManagerOpen() const {
    const ProfileManagerDialog* manager = commands_.ProfileManager();
    return manager && manager->IsOpen();
}

bool ProfileSwitching::ManagerChanged() const {
    return ManagerOpen() && commands_.ProfileManager()->IsChanged();
}

void ProfileSwitching::Select(int profile, bool editorOpen, LightingView& lighting) {
    // With the worker busy or no keyboard attached the click is dropped silently, with no lighting
    // change and no message.
    if (session_.Worker().Busy() || !session_.Connected()) return;
    const SwitchRequest request = Request(profile, editorOpen);
    if (request.Refused()) {
        prompts_.ShowMessage(QString::fromStdString(request.refusal),
                             FrontEnd::MessageStyle::Error);
        return;
    }
    // The lighting shows the chosen profile either way; only a different profile is posted to the
    // device.
    const bool switching = session_.Context().currentProfile.load() != request.profile;
    lighting.ShowProfile(request.profile, switching);
    if (!switching) return;
    Switch(request);
}

void ProfileSwitching::Conclude(const SwitchOutcome& outcome) {
    if (!outcome.switched)
        prompts_.ShowMessage(QString::fromStdString(outcome.failure),
                             FrontEnd::MessageStyle::Error);
    else if (ManagerOpen() && !ManagerChanged())
        commands_.ProfileManager()->MarkActiveRow(outcome.profile);
}

SwitchRequest ProfileSwitching::Request(int profile, bool editorOpen) const {
    return RequestProfileSwitch(session_.Context(), profile, {editorOpen, ManagerChanged()});
}

void ProfileSwitching::Switch(const SwitchRequest& request) {
    // The prompt callback hands the core's question text to the user's dialog, and Answer's result
    // goes with the profile to SwitchProfile.
    session_.SwitchProfile(request.profile, request.Answer([this](const std::string& q) {
        return prompts_.Ask(QString::fromStdString(q));
    }));
}

void ProfileSwitching::CheckCurrent(std::function<void(bool)> done) {
    if (session_.Worker().Busy() || !session_.Connected()) return done(false);
    const int profile = session_.Context().currentProfile.load();
    // A negative profile means none is known yet, so the check fails at once.
    if (profile < 0) return done(false);
    // The connection lives in a shared pointer so the lambda can disconnect itself on the first
    // profileSwitched; done then runs once, with that outcome's result.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(&session_, &DeviceSession::profileSwitched, this,
                    [once, done = std::move(done)](const SwitchOutcome& outcome) {
                        QObject::disconnect(*once);
                        done(outcome.switched);
                    });
    // The editor is modal: it cannot be open while the lighting view turns on.
    Switch(Request(profile, false));
}

} // namespace t740
