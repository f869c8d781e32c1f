// The keyboard as the SDK's clients see it, and what their modes write.
#include "core/sdk/SdkKeyboard.h"

#include "core/lighting/KeyColors.h"
#include "core/lighting/LightingControls.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

using namespace t740;
using namespace t740::sdk;

namespace {

// Builds a keyboard state that lists 19 mode codes and derives the mode table from them. It sets
// the given current mode, brightness 4, stored speed 1, stored direction 0 and effect colour (1,
// 2, 3), which the mode tests below read back.
LightingState Keyboard(LightingMode current) {
    LightingState s;
    const std::vector<uint8_t> modes = {1,  2,  3,  4,  5,  6,  7,  8,  9, 10,
                                        11, 12, 13, 14, 15, 16, 17, 18, 20};
    std::copy(modes.begin(), modes.end(), s.supportedModes.begin());
    s.modeTable = ModeTable::FromSupported(s.supportedModes);
    s.mode = current;
    s.brightness = 4;
    s.speed = 1; // shown as 4
    s.direction = 0;
    s.effectColor = MakeColor(1, 2, 3);
    return s;
}

// The firmware number 0x0105 must come out as the version string "1.05".
Controller Describe(const LightingState& s) {
    return KeyboardController({"Board", "Maker", "desc", "", "", 0x0105}, s, {});
}

// The zone map is row major: the entry for (row, column) is at row * width + column and holds an
// LED index or kNoLed.
uint32_t LedAt(const Zone& z, uint32_t row, uint32_t column) {
    return z.map[row * z.width + column];
}

TEST(SdkKeyboard, OneMatrixZoneAsTheKeysSit) {
    const Controller c = Describe(Keyboard(kWaveMode));
    EXPECT_EQ(c.type, kKeyboardType);
    EXPECT_EQ(c.version, "1.05");
    ASSERT_EQ(c.zones.size(), 1u);
    const Zone& z = c.zones[0];
    EXPECT_EQ(z.type, kMatrixZone);
    ASSERT_EQ(z.ledCount, c.leds.size());
    EXPECT_EQ(c.colors.size(), c.leds.size());
    // Every key with a light once: the colour sets' keys (G1-G5 and Fn too).
    EXPECT_EQ(c.leds.size(), LightPositions().size());
    // Each LED index from 0 to ledCount - 1 appears in exactly one cell, and at least one cell is
    // a gap holding kNoLed.
    std::multiset<uint32_t> inMap(z.map.begin(), z.map.end());
    for (uint32_t i = 0; i < z.ledCount; ++i) EXPECT_EQ(inMap.count(i), 1u) << c.leds[i].name;
    EXPECT_GT(inMap.count(kNoLed), 0u);

    // Scans the map for a named LED. On a miss it records a failure and returns (0, 0), so the
    // checks that follow keep running.
    auto find = [&](const std::string& name) -> std::pair<uint32_t, uint32_t> {
        for (uint32_t r = 0; r < z.height; ++r)
            for (uint32_t col = 0; col < z.width; ++col) {
                const uint32_t led = LedAt(z, r, col);
                if (led != kNoLed && c.leds[led].name == name) return {r, col};
            }
        ADD_FAILURE() << name << " is not in the map";
        return {0, 0};
    };
    const auto q = find("Key: Q");
    const auto a = find("Key: A");
    // A sits one row below Q, in the same column.
    EXPECT_EQ(a.first, q.first + 1);
    EXPECT_EQ(a.second, q.second);
    const auto esc = find("Key: Escape");
    EXPECT_EQ(esc.first, 0u);
    // G1 lies left of Left Shift. Number Pad 0 lies on a lower row than Number Pad 1.
    EXPECT_LT(find("Key: G1").second, find("Key: Left Shift").second);
    EXPECT_GT(find("Key: Number Pad 0").first, find("Key: Number Pad 1").first);
    for (const char* name : {"Key: G2", "Key: G3", "Key: G4", "Key: G5", "Key: Right Fn",
                             "Key: Number Pad Enter", "Key: \\ (ANSI)", "Key: F12", "Key: 0"})
        find(name);

    std::set<std::string> names;
    // Every name starts with "Key: " and holds no "0x", and all names are distinct. LedOfPosition
    // must also invert LedPositions for each LED's value.
    for (const Led& led : c.leds) {
        EXPECT_EQ(led.name.rfind("Key: ", 0), 0u);
        EXPECT_EQ(led.name.find("0x"), std::string::npos) << led.name;
        names.insert(led.name);
        EXPECT_EQ(LedPositions()[size_t(LedOfPosition(int(led.value)))], int(led.value));
    }
    EXPECT_EQ(names.size(), c.leds.size());
}

TEST(SdkKeyboard, ModesCarryTheEffectsRanges) {
    const LightingState s = Keyboard(kWaveMode);
    const auto modes = KeyboardModes(s);
    // One SDK mode per supported code, and the state's wave mode is the first, so activeMode is 0.
    ASSERT_EQ(modes.size(), 19u);
    const Controller c = Describe(s);
    EXPECT_EQ(c.activeMode, 0);

    const Mode& wave = modes[0];
    EXPECT_EQ(wave.name, "Wave");
    EXPECT_EQ(wave.value, kWaveMode);
    EXPECT_EQ(wave.flags, uint32_t(kHasSpeed | kHasDirectionLR | kHasBrightness |
                                   kHasModeSpecificColor | kHasRandomColor | kAutomaticSave));
    // Stored speed 1 shows as 4 on a 1-5 scale. Brightness 4 passes through, and the effect colour
    // becomes the mode's one colour.
    EXPECT_EQ(wave.speedMax, 5u);
    EXPECT_EQ(wave.speed, 4u);
    EXPECT_EQ(wave.brightness, 4u);
    EXPECT_EQ(wave.direction, uint32_t(kRight)); // stored 0: the second way
    EXPECT_EQ(wave.colors, std::vector<Color>{MakeColor(1, 2, 3)});

    const Mode& spectrum = modes[3];
    // Spectrum takes speed and brightness but no colours or direction. Other modes carry other
    // direction flags, and the preset-colour mode allows one colour.
    EXPECT_EQ(spectrum.flags, uint32_t(kHasSpeed | kHasBrightness | kAutomaticSave));
    EXPECT_EQ(modes[11].flags & kHasDirectionUD, uint32_t(kHasDirectionUD)); // vertical wave
    EXPECT_EQ(modes[17].flags & kHasDirectionHV, uint32_t(kHasDirectionHV)); // radial wave
    EXPECT_EQ(modes[16].colorsMax, 1u);                                      // preset colours

    // The per-key mode is listed last, at index 18, with per-LED colour as its colour mode.
    ASSERT_EQ(DirectModeIndex(s), 18);
    const Mode& direct = modes[18];
    EXPECT_EQ(direct.name, kDirectModeName);
    EXPECT_EQ(direct.flags & kHasPerLedColor, uint32_t(kHasPerLedColor));
    EXPECT_EQ(direct.colorMode, uint32_t(kColorPerLed));
}

// With only the static code supported, no direct mode is listed and DirectModeIndex gives -1.
TEST(SdkKeyboard, AKeyboardWithoutPerKeyColoursListsNoDirectMode) {
    LightingState s = Keyboard(kStaticMode);
    s.supportedModes.fill(0);
    s.supportedModes[0] = kStaticMode;
    s.modeTable = ModeTable::FromSupported(s.supportedModes);
    EXPECT_EQ(DirectModeIndex(s), -1);
    EXPECT_EQ(KeyboardModes(s).size(), 1u);
}

// Returns the bytes of the first field at that offset, or an empty vector when there is none. An
// absent field and an empty one therefore look the same.
std::vector<uint8_t> FieldAt(const std::vector<BlockField>& fields, uint16_t offset) {
    for (const BlockField& f : fields)
        if (f.offset == offset) return f.bytes;
    return {};
}

// ModeWrite turns one SDK mode into the lighting block fields for a single write. Brightness 9 is
// clamped to 5, speed goes through StoredSpeed, and direction kLeft is stored as 255. A random
// colour mode sets multicolor to 1, and the fields come back sorted by offset.
TEST(SdkKeyboard, AModeBecomesOneLightingWrite) {
    const LightingState s = Keyboard(kStaticMode);
    Mode wave = KeyboardModes(s)[0];
    wave.speed = 5;
    wave.brightness = 9; // past the range: kept to it
    wave.direction = kLeft;
    wave.colorMode = kColorRandom;
    const auto fields = ModeWrite(s, 0, wave);
    ASSERT_TRUE(fields);
    EXPECT_EQ(FieldAt(*fields, block::kMode), std::vector<uint8_t>{kWaveMode});
    EXPECT_EQ(FieldAt(*fields, block::kBrightness), std::vector<uint8_t>{5});
    EXPECT_EQ(FieldAt(*fields, block::kSpeed), std::vector<uint8_t>{StoredSpeed(5)});
    EXPECT_EQ(FieldAt(*fields, block::kDirection), std::vector<uint8_t>{255});
    EXPECT_EQ(FieldAt(*fields, block::kMulticolor), std::vector<uint8_t>{1});
    EXPECT_TRUE(std::is_sorted(fields->begin(), fields->end(),
                               [](auto& a, auto& b) { return a.offset < b.offset; }));

    // Static writes its one colour as three bytes with multicolor 0, and writes no speed field at
    // all.
    Mode statik = KeyboardModes(s)[5];
    statik.colorMode = kColorModeSpecific;
    statik.colors = {MakeColor(9, 8, 7)};
    const auto still = ModeWrite(s, 5, statik);
    ASSERT_TRUE(still);
    EXPECT_EQ(FieldAt(*still, block::kColor), (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(FieldAt(*still, block::kMulticolor), std::vector<uint8_t>{0});
    EXPECT_TRUE(FieldAt(*still, block::kSpeed).empty());

    // In the preset-colour mode the colour sent is stored as a single choice byte rather than as
    // RGB.
    Mode preset = KeyboardModes(s)[16];
    preset.colors = {MakeColor(20, 30, 240)};
    EXPECT_EQ(FieldAt(*ModeWrite(s, 16, preset), block::kColorChoice), std::vector<uint8_t>{3});

    // The direct mode writes the per-key mode code. An index past the 19 modes, or a negative one,
    // gives no write.
    EXPECT_EQ(FieldAt(*ModeWrite(s, 18, KeyboardModes(s)[18]), block::kMode),
              std::vector<uint8_t>{kPerKeyMode});
    EXPECT_FALSE(ModeWrite(s, 19, wave));
    EXPECT_FALSE(ModeWrite(s, -1, wave));
}

// The three names "Profile 1" to "Profile 3" map to 0-based indices. The match is exact and case
// sensitive, and an unknown name gives -1.
TEST(SdkKeyboard, ProfilesByName) {
    EXPECT_EQ(ProfileNames().size(), 3u);
    EXPECT_EQ(ProfileOfName("Profile 1"), 0);
    EXPECT_EQ(ProfileOfName("Profile 3"), 2);
    EXPECT_EQ(ProfileOfName("Profile 4"), -1);
    EXPECT_EQ(ProfileOfName("profile 1"), -1);
}

} // namespace
