// What the main window shows of the keyboard's current profile and layer:
// the lit profile button with the profile menu's caption and tooltip, the
// flip indicator, and the key buttons' prompts, in the current language.
#pragma once

namespace t740 {

class CommandButtons;
class DeviceSession;
class KeyboardView;

class ProfileDisplay {
public:
    ProfileDisplay(DeviceSession& session, KeyboardView& view) : session_(session), view_(view) {}

    // The buttons come with the window's layout; until then only the keys show.
    void SetButtons(CommandButtons* buttons) { buttons_ = buttons; }
    void SetLanguage(int index) { language_ = index; }

    void HighlightProfile(int profile);
    void ShowPrompts();
    void OnLayer(int layer);
    // After the profile or the whole model changed.
    void Refresh();

private:
    DeviceSession& session_;
    KeyboardView& view_;
    CommandButtons* buttons_ = nullptr;
    int language_ = 0;
};

} // namespace t740
