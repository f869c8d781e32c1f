// The lighting parameters of the keyboard's three on-board profiles, the
// state the lighting controls show, and the writes of single fields.
#pragma once

#include "core/device/Result.h"
#include "core/lighting/Color.h"
#include "core/lighting/InfoBlock.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <vector>

namespace t740 {

class DeviceLink;

using LightingMode = int; // 1-20; the tool knows 1-18 and 20 (per-key colours)
inline constexpr LightingMode kWaveMode = 1;
inline constexpr LightingMode kFlowMode = 2;
inline constexpr LightingMode kSnakeMode = 3;
inline constexpr LightingMode kSpectrumMode = 4;
inline constexpr LightingMode kBreathingMode = 5;
inline constexpr LightingMode kStaticMode = 6;
inline constexpr LightingMode kReactiveMode = 7;
inline constexpr LightingMode kCrossMode = 8;
inline constexpr LightingMode kLaserMode = 9;
inline constexpr LightingMode kStarlightMode = 10;
inline constexpr LightingMode kRainbowMode = 11;
inline constexpr LightingMode kVerticalWaveMode = 12;
inline constexpr LightingMode kRippleMode = 13;
inline constexpr LightingMode kFireworksMode = 14;
inline constexpr LightingMode kRaindropsMode = 15;
inline constexpr LightingMode kContinuousRippleMode = 16;
inline constexpr LightingMode kPresetColorsMode = 17;
inline constexpr LightingMode kRadialWaveMode = 18;
inline constexpr LightingMode kPerKeyMode = 20;

// One profile's parameter block, at parameter address profile * 42.
inline constexpr size_t kLightingBlockSize = 42;
using ProfileLightingBlock = std::array<uint8_t, kLightingBlockSize>;

namespace block {
enum Offset : uint16_t {
    kMode = 0,
    kBrightness = 1,
    kSpeed = 2,
    kDirection = 3,
    kMulticolor = 4,
    kColor = 5, // red, green, blue
    kBaseColor = 9,
    kReportRate = 15,
    kColorChoice = 17,
    kMode7Option = 18,
    kTrigger = 19,
    kColorSet = 23,
    kSecondColor = 25,
    kThirdColor = 30,
    kLocalWord = 40,
};
} // namespace block

inline constexpr uint16_t BlockAddress(int profile, uint16_t offset) {
    return uint16_t(profile * kLightingBlockSize + offset);
}

// What a lighting restore writes from offset 0: the wave, brightness 5,
// speed 3, direction 0, multicolour on, white, everything else 0.
inline constexpr std::array<uint8_t, 35> kDefaultLightingBlock = {
    kWaveMode, 5, 3, 0, 255, 255, 255, 255, // the rest 0
};

// The modes in the order the mode list shows them: list index -> mode.
class ModeTable {
public:
    static ModeTable FromSupported(std::span<const uint8_t, InfoBlock::kModeSlots> modes);
    int IndexOfMode(LightingMode mode) const;  // -1 when not listed
    LightingMode ModeOfIndex(int index) const; // 0 when out of range
    int Count() const { return int(modes_.size()); }
    bool Contains(LightingMode mode) const { return IndexOfMode(mode) >= 0; }
    const std::vector<LightingMode>& Modes() const { return modes_; }

private:
    std::vector<LightingMode> modes_;
};

struct LightingState {
    int currentProfile = 0;
    std::array<uint8_t, InfoBlock::kModeSlots> supportedModes{};
    ModeTable modeTable;
    LightingMode mode = 0;
    int brightness = 0;
    int speed = 0;
    int direction = 0;   // 255 or 0
    int reportRate = 0;  // 0-3
    int colorChoice = 0; // 0 red, 1 yellow, 2 green, 3 blue
    bool multicolor = false;
    Color effectColor = 0;
    int colorSet = 0; // 0-3
    bool lightingViewOn = false;
    std::array<ProfileLightingBlock, 3> blocks{};

    Color BaseColorOf(int profile) const;
};

enum class LightingRead {
    Refresh,       // profile buttons, device notice, language change
    ProfileReload, // after a connection: keeps the colour set index, view flag as stored
};

// Reads the information block and the three parameter blocks into state.
// kResultOk, or the failure of the information block's read (state then
// keeps all but the emptied mode list). A parameter block that cannot be
// read keeps its previous copy; the link's LastFailure names the cause.
// wskbIni is the lighting view flag file.
[[nodiscard]] DeviceResult ReadLightingState(DeviceLink& link, LightingState& state,
                                             const std::filesystem::path& wskbIni,
                                             LightingRead kind = LightingRead::Refresh);

// Decodes the current profile's local block copy into the state's fields.
void DecodeCurrentBlock(LightingState& state, bool keepColorSet);

struct BlockField {
    uint16_t offset;
    std::vector<uint8_t> bytes;
};
// One transaction around the writes, lowest offset first, at the current
// profile's block. Every field is sent whatever the ones before it gave; the
// local copy takes the fields the keyboard accepted. Returns the first
// failure, or kResultOk.
[[nodiscard]] DeviceResult WriteBlockBytes(DeviceLink& link, LightingState& state,
                                           std::vector<BlockField> fields);
[[nodiscard]] DeviceResult WriteBlockBytes(DeviceLink& link, LightingState& state, uint16_t offset,
                                           std::initializer_list<uint8_t> bytes);

// The file beside the profile store that keeps the lighting view flag.
inline constexpr const char* kLightingViewFile = "wskb.ini";
// The lighting view flag ("KEYCOLOR"/"DengCheck" of that file).
bool ReadLightingViewFlag(const std::filesystem::path& wskbIni);
bool WriteLightingViewFlag(const std::filesystem::path& wskbIni, bool on);

} // namespace t740
