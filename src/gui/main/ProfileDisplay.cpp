/*
 * Keeps the keyboard picture and the profile buttons in step with the session's current profile
 * and layer. HighlightProfile redraws the flip state and lights the button. ShowPrompts copies the
 * key prompts out of the working model under its lock, then hands them to the view. Refresh runs
 * both, and OnLayer turns the picture's layer before the prompts.
 */
#include "gui/main/ProfileDisplay.h"

#include "core/app/Profiles.h"
#include "core/model/ImageModel.h"
#include "core/text/TextTables.h"
#include "gui/device/DeviceSession.h"
#include "gui/main/CommandButtons.h"
#include "gui/main/KeyPrompts.h"
#include "gui/main/KeyboardView.h"

#include <mutex>

namespace t740 {

void ProfileDisplay::HighlightProfile(int profile) {
    view_.ApplyFlip();
    const ProfileMenuContent menu = ProfileMenu(session_.Context());
    // Before SetButtons the menu is still built, but only the flip state reaches the screen.
    if (buttons_)
        buttons_->ShowProfile(profile, QString::fromStdString(menu.buttonCaption),
                              QString::fromStdString(menu.buttonTooltip));
}

void ProfileDisplay::ShowPrompts() {
    // ModelLock is never held across the keyboard's I/O: this wait is short.
    KeyPrompts prompts;
    {
        std::lock_guard lock(ModelLock());
        const AppContext& context = session_.Context();
        const GLayer layer = context.layer ? GLayer::B : GLayer::A;
        prompts = CollectKeyPrompts(WorkingModel(), context.currentProfile.load(), layer,
                                    LanguageTexts(language_));
    }
    // The view is fed only after the lock is released, so drawing never holds up the model.
    view_.ApplyPrompts(prompts);
}

void ProfileDisplay::OnLayer(int layer) {
    view_.SetLayer(layer ? GLayer::B : GLayer::A);
    ShowPrompts();
}

void ProfileDisplay::Refresh() {
    HighlightProfile(session_.Context().currentProfile.load());
    ShowPrompts();
}

} // namespace t740
