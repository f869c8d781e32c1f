#include "gui/main/ProfileSwitching.h"

#include "gui/device/DeviceSession.h"
#include "gui/dialogs/ProfileManagerDialog.h"
#include "gui/main/MainCommands.h"

#include <memory>

namespace t740 {

ProfileSwitching::ProfileSwitching(DeviceSession& session, const MainCommands& commands, Ask ask,
                                   QObject* parent)
    : QObject(parent), session_(session), commands_(commands), ask_(std::move(ask)) {}

SwitchRequest ProfileSwitching::Request(int profile, bool editorOpen) const {
    const ProfileManagerDialog* manager = commands_.ProfileManager();
    return RequestProfileSwitch(session_.Context(), profile,
                                {editorOpen, manager && manager->IsOpen() && manager->IsChanged()});
}

void ProfileSwitching::Switch(const SwitchRequest& request) {
    session_.SwitchProfile(request.profile, request.Answer([this](const std::string& q) {
        return ask_(QString::fromStdString(q));
    }));
}

void ProfileSwitching::CheckCurrent(std::function<void(bool)> done) {
    if (session_.Worker().Busy() || !session_.Connected()) return done(false);
    const int profile = session_.Context().currentProfile.load();
    if (profile < 0) return done(false);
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
