// A profile switch as the window starts it: what the core's rule says it
// needs first (with the key editor and the profile manager as they are),
// the user's answer to its question, and the switch posted to the device
// session. The outcome comes back as the session's profileSwitched; the
// window shows it, and Conclude what it means for the profile manager.
#pragma once

#include "core/app/Profiles.h"

#include <QObject>
#include <QString>
#include <functional>

namespace t740 {

class DeviceSession;
class LightingView;
class MainCommands;
class UserPrompts;

class ProfileSwitching : public QObject {
    Q_OBJECT
public:
    ProfileSwitching(DeviceSession& session, const MainCommands& commands,
                     const UserPrompts& prompts, QObject* parent);

    // The profile manager dialog, which a switch must wait for.
    bool ManagerOpen() const;
    bool ManagerChanged() const;

    // A profile button or menu entry: the profile's lighting shows again,
    // and the view turns off, even when the keyboard is on that profile
    // already; a switch reads it once.
    void Select(int profile, bool editorOpen, LightingView& lighting);
    // After the outcome: the failure said, or the profile manager's row marked.
    void Conclude(const SwitchOutcome& outcome);

    SwitchRequest Request(int profile, bool editorOpen) const;
    // Asks the request's question, if any, and posts the switch.
    void Switch(const SwitchRequest& request);
    // The check before the lighting view turns on: true once the keyboard
    // is on the current profile with the pending changes applied or
    // dropped as the user says.
    void CheckCurrent(std::function<void(bool)> done);

private:
    DeviceSession& session_;
    const MainCommands& commands_;
    const UserPrompts& prompts_;
};

} // namespace t740
