// The lighting controls of the main window: the lighting view switch, the
// effect and its settings, per-key colouring with the four colour sets, the
// report rate buttons, and the on-screen preview of the effect on the key
// buttons. Every control writes its field to the keyboard at once, through
// the device jobs; nothing here talks to the keyboard on the window's thread.
#pragma once

#include "core/lighting/ColorSetFile.h"
#include "core/lighting/KeyColors.h"
#include "core/lighting/Lighting.h"
#include "core/lighting/Preview.h"
#include "core/util/IniFile.h"
#include "gui/lighting/LightingPictures.h"

#include <QObject>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace t740 {

class BitmapSlider;
class ImageButton;
class ColorButton;
class DeviceJobs;
class KeyboardView;
class PictureButton;

// The control ids of the lighting panel, as the rest of the program knows
// them.
namespace lighting_ids {
inline constexpr int kLabel = 1171, kSwitch = 1167, kModeList = 1146;
inline constexpr int kBrightnessLabel = 1172, kBrightness = 1178;
inline constexpr int kSpeedLabel = 1166, kSpeed = 1179;
inline constexpr int kDirectionLabel = 1148, kDirectionFirst = 1149, kDirectionSecond = 1150;
inline constexpr int kColorLabel1 = 1151, kColor1 = 1152, kMultiLabel1 = 1176, kMulti1 = 1175;
inline constexpr int kColorLabel2 = 1154, kColor2 = 1155, kMultiLabel2 = 1173, kMulti2 = 1156;
inline constexpr int kChoiceRed = 1194; // to 1197: red, yellow, green, blue
inline constexpr int kBrushLabel = 1159, kBrush = 1160, kBaseLabel = 1161, kBase = 1162;
inline constexpr int kToolLabel = 1163, kTool0 = 1164, kTool1 = 1165;
inline constexpr int kSetList = 1198;
inline constexpr int kRgbLabel = 1207, kRed = 1208; // 1209 green, 1210 blue
inline constexpr int kReportRates[4] = {1147, 1168, 1169, 1170};
} // namespace lighting_ids

class LightingPanel : public QObject {
    Q_OBJECT
public:
    struct Setup {
        QWidget* window = nullptr; // the controls are its children
        const IniFile* skin = nullptr;
        std::filesystem::path skinFolder;
        std::filesystem::path storeFolder; // wskb.ini and the colour set files
        KeyboardView* view = nullptr;
        DeviceJobs* jobs = nullptr;
        // The report rate buttons, placed by the window: 1147, 1168-1170.
        std::array<ImageButton*, 4> reportRates{};
    };
    // Runs the profile check before the view is turned on; `done(false)`
    // keeps the view off. Without one the check passes.
    using ProfileCheck = std::function<void(std::function<void(bool)> done)>;

    explicit LightingPanel(Setup setup);
    ~LightingPanel() override;

    void SetProfileCheck(ProfileCheck check) { profileCheck_ = std::move(check); }
    void OnLanguage(int index);

    // The state read from the keyboard (a refresh after a device notice or a
    // language change); the controls follow.
    void SetState(const LightingState& state);
    // The reload after a connection: also the colour set list and the key
    // colours when the keyboard offers per-key colours.
    void OnProfileReload(const LightingState& state);
    // A profile button: reads that profile's lighting, refills the colour
    // sets, refreshes the controls and turns the view off; `then` follows
    // (the window switches the profile).
    void ReadProfileLighting(int profile, std::function<void()> then);
    // Reads the current profile's lighting again and refreshes.
    void Reread(std::function<void()> then = nullptr);

    void RefreshLightingControls();
    void RestoreDefaultLighting();
    void ShowModeControls(LightingMode mode);

    // The lighting view switch.
    void ToggleView();
    void SetViewOff();
    bool ViewOn() const { return state_.lightingViewOn; }

    void OnModeSelected(int index);
    void OnSlider(int id, int position);
    void OnDirection(int id);
    void OnEffectColor(int id);
    void OnMulticolor();
    void OnColorChoice(int choice);
    void OnRgbEdited(int box);
    void OnReportRate(int rate);
    void OnBrushColor();
    void OnBaseColor();
    void OnTool(int tool);
    void OnSetSelected(int set);
    void OnSetRenamed(const QString& name);
    // A click on a key button in the lighting view.
    void PaintKey(int buttonId);
    // One tick of timer 1052: draws the preview on the key buttons.
    void OnPreviewTick();

    const LightingState& State() const { return state_; }
    const ColorSetState& Sets() const { return sets_; }
    const KeyColorTable& KeyColors() const { return keyColors_; }
    QWidget* Control(int id) const;
    PictureButton* Picture(int id) const;
    BitmapSlider* Slider(int id) const;
    ColorButton* ColorControl(int id) const;
    QComboBox* ModeList() const { return modeList_; }
    QComboBox* SetList() const { return setList_; }
    QLineEdit* RgbBox(int i) const { return rgb_[size_t(i)]; }
    // Key buttons whose colour frame the preview repainted since the last
    // call (for the figures and tests).
    int TakeRepaintCount();

signals:
    // The view was turned on or off (the window runs its preview timer and,
    // when off, shows the assignments again).
    void viewChanged(bool on);
    // A write was not taken by the keyboard; the controls show what it holds.
    void writeFailed(int result);
    // The panel wrote the colour set file (so that its own writes are not
    // taken for another program's).
    void colorSetsWritten();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    template <class W> W* Add(int id, std::string_view key, W* widget, bool keepSize = false);
    void Write(std::vector<BlockField> fields);
    void PlaceDirection(LightingMode mode);
    void ShowDirectionPictures(LightingMode mode);
    void ShowMulticolor();
    void ShowChoice();
    void ShowReportRate();
    void ShowSetControls();
    void FillSetList();
    void LoadColorSet();
    void HideAll();
    void ShowKeyColors();
    void ClearKeyFrames();
    ColorSetFile& File();
    int SelectedMode() const;
    int Profile() const { return state_.currentProfile; }

    Setup setup_;
    LightingPictures pictures_;
    LightingState state_;
    ColorSetState sets_;
    KeyColorTable keyColors_;
    std::optional<ColorSetFile> file_; // the current profile's
    int fileProfile_ = -1;
    LightingPreview preview_;
    bool filling_ = false; // controls set from the state report nothing
    ProfileCheck profileCheck_;
    int repaints_ = 0;
    int language_ = 0;

    std::map<int, QWidget*> controls_;
    QComboBox* modeList_ = nullptr;
    QComboBox* setList_ = nullptr;
    std::array<QLineEdit*, 3> rgb_{};
};

} // namespace t740
