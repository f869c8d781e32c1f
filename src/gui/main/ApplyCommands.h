// The main window's commands for the changes not yet on the keyboard:
// Apply, OK (Apply, then what waits for it), Restore defaults, and
// the question an exit asks while changes wait. The keyboard work runs on
// the device session; its result comes back as applied.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace t740 {

struct ApplyResult;
class DeviceSession;
class LightingPanel;
class UserPrompts;

class ApplyCommands : public QObject {
    Q_OBJECT
public:
    using Text = std::function<QString(std::string_view key)>;
    ApplyCommands(DeviceSession& session, const UserPrompts& prompts, Text text, QObject* parent);

    void Apply();
    // Apply, then `then` once it has run (at once when nothing was to run).
    void ApplyAndThen(std::function<void()> then);
    // After the user's yes; the lighting's too while the lighting view is on.
    void RestoreDefaults(LightingPanel& panel);
    // With changes not yet applied, asks whether to apply them (the exit
    // waits for it), drop them or stay. False: the user stays.
    bool AnswerBeforeExit();
    void ShowResultMessages(const std::vector<std::string>& messages) const;

signals:
    // After the result's messages, before what waited for it.
    void applied(bool ok);

private:
    void OnApplied(const ApplyResult& result);

    DeviceSession& session_;
    const UserPrompts& prompts_;
    Text text_;
    std::function<void()> afterApply_;
};

} // namespace t740
