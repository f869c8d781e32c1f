// The lighting controls of the main window: the lighting view switch and,
// shown as the mode asks, the effect's controls (EffectControls), per-key
// colouring with the four colour sets (KeyColoring), the report rate
// buttons (ReportRateButtons) and the preview of the effect on the key
// buttons (PreviewPainter). Every control writes its field to the keyboard
// at once, through the device jobs; nothing here waits on the keyboard or
// the disk on the window's thread.
#pragma once

#include "core/device/Result.h"
#include "core/lighting/Lighting.h"
#include "core/lighting/LightingControls.h"
#include "core/util/IniFile.h"
#include "gui/lighting/LightingPictures.h"
#include "gui/lighting/PanelControls.h"
#include "gui/lighting/PreviewPainter.h"

#include <QObject>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QWidget;

namespace t740 {

class DeviceJobs;
class EffectControls;
class ImageButton;
class KeyboardView;
class KeyColoring;
class PictureButton;
class ReportRateButtons;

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
        // The report rate buttons, placed by the window.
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
    // The reload after a connection or another program's change of the
    // colour set files: the files are read again, then the colour set list
    // and the key colours when the keyboard offers per-key colours.
    void OnProfileReload(const LightingState& state);
    // A profile button: reads that profile's lighting, refills the colour
    // sets, refreshes the controls and turns the view off; `then` follows.
    void ReadProfileLighting(int profile, std::function<void()> then);
    // The same with the lighting a profile switch read already (the
    // profile shown is the one the keyboard holds), so that a switch reads
    // the lighting once.
    void ShowProfileLighting(const LightingState& read, DeviceResult result);
    // Reads the current profile's lighting again and refreshes.
    void Reread(std::function<void()> then = nullptr);
    void RestoreDefaultLighting();

    bool ViewOn() const { return state_.lightingViewOn; }
    // A click on a key button in the lighting view.
    void PaintKey(int buttonId);
    // One tick of the window's preview timer.
    void OnPreviewTick();

    const LightingState& State() const { return state_; }
    // The panel's controls in the order Tab meets them.
    const std::vector<QWidget*>& TabOrder() const { return controls_.Placed(); }

signals:
    // The view was turned on or off (the window runs its preview timer and,
    // when off, shows the assignments again).
    void viewChanged(bool on);
    // A write was not taken by the keyboard; the controls show what it holds.
    void writeFailed(int result);
    // The panel wrote a colour set file (so that its own writes are not
    // taken for another program's).
    void colorSetsWritten();

private:
    void ToggleView();
    void SetViewOff();
    void WriteViewFlag(bool on);
    void Refresh(const LightingState& state);
    // `chooseSetAgain`: the view's colour set is written to the keyboard
    // again, after a read it answered.
    void RefreshLightingControls(bool chooseSetAgain = true);
    void ShowControls(const ModeControls& controls);
    void OnModeSelected(LightingMode mode);
    void Write(std::vector<BlockField> fields);
    // Runs `step` now, or, while the colour set files are read again, once
    // the panel has taken them: what it does next may depend on them.
    void InOrder(std::function<void()> step);
    void ReadingDone();
    // The rest of a profile button's work once `read` is in: the files, the
    // profile's block, the controls, the view off.
    void TakeProfileLighting(std::shared_ptr<LightingState> read,
                             std::shared_ptr<DeviceResult> result, int profile,
                             std::function<void()> then);

    Setup setup_;
    LightingPictures pictures_;
    PanelControls controls_;
    LightingState state_;
    ProfileCheck profileCheck_;
    PreviewPainter preview_;
    bool reading_ = false;
    std::vector<std::function<void()>> waiting_;

    QLabel* label_ = nullptr;
    PictureButton* switch_ = nullptr;
    EffectControls* effects_ = nullptr;
    KeyColoring* keys_ = nullptr;
    ReportRateButtons* rates_ = nullptr;
};

} // namespace t740
