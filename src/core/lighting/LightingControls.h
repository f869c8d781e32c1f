// What each lighting control writes to the keyboard, for every front end:
// the rules that tie a control to the parameter block. The speed is shown
// the other way round from how the keyboard keeps it, a mode write carries
// the multicolour flag along for some modes, and a restore writes the
// default block and, with per-key colours, the template's colour sets.
#pragma once

#include "core/device/Result.h"
#include "core/lighting/Lighting.h"

#include <filesystem>
#include <string>
#include <vector>

namespace t740 {

inline constexpr int kSpeedSteps = 5;
// The speed the slider shows (5 the fastest) from the stored byte (0 the
// fastest), and back.
int ShownSpeed(int stored);
uint8_t StoredSpeed(int shown);

// The groups of lighting controls a mode shows. Beside them the lighting
// label and the view switch always show.
enum ControlGroup : uint16_t {
    kModeGroup = 1 << 0,        // the mode list and the brightness: every known mode
    kSpeedGroup = 1 << 1,       // the speed
    kDirectionGroup = 1 << 2,   // the direction's label and its two pictures
    kFirstColorGroup = 1 << 3,  // the effect colour and multicolour, in the first place
    kSecondColorGroup = 1 << 4, // the same two, in the second place
    kColorChoiceGroup = 1 << 5, // red, yellow, green and blue
    kPerKeyGroup = 1 << 6,      // brush, base colour, tools, colour sets, RGB boxes
};
// Which of the skin's three places the direction controls take.
enum class DirectionPlace : uint8_t { kFirst, kSecond, kThird };
// What the two ways of the direction are.
enum class DirectionWords : uint8_t { kLeftRight, kUpDown, kOutIn };

struct ModeControls {
    unsigned groups = 0; // ControlGroup bits
    DirectionPlace directionPlace = DirectionPlace::kFirst;
    DirectionWords directionWords = DirectionWords::kLeftRight;
    bool writesMulticolor = false; // a mode write carries the multicolour flag along

    bool Shows(ControlGroup group) const { return (groups & group) != 0; }
    bool Known() const { return Shows(kModeGroup); }
};
// What a mode shows; a mode the tool does not know shows no group.
ModeControls ControlsOfMode(LightingMode mode);

// The fields one control writes; WriteBlockBytes sends them.
std::vector<BlockField> ModeFields(const LightingState& state, LightingMode mode);
std::vector<BlockField> EffectColorFields(Color color); // also turns multicolour off
BlockField BrightnessField(int brightness);
BlockField SpeedField(int shownSpeed);
BlockField DirectionField(bool firstWay); // 255 left/up/out, 0 right/down/in
BlockField MulticolorField(bool on);
BlockField ColorChoiceField(int choice); // 0 red, 1 yellow, 2 green, 3 blue
BlockField ReportRateField(int rate);    // 0-3
BlockField ColorSetField(int set);       // 0-3

struct LightingRestore {
    DeviceResult result = kResultOk;      // the keyboard's, of the first write that failed
    std::filesystem::path unwritableFile; // a colour set file that could not be replaced
    std::string fileError;                // and why ("cannot write PATH: the disk is full")
};
// The default lighting block for the state's current profile and, when the
// keyboard offers per-key colours, the colour set template copied over the
// profile's colour set file (without a template the sets stay as they are).
// A colour set file that cannot be replaced leaves the keyboard untouched.
LightingRestore RestoreDefaultLighting(DeviceLink& link, LightingState& state,
                                       const std::filesystem::path& storeFolder,
                                       const std::filesystem::path& colorSetTemplate);

} // namespace t740
