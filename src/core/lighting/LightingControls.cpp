/*
 * Maps each lighting control to the parameter-block fields it writes, and restores the default
 * lighting. ShownSpeed and StoredSpeed mirror the speed around kSpeedSteps. kModeRows sets, for
 * each mode, which control groups show and whether a mode write also carries the multicolour flag;
 * ModeFields reads this through ControlsOfMode. The field builders clamp their inputs into the
 * byte ranges each field takes. RestoreDefaultLighting first replaces and reloads the colour set
 * file when per-key mode is offered, then writes the default block, and it keeps the first failing
 * result.
 */
#include "core/lighting/LightingControls.h"

#include "core/device/Result.h"
#include "core/lighting/ColorSetFile.h"
#include "core/lighting/KeyColors.h"
#include "core/util/AtomicFile.h"

#include <algorithm>

namespace t740 {

int ShownSpeed(int stored) {
    // Clamping first keeps the result in 0..5: stored 1 shows 4, and stored 9 clamps to 5 and
    // shows 0.
    return kSpeedSteps - std::clamp(stored, 0, kSpeedSteps);
}

uint8_t StoredSpeed(int shown) {
    // The mirror is its own inverse, so StoredSpeed(ShownSpeed(x)) gives back x for x in 0..5; a
    // shown -3 clamps to 0 and stores 5.
    return uint8_t(kSpeedSteps - std::clamp(shown, 0, kSpeedSteps));
}

namespace {

// One row of the mode table: a mode and the controls it shows.
struct ModeRow {
    LightingMode mode;
    ModeControls controls;
};

// Speed plus the effect colour and multicolour in the second place; kMoving adds the direction for
// the modes that travel.
constexpr unsigned kSpeedAndSecondColor = kModeGroup | kSpeedGroup | kSecondColorGroup;
constexpr unsigned kMoving = kSpeedAndSecondColor | kDirectionGroup;
// Names the fourth member of a row, so the table does not read as a bare true.
constexpr bool kCarriesMulticolor = true;

// clang-format off
constexpr ModeRow kModeRows[] = {
    {kWaveMode,             {kMoving, DirectionPlace::kSecond, DirectionWords::kLeftRight, kCarriesMulticolor}},
    {kFlowMode,             {kMoving, DirectionPlace::kSecond, DirectionWords::kLeftRight, kCarriesMulticolor}},
    {kSnakeMode,            {kMoving, DirectionPlace::kSecond, DirectionWords::kLeftRight, kCarriesMulticolor}},
    {kSpectrumMode,         {kModeGroup | kSpeedGroup}},
    {kBreathingMode,        {kSpeedAndSecondColor, {}, {}, kCarriesMulticolor}},
    {kStaticMode,           {kModeGroup | kFirstColorGroup}},
    {kReactiveMode,         {kSpeedAndSecondColor, {}, {}, kCarriesMulticolor}},
    {kCrossMode,            {kSpeedAndSecondColor, {}, {}, kCarriesMulticolor}},
    {kLaserMode,            {kSpeedAndSecondColor, {}, {}, kCarriesMulticolor}},
    {kStarlightMode,        {kSpeedAndSecondColor}},
    {kRainbowMode,          {kModeGroup | kSpeedGroup}},
    {kVerticalWaveMode,     {kModeGroup | kSpeedGroup | kDirectionGroup, DirectionPlace::kThird, DirectionWords::kUpDown}},
    {kRippleMode,           {kSpeedAndSecondColor, {}, {}, kCarriesMulticolor}},
    {kFireworksMode,        {kSpeedAndSecondColor, {}, {}, kCarriesMulticolor}},
    {kRaindropsMode,        {kSpeedAndSecondColor, {}, {}, kCarriesMulticolor}},
    {kContinuousRippleMode, {kModeGroup | kFirstColorGroup}},
    {kPresetColorsMode,     {kModeGroup | kColorChoiceGroup}},
    {kRadialWaveMode,       {kModeGroup | kDirectionGroup, DirectionPlace::kFirst, DirectionWords::kOutIn}},
    {kPerKeyMode,           {kModeGroup | kPerKeyGroup}},
};
// clang-format on

} // namespace

// A linear search of kModeRows. A mode that is not listed gets a default ModeControls with no
// groups, so Known() and writesMulticolor are both false.
ModeControls ControlsOfMode(LightingMode mode) {
    for (const ModeRow& row : kModeRows)
        if (row.mode == mode) return row.controls;
    return {};
}

std::vector<BlockField> ModeFields(const LightingState& state, LightingMode mode) {
    // The mode byte always comes first. Only rows marked kCarriesMulticolor add the state's
    // multicolour flag after it.
    std::vector<BlockField> fields{{block::kMode, {uint8_t(mode)}}};
    if (ControlsOfMode(mode).writesMulticolor) fields.push_back(MulticolorField(state.multicolor));
    return fields;
}

std::vector<BlockField> EffectColorFields(Color c) {
    // Multicolour off is written first, then the three bytes red, green and blue.
    return {MulticolorField(false), {block::kColor, {Red(c), Green(c), Blue(c)}}};
}

BlockField BrightnessField(int brightness) {
    // Brightness is clamped to 0..5 before it is narrowed, so -1 writes 0 and 9 writes 5.
    return {block::kBrightness, {uint8_t(std::clamp(brightness, 0, 5))}};
}
BlockField SpeedField(int shownSpeed) {
    // The slider value is mirrored into the stored byte, so a shown 5, the fastest, writes 0.
    return {block::kSpeed, {StoredSpeed(shownSpeed)}};
}
BlockField DirectionField(bool firstWay) {
    return {block::kDirection, {uint8_t(firstWay ? 255 : 0)}};
}
BlockField MulticolorField(bool on) {
    return {block::kMulticolor, {uint8_t(on ? 1 : 0)}};
}
BlockField ColorChoiceField(int choice) {
    // This and the next two builders clamp to 0..3, so 7 writes 3 and -2 writes 0.
    return {block::kColorChoice, {uint8_t(std::clamp(choice, 0, 3))}};
}
BlockField ReportRateField(int rate) {
    return {block::kReportRate, {uint8_t(std::clamp(rate, 0, 3))}};
}
BlockField ColorSetField(int set) {
    return {block::kColorSet, {uint8_t(std::clamp(set, 0, 3))}};
}

LightingRestore RestoreDefaultLighting(DeviceLink& link, LightingState& state,
                                       const std::filesystem::path& storeFolder,
                                       const std::filesystem::path& colorSetTemplate) {
    // result starts as kResultOk, so the first failure recorded below is the one that stays.
    LightingRestore restore;
    // Colour set files only matter when the mode table offers per-key mode.
    if (state.modeTable.Contains(kPerKeyMode)) {
        const auto file = ColorSetFilePath(storeFolder, state.currentProfile);
        std::string bytes;
        // A template that cannot be read leaves the file alone, and the sets are reloaded as they
        // are. Only a failed atomic write returns early, with the path and error recorded.
        if (ReadWholeFile(colorSetTemplate, bytes) &&
            !WriteFileAtomically(file, bytes, &restore.fileError)) {
            // The keyboard keeps its lighting: the file and the keyboard
            // would no longer agree.
            restore.unwritableFile = file;
            return restore;
        }
        // set and table only receive LoadColorSet's output; only its result is kept.
        ColorSetState set;
        KeyColorTable table;
        restore.result = LoadColorSet(link, ColorSetFile(file), state.currentProfile,
                                      LightPositions(), set, table);
    }
    // The whole default block is sent as one field numbered 0, whether or not the colour set load
    // succeeded.
    const DeviceResult written =
        WriteBlockBytes(link, state,
                        {BlockField{0, std::vector<uint8_t>(kDefaultLightingBlock.begin(),
                                                            kDefaultLightingBlock.end())}});
    // A colour set failure wins. The block write's result is reported only when the load succeeded
    // or did not run.
    if (restore.result == kResultOk) restore.result = written;
    return restore;
}

} // namespace t740
