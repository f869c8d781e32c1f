// The on-screen imitation of the keyboard's lighting effects: every 50 ms
// the key buttons of the main window take a colour frame computed here. The
// preview only draws; it never talks to the keyboard.
#pragma once

#include "core/lighting/Lighting.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>

namespace t740 {

namespace preview {

// The key buttons laid out 6 rows by 23 columns; kEmpty marks no button.
inline constexpr int kRows = 6;
inline constexpr int kColumns = 23;
inline constexpr uint16_t kEmpty = 255;
using Grid = std::array<std::array<uint16_t, kColumns>, kRows>;
extern const Grid PreviewGrid;

// Brightness curves, 0-255; a colour is scaled channel by channel.
extern const std::array<uint8_t, 96> BreathTable;
extern const std::array<uint8_t, 128> PulseTable;
extern const std::array<uint8_t, 128> BreatheTable;
extern const std::array<Color, 192> RainbowTable;

// The reactive modes address keys by an index of their own, 0-125.
inline constexpr int kIndexCount = 126;
inline constexpr uint8_t kNoIndex = 126;
struct KeyListEntry {
    uint16_t button;
    uint8_t index;
};
// A serpentine path through the keyboard.
inline constexpr int kKeyListSize = 109;
extern const std::array<KeyListEntry, kKeyListSize> KeyList;
uint8_t IndexOfButton(int button); // kNoIndex when the button has none

// The radial wave's rings around the middle of the keyboard, innermost first.
inline constexpr int kRingCount = 12;
extern const std::array<std::array<uint16_t, 12>, kRingCount> RingTable;

// Channel x value / 255, rounded down.
Color Scale(Color color, uint8_t value);
// The table entry of a reactive mode's hue (0-255).
Color HueColor(uint8_t hue);

} // namespace preview

// The buttons a frame can colour are 1000-1174 (G1 to Fn).
inline constexpr int kPreviewFirstButton = 1000;
inline constexpr int kPreviewButtonSlots = 175;

struct PreviewFrame {
    enum class Action : uint8_t {
        Keep,  // leave every button as it is (per-key colours stay shown)
        Clear, // every colour frame off
        Paint, // the painted buttons take their colours; the rest keep theirs
    };
    Action action = Action::Keep;
    std::bitset<kPreviewButtonSlots> painted;
    std::array<Color, kPreviewButtonSlots> colors{};

    std::optional<Color> ColorOf(int button) const;
    void Paint(int button, Color color);
};

// What the preview reads of the lighting state.
struct PreviewSettings {
    LightingMode mode = kWaveMode;
    int direction = 0; // 255 or 0
    bool multicolor = false;
    Color effectColor = 0;

    static PreviewSettings From(const LightingState& state) {
        return {state.mode, state.direction, state.multicolor, state.effectColor};
    }
};

// The reactive modes' hues. Reseeded once per tick; tests inject their own.
class PreviewRandom {
public:
    virtual ~PreviewRandom() = default;
    virtual void Reseed() = 0;
    virtual uint32_t Next() = 0;
};

// Reseeds from the time in seconds.
class TimeSeededRandom final : public PreviewRandom {
public:
    void Reseed() override;
    uint32_t Next() override { return engine_(); }

private:
    std::minstd_rand engine_;
};

class LightingPreview {
public:
    explicit LightingPreview(std::unique_ptr<PreviewRandom> random = nullptr);

    // A mode was chosen in the list: the reactive modes start over at the
    // next tick; the phases of the others carry on.
    void MarkRestart() { restart_ = true; }

    // One 50 ms step. The frame stays valid until the next call.
    const PreviewFrame& Tick(const PreviewSettings& settings);

private:
    using Plane = std::array<uint8_t, preview::kColumns>;
    using Planes = std::array<Plane, 4>;
    struct Glow { // per index: brightness and hue
        std::array<uint8_t, preview::kIndexCount> brightness{};
        std::array<uint8_t, preview::kIndexCount> hue{};
    };
    enum Phase {
        kWaveMulti,
        kWaveSingle,
        kFlowMulti,
        kFlowSingle,
        kSnakeMulti,
        kSnakeSingle,
        kSpectrum,
        kBreathing,
        kVerticalWave,
        kRadialWave,
        kPhaseCount
    };

    void Restart();
    int Step(Phase phase, int step, int modulo, bool forward);

    void DrawStarlight(const PreviewSettings& s);
    void DrawRainbow();
    void DrawRipple(const PreviewSettings& s);
    void DrawFireworks(const PreviewSettings& s);
    void DrawRaindrops(const PreviewSettings& s);
    void DrawContinuousRipple(const PreviewSettings& s);
    void LightPlanes(const Planes& planes, Glow& glow, bool multicolor);
    void Light(Glow& glow, int button, uint8_t hue);
    void DrawGlow(const PreviewSettings& s, Glow& glow, bool gentle);

    std::unique_ptr<PreviewRandom> random_;
    PreviewFrame frame_;
    bool restart_ = true;
    std::array<int, kPhaseCount> phases_{};

    std::array<uint8_t, preview::kKeyListSize> rainbowHues_{};
    bool rainbowStarted_ = false;
    Glow dropGlow_, rippleGlow_, fireworksGlow_, continuousGlow_;
    Planes ripplePlanes_{}, fireworksPlanes_{}, raindropPlanes_{}, continuousPlanes_{};
    bool rippleStarted_ = false;
    int starlightAt_ = 0;
    int raindropSeed_ = 0;
    struct Script {
        int phase = 0, row = 0;
        uint8_t hue = 0;
    } fireworksScript_;
};

} // namespace t740
