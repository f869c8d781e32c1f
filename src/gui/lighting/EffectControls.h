// The effect's controls in the lighting view: the mode list, the brightness
// and speed sliders, the direction, the effect colour with its multicolour
// switch (in two places, one per group of modes) and the preset colour
// choice. Each writes its field as the user moves it; the mode list only
// says what was chosen, as a mode change reaches past these controls.
#pragma once

#include "core/lighting/Lighting.h"
#include "core/lighting/LightingControls.h"

#include <QObject>
#include <array>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QWidget;

namespace t740 {

class BitmapSlider;
class ColorButton;
class PanelControls;
class PictureButton;

class EffectControls : public QObject {
    Q_OBJECT
public:
    // Sends fields to the keyboard; the state's block copy takes them.
    using Write = std::function<void(std::vector<BlockField>)>;

    EffectControls(PanelControls& controls, LightingState& state, Write write, QObject* parent);

    void OnLanguage(int index);
    // Every control from the state, the mode list made anew from the modes
    // the keyboard offers; nothing is written.
    void Show();
    // Shows the groups the mode shows of these controls and hides the rest.
    void ShowGroups(const ModeControls& controls);
    // The direction controls' place and pictures for a mode.
    void ShowDirection(LightingMode mode);
    // What a restore writes: the sliders, the direction, white and
    // multicolour.
    void ShowRestored();
    void ShowColorChoice();
    // Selects the mode in the list without reporting it; false when the
    // keyboard does not offer it.
    bool SelectMode(LightingMode mode);
    LightingMode SelectedMode() const;

signals:
    // The user chose a mode in the list.
    void modeChosen(LightingMode mode);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The sliders, the effect colour, multicolour and the direction's pictures.
    void ShowSettings(DirectionWords words);
    void ShowDirectionPictures(DirectionWords words);
    void ShowMulticolor();
    void OnBrightness(int position);
    void OnSpeed(int position);
    void OnDirection(bool firstWay);
    void OnEffectColor(ColorButton& chosen);
    void OnMulticolor();
    void OnColorChoice(int choice);

    PanelControls& controls_;
    LightingState& state_;
    Write write_;
    int language_ = 0;

    QComboBox* modeList_ = nullptr;
    QLabel *brightnessLabel_ = nullptr, *speedLabel_ = nullptr, *directionLabel_ = nullptr;
    BitmapSlider *brightness_ = nullptr, *speed_ = nullptr;
    std::array<PictureButton*, 2> direction_{};
    // The effect colour's two places: its label, button, multicolour label
    // and multicolour switch.
    struct ColorPlace {
        QLabel* label = nullptr;
        ColorButton* color = nullptr;
        QLabel* multicolorLabel = nullptr;
        PictureButton* multicolor = nullptr;
    };
    std::array<ColorPlace, 2> colors_{};
    std::array<PictureButton*, 4> choices_{}; // red, yellow, green, blue
};

} // namespace t740
