/*
 * Runs the main window's apply-related commands through the DeviceSession: each command first
 * checks that the session's worker is not busy, and Apply and RestoreDefaults also need a
 * connection. The session reports the end of an apply through its applied signal, which arrives in
 * OnApplied. OnApplied shows the messages, emits applied and then runs the one continuation that
 * ApplyAndThen may have stored in afterApply_.
 */
#include "gui/main/ApplyCommands.h"

#include "core/app/Sync.h"
#include "core/text/TextKeys.h"
#include "gui/device/DeviceSession.h"
#include "gui/dialogs/UserPrompts.h"
#include "gui/lighting/LightingPanel.h"

namespace t740 {

ApplyCommands::ApplyCommands(DeviceSession& session, const UserPrompts& prompts, Text text,
                             QObject* parent)
    : QObject(parent), session_(session), prompts_(prompts), text_(std::move(text)) {
    connect(&session_, &DeviceSession::applied, this, &ApplyCommands::OnApplied);
}

// While busy or disconnected the call does nothing, and no applied signal follows.
void ApplyCommands::Apply() {
    if (session_.Worker().Busy() || !session_.Connected()) return;
    session_.Apply();
}

// While the worker is busy the call returns at once and `then` is not kept.
void ApplyCommands::ApplyAndThen(std::function<void()> then) {
    if (session_.Worker().Busy()) return;
    Apply();
    // If the worker is still idle right after Apply, no work started (for example when there is no
    // connection), so `then` runs now instead of waiting for a result that never comes.
    if (!session_.Worker().Busy()) return then();
    afterApply_ = std::move(then);
}

void ApplyCommands::RestoreDefaults(LightingPanel& panel) {
    if (session_.Worker().Busy() || !session_.Connected()) return;
    // A No answer returns before anything is changed.
    if (!prompts_.Ask(text_(TextKey("MAIN_PROMPT_DEFAULT")))) return;
    // The worker runs the lighting's writes first, then the assignments'.
    if (panel.ViewOn()) panel.RestoreDefaultLighting();
    session_.RestoreDefaults();
}

bool ApplyCommands::AnswerBeforeExit() {
    // With nothing modified, or with the worker busy, the exit goes ahead without a question.
    if (!session_.Context().SettingsModified() || session_.Worker().Busy()) return true;
    switch (
        prompts_.AskExit({text_(TextKey("MAIN_EXIT_PROMPT")), text_(TextKey("MAIN_EXIT_APPLY")),
                          text_(TextKey("MAIN_EXIT_DISCARD")), text_(TextKey("MAIN_EXIT_STAY"))})) {
    case UserPrompts::ExitChoice::Apply:
        Apply();
        break; // the exit waits for it
    case UserPrompts::ExitChoice::Discard:
        // The store is what the keyboard holds once the staged changes go.
        DropStagedChanges(session_.Context());
        // Clearing the flag keeps a later exit from asking the same question again.
        session_.Context().SetSettingsModified(false);
        break;
    case UserPrompts::ExitChoice::Stay:
        return false;
    }
    return true;
}

void ApplyCommands::ShowResultMessages(const std::vector<std::string>& messages) const {
    for (const std::string& message : messages)
        prompts_.ShowMessage(QString::fromStdString(message), FrontEnd::MessageStyle::TopMost);
}

void ApplyCommands::OnApplied(const ApplyResult& result) {
    ShowResultMessages(result.messages);
    // Macros too large were said already, with what to do.
    if (!result.Ok() && result.macroOverflow == 0)
        prompts_.ShowMessage(text_(TextKey("MAIN_APPLY_FAILED")), FrontEnd::MessageStyle::TopMost);
    emit applied(result.Ok());
    // afterApply_ is set to null after the move because a moved-from std::function is left in an
    // unspecified state; clearing it before the call lets `then` store a new continuation.
    if (auto then = std::move(afterApply_)) {
        afterApply_ = nullptr;
        then();
    }
}

} // namespace t740
