// A profile switch as the window starts it: what the core's rule says it
// needs first (with the key editor and the profile manager as they are),
// the user's answer to its question, and the switch posted to the device
// session. The outcome comes back as the session's profileSwitched.
#pragma once

#include "core/app/Profiles.h"

#include <QObject>
#include <QString>
#include <functional>

namespace t740 {

class DeviceSession;
class MainCommands;

class ProfileSwitching : public QObject {
    Q_OBJECT
public:
    using Ask = std::function<bool(const QString&)>;
    ProfileSwitching(DeviceSession& session, const MainCommands& commands, Ask ask,
                     QObject* parent);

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
    Ask ask_;
};

} // namespace t740
