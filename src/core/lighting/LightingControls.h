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

// Modes whose mode write carries the multicolour flag along.
bool ModeWritesMulticolor(LightingMode mode);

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
    int result = kResultOk;               // the keyboard's, of the first write that failed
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
