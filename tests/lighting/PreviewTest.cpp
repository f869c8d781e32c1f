#include "core/lighting/Preview.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <vector>

using namespace t740;
using namespace t740::preview;

namespace {

// Hands out the given numbers in turn and counts the reseeds.
class FixedRandom final : public PreviewRandom {
public:
    explicit FixedRandom(std::vector<uint32_t> values, int* reseeds = nullptr)
        : values_(std::move(values)), reseeds_(reseeds) {}
    void Reseed() override {
        if (reseeds_) ++*reseeds_;
    }
    uint32_t Next() override { return values_.empty() ? 0 : values_[next_++ % values_.size()]; }

private:
    std::vector<uint32_t> values_;
    size_t next_ = 0;
    int* reseeds_;
};

LightingPreview Fixed(std::vector<uint32_t> values = {}) {
    return LightingPreview(std::make_unique<FixedRandom>(std::move(values)));
}

constexpr Color kWhite = MakeColor(255, 255, 255);
PreviewSettings Single(LightingMode mode, int direction = 255) {
    return {mode, direction, false, kWhite};
}
PreviewSettings Multi(LightingMode mode, int direction = 255) {
    return {mode, direction, true, kWhite};
}

Color ColorAt(const PreviewFrame& f, int button) {
    const auto c = f.ColorOf(button);
    EXPECT_TRUE(c.has_value()) << "button " << button << " not painted";
    return c.value_or(0xFFFFFFFF);
}

Color ColumnColor(const PreviewFrame& f, int column) {
    for (const auto& row : PreviewGrid)
        if (row[size_t(column)] != kEmpty) return ColorAt(f, row[size_t(column)]);
    return 0xFFFFFFFF;
}

// The buttons whose white colour frame shows this brightness.
std::set<int> ButtonsAt(const PreviewFrame& f, uint8_t brightness) {
    std::set<int> out;
    for (const KeyListEntry& e : KeyList)
        if (f.ColorOf(e.button) == MakeColor(brightness, brightness, brightness))
            out.insert(e.button);
    return out;
}

// The buttons of the grid cells at this distance (rows plus columns).
std::set<int> RingAround(int row, int column, int radius) {
    std::set<int> ring;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            if (std::abs(r - row) + std::abs(c - column) == radius &&
                PreviewGrid[size_t(r)][size_t(c)] != kEmpty)
                ring.insert(PreviewGrid[size_t(r)][size_t(c)]);
    return ring;
}

std::vector<std::optional<Color>> KeyColors(const PreviewFrame& f) {
    std::vector<std::optional<Color>> out;
    for (const KeyListEntry& e : KeyList) out.push_back(f.ColorOf(e.button));
    return out;
}

int RainbowIndexOf(Color c) {
    for (size_t i = 0; i < RainbowTable.size(); ++i)
        if (RainbowTable[i] == c) return int(i);
    return -1;
}

TEST(PreviewTables, HoldTheCurvesAndTheKeyPaths) {
    EXPECT_EQ(RainbowTable[0], MakeColor(255, 1, 0));
    EXPECT_EQ(RainbowTable[31], MakeColor(255, 255, 0));
    EXPECT_EQ(RainbowTable[32], MakeColor(248, 255, 0));
    EXPECT_EQ(RainbowTable[64 + 13], MakeColor(0, 255, 57));
    EXPECT_EQ(RainbowTable[96 + 31], MakeColor(0, 0, 255));
    EXPECT_EQ(RainbowTable[191], MakeColor(255, 0, 0));
    EXPECT_EQ(HueColor(200), RainbowTable[8]);
    EXPECT_EQ(BreathTable[0], 22);
    EXPECT_EQ(BreathTable[47], 255);
    EXPECT_EQ(BreathTable[48], 255);
    EXPECT_EQ(BreathTable[95], 22);
    EXPECT_EQ(PulseTable[16], 255);
    EXPECT_EQ(PulseTable[79], 1);
    EXPECT_EQ(PulseTable[80], 0);
    EXPECT_EQ(PulseTable[127], 0);
    EXPECT_EQ(BreatheTable[63], 255);
    EXPECT_EQ(BreatheTable[64], 255);
    EXPECT_EQ(BreatheTable[127], 3);
    EXPECT_EQ(Scale(MakeColor(200, 100, 7), 128), MakeColor(100, 50, 3));

    std::set<int> indices, buttons;
    for (const KeyListEntry& e : KeyList) {
        indices.insert(e.index);
        buttons.insert(e.button);
        EXPECT_LT(e.index, kIndexCount);
    }
    EXPECT_EQ(indices.size(), size_t(kKeyListSize));
    EXPECT_EQ(buttons.size(), size_t(kKeyListSize));
    EXPECT_EQ(IndexOfButton(1083), 106);
    EXPECT_EQ(IndexOfButton(1174), 111);
    EXPECT_EQ(IndexOfButton(1016), kNoIndex); // D1
    EXPECT_EQ(IndexOfButton(255), kNoIndex);
    // Every grid and ring button has an index.
    for (const auto& row : PreviewGrid)
        for (uint16_t b : row)
            if (b != kEmpty) {
                EXPECT_NE(IndexOfButton(b), kNoIndex) << b;
            }
    for (const auto& ring : RingTable)
        for (uint16_t b : ring)
            if (b != kEmpty) {
                EXPECT_NE(IndexOfButton(b), kNoIndex) << b;
            }
}

TEST(Preview, Mode4WithDirection0StepsBackThroughTheRainbowBy2) {
    auto p = Fixed();
    for (int tick = 1; tick <= 96; ++tick) {
        const PreviewFrame& f = p.Tick(Multi(4, 0));
        const Color expected = RainbowTable[size_t((192 - 2 * tick) % 192)];
        for (const auto& row : PreviewGrid)
            for (uint16_t b : row)
                if (b != kEmpty) {
                    ASSERT_EQ(ColorAt(f, b), expected) << "tick " << tick;
                }
    }
    // 96 ticks make a cycle: the next one repeats the first.
    EXPECT_EQ(ColorAt(p.Tick(Multi(4, 0)), 1058), RainbowTable[190]);
}

TEST(Preview, Mode1MulticolourMovesOneColumnPerTick) {
    for (int direction : {255, 0}) {
        auto p = Fixed();
        std::vector<int> before;
        for (int tick = 0; tick < 5; ++tick) {
            const PreviewFrame& f = p.Tick(Multi(1, direction));
            std::vector<int> now;
            for (int c = 0; c < kColumns; ++c) now.push_back(RainbowIndexOf(ColumnColor(f, c)));
            for (int c = 1; c < kColumns; ++c)
                EXPECT_EQ((now[size_t(c)] - now[size_t(c - 1)] + 192) % 192, 9);
            // Every cell of a column has its column's colour.
            EXPECT_EQ(ColorAt(f, 1083), ColumnColor(f, 1));
            if (!before.empty()) {
                // Direction 255: what column c + 1 showed, column c shows now.
                for (int c = 1; c + 1 < kColumns; ++c)
                    EXPECT_EQ(now[size_t(c)], before[size_t(direction == 255 ? c + 1 : c - 1)]);
            }
            before = now;
        }
    }
}

TEST(Preview, Mode6SingleColourIsTheEffectColourEverywhereAndStill) {
    auto p = Fixed();
    const Color green = MakeColor(10, 200, 30);
    for (int tick = 0; tick < 3; ++tick) {
        const PreviewFrame& f = p.Tick({6, 255, false, green});
        int painted = 0;
        for (const auto& row : PreviewGrid)
            for (uint16_t b : row)
                if (b != kEmpty) {
                    EXPECT_EQ(ColorAt(f, b), green);
                    ++painted;
                }
        EXPECT_EQ(painted, 111);
    }
    // Multicolour: 9 entries a column, the last column back at entry 0.
    const PreviewFrame& m = p.Tick({6, 255, true, green});
    EXPECT_EQ(ColumnColor(m, 21), RainbowTable[189]);
    EXPECT_EQ(ColumnColor(m, 22), RainbowTable[0]);
}

TEST(Preview, ModesWithoutAPictureClearAndPerKeyModeKeeps) {
    auto p = Fixed();
    for (LightingMode mode : {7, 8, 9, 17, 19, 0, 21, 255}) {
        const PreviewFrame& f = p.Tick(Multi(mode));
        EXPECT_EQ(f.action, PreviewFrame::Action::Clear) << mode;
        EXPECT_FALSE(f.ColorOf(1058).has_value());
    }
    EXPECT_EQ(p.Tick(Multi(kPerKeyMode)).action, PreviewFrame::Action::Keep);
}

// First-tick colours of the deterministic modes, from their rules.
struct FirstTick {
    const char* name;
    PreviewSettings settings;
    int button;
    Color expected;
};
class PreviewFirstTick : public ::testing::TestWithParam<FirstTick> {};

TEST_P(PreviewFirstTick, FollowsTheModesRule) {
    auto p = Fixed();
    EXPECT_EQ(ColorAt(p.Tick(GetParam().settings), GetParam().button), GetParam().expected);
}

const Color kTeal = MakeColor(0, 128, 128);
INSTANTIATE_TEST_SUITE_P(
    Modes, PreviewFirstTick,
    ::testing::Values(
        // phase -7 mod 96 = 89; column 2: 89 + 14 = 103 -> 7
        FirstTick{"Mode1SingleBackwards", {1, 0, false, kWhite}, 1022, MakeColor(42, 42, 42)},
        // phase 4; column 3: 4 + 15
        FirstTick{"Mode2Multi", {2, 255, true, 0}, 1031, RainbowTable[19]},
        // pulse at 4 + 5 (0 + 1) = 9
        FirstTick{"Mode2SingleForward", {2, 255, false, kWhite}, 1000, MakeColor(94, 94, 94)},
        // pulse at 4 - 5 = -1 -> 127
        FirstTick{"Mode2SingleBackward", {2, 0, false, kWhite}, 1000, 0},
        // key list entry 2 (1091): phase 4 + 10
        FirstTick{"Mode3Multi", {3, 255, true, 0}, 1091, RainbowTable[14]},
        // entry 5 (1026): breath at 92 + 25 = 117 -> 21
        FirstTick{"Mode3SingleBackwards", {3, 0, false, kWhite}, 1026, MakeColor(99, 99, 99)},
        // breathe[2] = 4 over column 3's entry 21
        FirstTick{"Mode5Multi", {5, 0, true, 0}, 1031, Scale(RainbowTable[21], 4)},
        FirstTick{"Mode5Single", {5, 0, false, kTeal}, 1083, Scale(kTeal, 4)},
        // key list entry 0: 33 + 3; entry 5: 198 mod 192 + 3
        FirstTick{"Mode11First", {11, 0, true, 0}, 1093, RainbowTable[36]},
        FirstTick{"Mode11Sixth", {11, 0, true, 0}, 1026, RainbowTable[9]},
        // row 2: phase 3 + 64
        FirstTick{"Mode12Forward", {12, 255, true, 0}, 1044, RainbowTable[67]},
        // row 0: phase 189
        FirstTick{"Mode12Backward", {12, 0, true, 0}, 1022, RainbowTable[189]},
        // ring 0 (1052): phase 190 + 21; ring 11 (1004): 190 + 252
        FirstTick{"Mode18Centre", {18, 0, true, 0}, 1052, RainbowTable[19]},
        FirstTick{"Mode18Outer", {18, 0, true, 0}, 1004, RainbowTable[58]}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Preview, Mode13TurnsOneSeededCellIntoAWideningDiamond) {
    auto p = Fixed();
    // The wave starts in the row below the grid, under column 9.
    const int seedRow = 6, seedColumn = 9;
    p.Tick(Single(13)); // the seed lies outside the grid: nothing lit yet
    for (int radius = 1; radius <= 5; ++radius) {
        // Freshly lit keys: 255 less one fade.
        EXPECT_EQ(ButtonsAt(p.Tick(Single(13)), 235), RingAround(seedRow, seedColumn, radius))
            << "radius " << radius;
    }
}

TEST(Preview, Mode15DropsThreeSeedsATickSevenColumnsOn) {
    auto p = Fixed();
    const std::vector<std::vector<int>> seeds = {{10, 13, 16}, {3, 6, 9}, {19, 22, 2}};
    for (const auto& columns : seeds) {
        std::set<int> expected;
        for (int c : columns)
            if (PreviewGrid[0][size_t(c)] != kEmpty) expected.insert(PreviewGrid[0][size_t(c)]);
        std::set<int> topRow;
        for (int b : ButtonsAt(p.Tick(Single(15)), 235))
            if (std::count(PreviewGrid[0].begin(), PreviewGrid[0].end(), b)) topRow.insert(b);
        EXPECT_EQ(topRow, expected);
    }
    // The first drops have fallen one row by the second tick.
    auto q = Fixed();
    q.Tick(Single(15));
    const auto lit = ButtonsAt(q.Tick(Single(15)), 235);
    EXPECT_TRUE(lit.count(PreviewGrid[1][10]) && lit.count(PreviewGrid[1][13]));
}

TEST(Preview, ReactiveKeysFadeByTheirModesSteps) {
    // Mode 16's wave starts at the top of column 1; the key below is lit on
    // the second tick and left to fade.
    std::vector<int> gentle = {235, 215, 195, 175, 155, 135, 115, 99,
                               83,  67,  51,  41,  31,  26,  21,  16};
    for (int b = 15; b >= 0; --b) gentle.push_back(b);
    gentle.push_back(0);
    auto p = Fixed();
    p.Tick(Single(16));
    for (int b : gentle) {
        const Color c = ColorAt(p.Tick(Single(16)), 1029);
        EXPECT_EQ(c, MakeColor(uint8_t(b), uint8_t(b), uint8_t(b)));
    }
    // Mode 14's script lights Esc first and never again in its first rows.
    const std::vector<int> steep = {225, 195, 165, 135, 105, 85, 65, 45,
                                    35,  25,  20,  15,  14,  13, 12};
    auto q = Fixed();
    for (int b : steep)
        EXPECT_EQ(ColorAt(q.Tick(Single(14)), 1022), MakeColor(uint8_t(b), uint8_t(b), uint8_t(b)));
}

TEST(Preview, Mode14PlaysItsScript) {
    auto p = Fixed();
    // Row 0 of the script, then row 1, each with a hue 11 further on.
    const PreviewFrame& f = p.Tick(Multi(14));
    EXPECT_EQ(ColorAt(f, 1022), Scale(RainbowTable[11], 225));
    EXPECT_EQ(ColorAt(f, 1118), Scale(RainbowTable[22], 225));
    EXPECT_EQ(ColorAt(p.Tick(Multi(14)), 1010), Scale(RainbowTable[33], 225));
    // Through the rows (20 ticks) and the 31 pairs, then the ripple from P
    // once L has gone dark; it reaches left Ctrl, which must fade out before
    // the script starts over.
    bool rippleSeen = false, restarted = false;
    for (int tick = 2; tick < 400 && !restarted; ++tick) {
        const PreviewFrame& g = p.Tick(Single(14));
        if (tick > 60 && ButtonsAt(g, 225).count(1083)) rippleSeen = true;
        if (rippleSeen && ButtonsAt(g, 225).count(1022)) restarted = true;
    }
    EXPECT_TRUE(rippleSeen);
    EXPECT_TRUE(restarted);
}

TEST(Preview, Mode10LightsThreeKeysATickInItsOrder) {
    int reseeds = 0;
    LightingPreview p(std::make_unique<FixedRandom>(std::vector<uint32_t>{10, 40, 300}, &reseeds));
    // Entries 1-3 of the order: key list entries 24, 101, 57.
    const PreviewFrame& f = p.Tick(Multi(10));
    EXPECT_EQ(ColorAt(f, KeyList[24].button), Scale(RainbowTable[10], 235));
    EXPECT_EQ(ColorAt(f, KeyList[101].button), Scale(RainbowTable[40], 235));
    EXPECT_EQ(ColorAt(f, KeyList[57].button), Scale(RainbowTable[45], 235)); // 300 mod 255
    EXPECT_EQ(ColorAt(f, 1058), 0u);
    EXPECT_EQ(reseeds, 1);
    // Next tick: entries 4-6 of the order (16, 69, 35).
    const PreviewFrame& g = p.Tick(Single(10));
    EXPECT_EQ(ButtonsAt(g, 235),
              (std::set<int>{KeyList[16].button, KeyList[69].button, KeyList[35].button}));
    EXPECT_EQ(reseeds, 2);
}

TEST(Preview, PhasesCarryOnAcrossAModeChangeWhileReactiveStateRestarts) {
    auto p = Fixed();
    for (int i = 0; i < 3; ++i) p.Tick(Multi(4)); // phase 6
    p.MarkRestart();
    p.Tick(Multi(12));
    p.MarkRestart();
    EXPECT_EQ(ColorAt(p.Tick(Multi(4)), 1058), RainbowTable[8]);

    // Mode 16 starts over; a fresh preview shows what a restart shows.
    auto fresh = Fixed();
    const PreviewFrame first = fresh.Tick(Single(16));
    const PreviewFrame second = fresh.Tick(Single(16));
    for (int i = 0; i < 5; ++i) p.Tick(Single(16));
    p.MarkRestart();
    EXPECT_EQ(KeyColors(p.Tick(Single(16))), KeyColors(first));
    EXPECT_EQ(KeyColors(p.Tick(Single(16))), KeyColors(second));

    // Mode 13's wave carries on: it does not start from its seed again.
    auto q = Fixed();
    for (int i = 0; i < 3; ++i) q.Tick(Single(13));
    q.MarkRestart();
    EXPECT_EQ(ButtonsAt(q.Tick(Single(13)), 235), RingAround(6, 9, 3));
}

} // namespace
