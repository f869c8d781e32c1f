/*
 * Draws the on-screen preview of the keyboard's lighting effects, one tick at a time. Constant
 * tables hold the button grid, a key list with per-key indexes, rings of buttons, brightness
 * curves and a hue wheel. LightingPreview::Tick picks an effect by mode and paints a reused
 * PreviewFrame, keeping per-effect phases, glows and bit planes between ticks. Reactive effects
 * light keys in a Glow, which DrawGlow fades every tick. Rippling effects move bits through four
 * planes per column, one bit per grid row. Once restart_ is set, the next Tick reseeds the
 * reactive state before drawing.
 */
#include "core/lighting/Preview.h"

#include <ctime>

namespace t740 {

namespace preview {

// clang-format off
const Grid PreviewGrid = {{
    {255, 255, 1022, 1010, 1011, 1012, 1013, 255, 1014, 1015, 1023, 1024, 1025, 1026, 1027, 1028, 1091, 1092, 1093, 255, 255, 255, 255},
    {1000, 1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 255, 1043, 1094, 1095, 1096, 1104, 1105, 1106, 1107},
    {1001, 1056, 1044, 1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1053, 1054, 1055, 255, 1042, 1097, 1098, 1099, 1108, 1109, 1110, 255},
    {1002, 1069, 1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067, 1068, 255, 255, 1070, 255, 255, 255, 1112, 1113, 1114, 1111},
    {1003, 1082, 1071, 1072, 1073, 1074, 1075, 1076, 1077, 1078, 1079, 1080, 255, 255, 255, 1081, 255, 1103, 255, 1115, 1116, 1117, 1118},
    {1004, 1083, 1084, 1085, 255, 255, 1090, 255, 255, 1086, 1086, 1174, 1088, 255, 255, 1089, 1100, 1101, 1102, 1120, 1120, 1119, 255},
}};
// Each entry pairs a button with its key index. Snake and rainbow walk the list in this order,
// while glows are stored by index.
const std::array<KeyListEntry, kKeyListSize> KeyList = {{
    {1093, 16}, {1092, 15}, {1091, 14}, {1028, 12}, {1027, 11}, {1026, 10}, {1025, 9}, {1024, 8},
    {1023, 7}, {1015, 6}, {1014, 5}, {1013, 4}, {1012, 3}, {1011, 2}, {1010, 1}, {1022, 0},
    {1000, 21}, {1001, 42}, {1002, 63}, {1003, 84}, {1004, 105}, {1083, 106}, {1084, 107}, {1085, 108},
    {1090, 109}, {1086, 110}, {1174, 111}, {1088, 113}, {1089, 119}, {1100, 120}, {1101, 121}, {1102, 123},
    {1120, 124}, {1119, 104}, {1118, 62}, {1111, 41}, {1107, 40}, {1106, 39}, {1105, 38}, {1104, 37},
    {1096, 36}, {1095, 35}, {1094, 34}, {1043, 33}, {1041, 32}, {1040, 31}, {1039, 30}, {1038, 29},
    {1037, 28}, {1036, 27}, {1035, 26}, {1034, 25}, {1033, 24}, {1032, 23}, {1031, 22}, {1030, 43},
    {1029, 64}, {1056, 86}, {1069, 87}, {1082, 88}, {1071, 89}, {1072, 90}, {1073, 91}, {1074, 92},
    {1075, 93}, {1076, 94}, {1077, 95}, {1078, 97}, {1079, 99}, {1080, 101}, {1081, 102}, {1103, 103},
    {1115, 82}, {1116, 61}, {1117, 60}, {1114, 59}, {1110, 58}, {1109, 57}, {1108, 56}, {1099, 55},
    {1098, 54}, {1097, 53}, {1042, 52}, {1055, 51}, {1054, 50}, {1053, 49}, {1052, 48}, {1051, 47},
    {1050, 46}, {1049, 45}, {1048, 44}, {1047, 65}, {1046, 66}, {1045, 67}, {1044, 68}, {1058, 69},
    {1059, 70}, {1060, 71}, {1061, 72}, {1062, 73}, {1063, 74}, {1064, 76}, {1065, 80}, {1066, 81},
    {1067, 20}, {1068, 75}, {1070, 77}, {1112, 78}, {1113, 79},
}};
// Each row is one ring of the radial wave, padded to twelve entries; every button in ring k gets
// the same colour on a tick.
const std::array<std::array<uint16_t, 12>, kRingCount> RingTable = {{
    {1052, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
    {1038, 1051, 1065, 1066, 1053, 1039, 255, 255, 255, 255, 255, 255},
    {1024, 1037, 1050, 1064, 1077, 1078, 1079, 1067, 1054, 1040, 255, 255},
    {1023, 1036, 1049, 1063, 1076, 1086, 1080, 1068, 1055, 1041, 1025, 255},
    {1015, 1035, 1048, 1062, 1075, 1174, 1081, 1070, 1042, 1043, 1026, 1027},
    {1014, 1034, 1047, 1061, 1074, 1090, 1088, 1089, 1097, 1094, 1028, 255},
    {1013, 1033, 1046, 1060, 1073, 1100, 1103, 1098, 1095, 1091, 255, 255},
    {1012, 1032, 1045, 1059, 1072, 1101, 1102, 1099, 1096, 1093, 1092, 255},
    {1011, 1031, 1044, 1058, 1071, 1085, 1115, 1112, 1108, 1104, 255, 255},
    {1010, 1030, 1056, 1069, 1082, 1084, 1120, 1116, 1113, 1109, 1105, 255},
    {1022, 1029, 1083, 1119, 1117, 1114, 1110, 1106, 255, 255, 255, 255},
    {1118, 1111, 1107, 1000, 1001, 1002, 1003, 1004, 255, 255, 255, 255},
}};
// clang-format on

// clang-format off
const std::array<uint8_t, 96> BreathTable = [] {
    // This is the rising half. The loop mirrors it, so the table reaches 255 at 47 and 48 and
    // falls back symmetrically.
    constexpr std::array<uint8_t, 48> up = {
        22, 24, 27, 30, 33, 36, 39, 42, 45, 49, 53, 57, 61, 65, 69, 73, 77, 81, 85, 89, 94, 99,
        104, 109, 114, 119, 124, 129, 134, 140, 146, 152, 158, 164, 170, 176, 182, 188, 194, 200,
        206, 213, 220, 227, 234, 241, 248, 255};
    std::array<uint8_t, 96> t{};
    // Each step is written at both ends: up[0] lands at 0 and at 95.
    for (size_t i = 0; i < up.size(); ++i) t[i] = t[t.size() - 1 - i] = up[i];
    return t;
}();

// A quick rise to 255 at index 16 is followed by a slow decay. Entries past the listed ones are
// zero-initialised.
const std::array<uint8_t, 128> PulseTable = {
    0, 4, 8, 14, 22, 33, 45, 61, 77, 94, 114, 134, 158, 182, 206, 234, 255, 248, 241, 234, 227,
    220, 213, 206, 200, 194, 188, 182, 176, 170, 164, 158, 152, 146, 140, 134, 129, 124, 119, 114,
    109, 104, 99, 94, 89, 85, 81, 77, 73, 69, 65, 61, 57, 53, 49, 45, 42, 39, 36, 33, 30, 27, 24,
    22, 20, 18, 16, 14, 12, 10, 9, 8, 7, 6, 5, 4, 3, 2, 2, 1}; // then zeros

const std::array<uint8_t, 128> BreatheTable = [] {
    // Mirrored like BreathTable, over 128 entries from a floor of 3.
    constexpr std::array<uint8_t, 64> up = {
        3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 27, 30, 33, 36, 39, 42, 45,
        49, 53, 57, 61, 65, 69, 73, 77, 81, 85, 89, 94, 99, 104, 109, 114, 119, 124, 129, 134, 140,
        146, 152, 158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};
    std::array<uint8_t, 128> t{};
    for (size_t i = 0; i < up.size(); ++i) t[i] = t[t.size() - 1 - i] = up[i];
    return t;
}();

// Six segments of 32: red to yellow, to green, to cyan, to blue, to
// magenta, back to red, along a curve that looks even to the eye.
const std::array<Color, 192> RainbowTable = [] {
    constexpr std::array<uint8_t, 32> rise = {
        1, 3, 5, 7, 10, 14, 18, 22, 26, 32, 38, 44, 50, 57, 65, 73, 81, 89, 99, 109, 119, 129, 140,
        152, 164, 176, 188, 200, 213, 227, 241, 255};
    constexpr std::array<uint8_t, 32> fall = {
        248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77, 69, 61, 53, 47,
        41, 35, 29, 24, 20, 16, 12, 8, 6, 4, 2, 0};
    std::array<Color, 192> t{};
    // Each segment holds one channel at 255 and either raises the next channel with rise or lowers
    // the previous one with fall. Hue 40 is segment 1, i 8: (fall[8]=146, 255, 0).
    for (size_t i = 0; i < 32; ++i) {
        const uint8_t u = rise[i], d = fall[i];
        t[i] = MakeColor(255, u, 0);
        t[32 + i] = MakeColor(d, 255, 0);
        t[64 + i] = MakeColor(0, 255, u);
        t[96 + i] = MakeColor(0, d, 255);
        t[128 + i] = MakeColor(u, 0, 255);
        t[160 + i] = MakeColor(255, 0, d);
    }
    return t;
}();
// clang-format on

namespace {
// Built once from KeyList. Slot i holds the index of button kPreviewFirstButton+i; every other
// slot keeps kNoIndex.
const std::array<uint8_t, kPreviewButtonSlots> kIndexOfSlot = [] {
    std::array<uint8_t, kPreviewButtonSlots> t;
    t.fill(kNoIndex);
    for (const KeyListEntry& e : KeyList) t[size_t(e.button - kPreviewFirstButton)] = e.index;
    return t;
}();
} // namespace

// Buttons outside the slot range and buttons missing from KeyList both give kNoIndex.
uint8_t IndexOfButton(int button) {
    const int slot = button - kPreviewFirstButton;
    return slot >= 0 && slot < kPreviewButtonSlots ? kIndexOfSlot[size_t(slot)] : kNoIndex;
}

// Multiplies each channel by v/255 in integer arithmetic, truncating: red 200 at v 128 becomes
// 25600/255 = 100.
Color Scale(Color c, uint8_t v) {
    return MakeColor(uint8_t(Red(c) * v / 255), uint8_t(Green(c) * v / 255),
                     uint8_t(Blue(c) * v / 255));
}

Color HueColor(uint8_t hue) {
    // Hues 192..255 wrap back to the start of the wheel, so hue 200 shows the colour of hue 8.
    return RainbowTable[hue >= 192 ? hue - 192 : hue];
}

} // namespace preview

using namespace preview;

namespace {
// clang-format off
// The key list entries the starlight lights, three a tick.
constexpr std::array<uint8_t, kKeyListSize> kSparkleOrder = {
    88, 24, 101, 57, 16, 69, 35, 34, 36, 51, 78, 18, 12, 66, 97, 9, 33, 41, 55, 52,
    48, 95, 77, 70, 10, 23, 39, 3, 102, 17, 65, 22, 31, 4, 85, 76, 15, 60, 54, 21,
    83, 94, 6, 61, 49, 20, 5, 14, 68, 98, 71, 27, 81, 1, 0, 87, 46, 75, 37, 73,
    32, 79, 8, 29, 72, 56, 44, 99, 13, 47, 42, 93, 91, 80, 86, 89, 43, 28, 58, 59,
    38, 53, 2, 62, 64, 90, 96, 74, 92, 40, 25, 26, 7, 30, 50, 84, 45, 67, 19, 103,
    100, 82, 11, 63, 0, 0, 0, 0, 0,
};
// The fireworks: rows of keys lit one row a tick, then pairs.
constexpr std::array<std::array<uint16_t, 6>, 20> kScriptRows = {{
    {1022, 1118, 255, 255, 255, 255},
    {1010, 1119, 255, 255, 255, 255},
    {1011, 1120, 255, 255, 255, 255},
    {1012, 1102, 1029, 1118, 255, 255},
    {1013, 1101, 1030, 1117, 255, 255},
    {1014, 1100, 1031, 1116, 255, 255},
    {1015, 1089, 1032, 1115, 1056, 1111},
    {1023, 1088, 1033, 1103, 1044, 1114},
    {1024, 1174, 1034, 1081, 1045, 1113},
    {1025, 1086, 1035, 1080, 1046, 1112},
    {1041, 1078, 1036, 1079, 1047, 255},
    {1055, 1065, 1037, 1078, 1048, 255},
    {1068, 1051, 1038, 1065, 1049, 1070},
    {1080, 1038, 1039, 1051, 1050, 1068},
    {1079, 1039, 1053, 1038, 1051, 1067},
    {1078, 1040, 1066, 1039, 1052, 1066},
    {1065, 1041, 1065, 1053, 1053, 1065},
    {1051, 1055, 1051, 1066, 1054, 255},
    {1038, 1068, 255, 255, 255, 255},
    {1039, 1080, 255, 255, 255, 255},
}};
// Phase 1 of the fireworks cycles through these pairs by row % 16.
constexpr std::array<std::array<uint16_t, 2>, 16> kScriptPairs = {{
    {1038, 1080}, {1039, 1079}, {1040, 1078}, {1041, 1065},
    {1055, 1051}, {1068, 1038}, {1080, 1039}, {1079, 1040},
    {1078, 1041}, {1065, 1055}, {1051, 1068}, {1052, 1067},
    {1053, 1066}, {1054, 1052}, {1067, 1053}, {1066, 1054},
}};
// clang-format on
} // namespace

// A button reads as unpainted unless the frame's action is Paint and the button was painted since
// painted was last reset.
std::optional<Color> PreviewFrame::ColorOf(int button) const {
    const int slot = button - kPreviewFirstButton;
    if (action != Action::Paint || slot < 0 || slot >= kPreviewButtonSlots ||
        !painted.test(size_t(slot)))
        return std::nullopt;
    return colors[size_t(slot)];
}

// Buttons outside the slot range are ignored.
void PreviewFrame::Paint(int button, Color color) {
    const int slot = button - kPreviewFirstButton;
    if (slot < 0 || slot >= kPreviewButtonSlots) return;
    painted.set(size_t(slot));
    colors[size_t(slot)] = color;
}

void TimeSeededRandom::Reseed() {
    // The seed is the current second, so reseeding twice within one second replays the same
    // sequence.
    engine_.seed(std::minstd_rand::result_type(std::time(nullptr)));
}

namespace {

// The buttons whose position or brightness moves the fireworks script from phase to phase.
constexpr int kLKey = 1066, kPKey = 1053, kLeftCtrl = 1083;

// Where a button sits in the grid; the first cell when it spans two.
std::pair<int, int> CellOf(int button) {
    // The scan runs row by row and left to right, so a button spanning two cells reports its left
    // cell. A button not in the grid gives (-1, -1).
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            if (PreviewGrid[size_t(r)][size_t(c)] == button) return {r, c};
    return {-1, -1};
}

// colorOf is called once per column, and every filled cell in that column gets the colour.
template <class ColorOfColumn> void PaintColumns(PreviewFrame& frame, ColorOfColumn colorOf) {
    for (int c = 0; c < kColumns; ++c) {
        const Color color = colorOf(c);
        for (int r = 0; r < kRows; ++r) {
            const uint16_t b = PreviewGrid[size_t(r)][size_t(c)];
            if (b != kEmpty) frame.Paint(b, color);
        }
    }
}

// The same as PaintColumns, with one colour per row.
template <class ColorOfRow> void PaintRows(PreviewFrame& frame, ColorOfRow colorOf) {
    for (int r = 0; r < kRows; ++r) {
        const Color color = colorOf(r);
        for (uint16_t b : PreviewGrid[size_t(r)])
            if (b != kEmpty) frame.Paint(b, color);
    }
}

// Brightness lost per tick by a reactive mode's lit key.
uint8_t Fade(uint8_t b, bool gentle) {
    // Brighter keys fade faster: 255 loses 30 a tick, or 20 when gentle. Values 1..16 lose 1, so
    // the tail lingers. Each step is at most b, so brightness never wraps below 0.
    if (b >= 128) return gentle ? 20 : 30;
    if (b >= 64) return gentle ? 16 : 20;
    if (b >= 32) return 10;
    if (b >= 17) return 5;
    return b >= 1 ? 1 : 0;
}

// Merges a column's bits across all four planes; bit r set means row r is lit there.
uint8_t PlanesAt(const std::array<std::array<uint8_t, kColumns>, 4>& planes, int column) {
    return uint8_t(planes[0][size_t(column)] | planes[1][size_t(column)] |
                   planes[2][size_t(column)] | planes[3][size_t(column)]);
}

// Sets one cell in every plane, so all four quarters start from the same cell.
void SetInAll(std::array<std::array<uint8_t, kColumns>, 4>& planes, int column, int row) {
    for (auto& p : planes) p[size_t(column)] = uint8_t(p[size_t(column)] | (1u << row));
}

// Each plane carries a quarter of a ring outwards: A down-left, B
// down-right, C up-right, D up-left. Together a lit cell becomes a diamond
// that widens by one cell a tick.
void Ripple(std::array<std::array<uint8_t, kColumns>, 4>& planes) {
    // The copy is read so that each plane moves one step from the last tick, not from cells
    // already moved in this pass.
    const auto old = planes;
    const auto at = [](const std::array<uint8_t, kColumns>& p, int c) -> unsigned {
        return c >= 0 && c < kColumns ? p[size_t(c)] : 0u;
    };
    for (int c = 0; c < kColumns; ++c) {
        const size_t i = size_t(c);
        // Plane A shifts bits to the next row down and pulls in its right neighbour's bits, so it
        // moves down and left. The uint8_t cast drops bits past row 7. The other three planes
        // mirror this.
        planes[0][i] = uint8_t((at(old[0], c) << 1) | at(old[0], c + 1));
        planes[1][i] = uint8_t((at(old[1], c) << 1) | at(old[1], c - 1));
        planes[2][i] = uint8_t((at(old[2], c) >> 1) | at(old[2], c - 1));
        planes[3][i] = uint8_t((at(old[3], c) >> 1) | at(old[3], c + 1));
    }
}

} // namespace

// A null random falls back to TimeSeededRandom, so random_ always holds a generator.
LightingPreview::LightingPreview(std::unique_ptr<PreviewRandom> random)
    : random_(random ? std::move(random) : std::make_unique<TimeSeededRandom>()) {}

// The double modulo keeps backward steps non-negative: p 3 stepping back 7 modulo 96 gives (-4 %
// 96 + 96) % 96 = 92.
int LightingPreview::Step(Phase phase, int step, int modulo, bool forward) {
    int& p = phases_[size_t(phase)];
    p = ((forward ? p + step : p - step) % modulo + modulo) % modulo;
    return p;
}

// Seeds the raindrop planes at column 9, row 6, and the continuous ripple at column 1, row 0.
void LightingPreview::Restart() {
    dropGlow_ = {};
    raindropPlanes_ = {};
    SetInAll(raindropPlanes_, 9, 6);
    raindropSeed_ = 0;
    continuousGlow_ = {};
    continuousPlanes_ = {};
    SetInAll(continuousPlanes_, 1, 0);
    fireworksScript_ = {};
}

const PreviewFrame& LightingPreview::Tick(const PreviewSettings& s) {
    // The reset waits until the next tick and runs before anything is drawn.
    if (restart_) {
        Restart();
        restart_ = false;
    }
    // Every tick starts from an empty painted set, so only what the current mode paints shows.
    frame_.painted.reset();
    frame_.action = PreviewFrame::Action::Paint;
    // Only a direction byte of 255 runs forward; any other value runs backward.
    const bool fwd = s.direction == 255;
    const Color effect = s.effectColor;
    switch (s.mode) {
    case kWaveMode:
        if (s.multicolor) {
            // Neighbouring columns sit 9 hues apart and the phase moves 9 a tick, so each colour
            // moves one column per tick.
            const int p = Step(kWaveMulti, 9, 192, fwd);
            PaintColumns(frame_, [&](int c) { return RainbowTable[size_t((p + 9 * c) % 192)]; });
        } else {
            const int p = Step(kWaveSingle, 7, 96, fwd);
            PaintColumns(frame_, [&](int c) {
                return Scale(effect, BreathTable[size_t((p + 7 * c) % 96)]);
            });
        }
        break;
    case kFlowMode:
        if (s.multicolor) {
            const int p = Step(kFlowMulti, 4, 192, fwd);
            PaintColumns(frame_, [&](int c) { return RainbowTable[size_t((p + 5 * c) % 192)]; });
        } else {
            // The phase always advances; the direction only flips the sign of the column offsets.
            const int p = Step(kFlowSingle, 4, 128, true);
            PaintColumns(frame_, [&](int c) {
                const int at = fwd ? p + 5 * (c + 1) : p - 5 * (c + 1);
                // The offset can be negative when running backward, so it is wrapped into 0..127
                // before indexing.
                return Scale(effect, PulseTable[size_t((at % 128 + 128) % 128)]);
            });
        }
        break;
    case kSnakeMode:
        if (s.multicolor) {
            const int p = Step(kSnakeMulti, 4, 192, fwd);
            // Snake follows KeyList order, with consecutive keys five hues apart.
            for (int n = 0; n < kKeyListSize; ++n)
                frame_.Paint(KeyList[size_t(n)].button, RainbowTable[size_t((p + 5 * n) % 192)]);
        } else {
            const int p = Step(kSnakeSingle, 4, 96, fwd);
            for (int n = 0; n < kKeyListSize; ++n)
                frame_.Paint(KeyList[size_t(n)].button,
                             Scale(effect, BreathTable[size_t((p + 5 * n) % 96)]));
        }
        break;
    case kSpectrumMode: {
        // The whole keyboard shows one colour, which advances 2 hues a tick.
        const Color color = RainbowTable[size_t(Step(kSpectrum, 2, 192, fwd))];
        PaintColumns(frame_, [&](int) { return color; });
        break;
    }
    case kBreathingMode: {
        // One shared phase makes all keys breathe together. Multicolour gives each column a fixed
        // hue 7 apart.
        const uint8_t level = BreatheTable[size_t(Step(kBreathing, 2, 128, true))];
        PaintColumns(frame_, [&](int c) {
            return Scale(s.multicolor ? RainbowTable[size_t(7 * c)] : effect, level);
        });
        break;
    }
    case kStaticMode:
        PaintColumns(frame_, [&](int c) {
            if (!s.multicolor) return effect;
            // Multicolour spaces the columns 9 hues apart, and the last column returns to hue 0.
            return RainbowTable[c < kColumns - 1 ? size_t(9 * c) : 0];
        });
        break;
    case kStarlightMode:
        DrawStarlight(s);
        break;
    case kRainbowMode:
        DrawRainbow();
        break;
    case kVerticalWaveMode: {
        const int p = Step(kVerticalWave, 3, 192, fwd);
        // Rows sit 32 hues apart, a sixth of the wheel.
        PaintRows(frame_, [&](int r) { return RainbowTable[size_t((p + 32 * r) % 192)]; });
        break;
    }
    case kRippleMode:
        DrawRipple(s);
        break;
    case kFireworksMode:
        DrawFireworks(s);
        break;
    case kRaindropsMode:
        DrawRaindrops(s);
        break;
    case kContinuousRippleMode:
        DrawContinuousRipple(s);
        break;
    case kRadialWaveMode: {
        const int p = Step(kRadialWave, 2, 192, fwd);
        for (int k = 0; k < kRingCount; ++k) {
            // Ring k is offset 21 hues per ring from the phase. Buttons without a key index are
            // skipped.
            const Color color = RainbowTable[size_t((p + 21 * (k + 1)) % 192)];
            for (uint16_t b : RingTable[size_t(k)])
                if (b != kEmpty && IndexOfButton(b) != kNoIndex) frame_.Paint(b, color);
        }
        break;
    }
    case kPerKeyMode:
        // Per-key mode paints nothing and marks the frame Keep. Modes without a case mark it
        // Clear, and ColorOf returns no colour for either.
        frame_.action = PreviewFrame::Action::Keep;
        break;
    default:
        frame_.action = PreviewFrame::Action::Clear;
        break;
    }
    return frame_;
}

// Sets a key to full brightness with the given hue, by its index; buttons without an index are
// ignored.
void LightingPreview::Light(Glow& glow, int button, uint8_t hue) {
    const uint8_t i = IndexOfButton(button);
    if (i == kNoIndex) return;
    glow.brightness[i] = 255;
    glow.hue[i] = hue;
}

void LightingPreview::LightPlanes(const Planes& planes, Glow& glow, bool multicolor) {
    // The generator is reseeded once per call, before any hue is drawn.
    random_->Reseed();
    for (int c = 0; c < kColumns; ++c) {
        const uint8_t bits = PlanesAt(planes, c);
        for (int r = 0; r < kRows; ++r) {
            const uint16_t b = PreviewGrid[size_t(r)][size_t(c)];
            const uint8_t i = IndexOfButton(b);
            // Only cells whose row bit is set in this column light up. In single-colour mode the
            // hue is left unchanged.
            if (!(bits & (1u << r)) || b == kEmpty || i == kNoIndex) continue;
            glow.brightness[i] = 255;
            if (multicolor) glow.hue[i] = uint8_t(random_->Next() % 255);
        }
    }
}

void LightingPreview::DrawGlow(const PreviewSettings& s, Glow& glow, bool gentle) {
    for (const KeyListEntry& e : KeyList) {
        uint8_t& b = glow.brightness[e.index];
        // The fade runs before painting, so a key lit this tick already shows one fade step.
        b = uint8_t(b - Fade(b, gentle));
        frame_.Paint(e.button,
                     Scale(s.multicolor ? HueColor(glow.hue[e.index]) : s.effectColor, b));
    }
}

void LightingPreview::DrawStarlight(const PreviewSettings& s) {
    // Starlight shares dropGlow_ with raindrops. Three entries of kSparkleOrder light per tick,
    // and the position wraps at kKeyListSize.
    random_->Reseed();
    for (int i = 0; i < 3; ++i) {
        starlightAt_ = (starlightAt_ + 1) % kKeyListSize;
        const KeyListEntry& e = KeyList[kSparkleOrder[size_t(starlightAt_)]];
        dropGlow_.hue[e.index] = uint8_t(random_->Next() % 255);
        dropGlow_.brightness[e.index] = 255;
    }
    DrawGlow(s, dropGlow_, true);
}

void LightingPreview::DrawRainbow() {
    // The hues are set on the first call only, 33 apart modulo 192, so neighbouring keys start on
    // different colours.
    if (!rainbowStarted_) {
        for (int n = 0; n < kKeyListSize; ++n)
            rainbowHues_[size_t(n)] = uint8_t(33 * (n + 1) % 192);
        rainbowStarted_ = true;
    }
    for (int n = 0; n < kKeyListSize; ++n) {
        uint8_t& h = rainbowHues_[size_t(n)];
        // Each hue adds 3 a tick and jumps to 0 once the sum reaches 192, so 189 becomes 0.
        h = h + 3 >= 192 ? 0 : uint8_t(h + 3);
        frame_.Paint(KeyList[size_t(n)].button, RainbowTable[h]);
    }
}

void LightingPreview::DrawRipple(const PreviewSettings& s) {
    // The wave bounces between the top row and the row below the grid.
    if (!rippleStarted_) {
        SetInAll(ripplePlanes_, 9, 6);
        rippleStarted_ = true;
    }
    // When only row 0 is still lit in column 9, a new wave starts at row 0; when only row 6 is
    // lit, one starts at row 6.
    const uint8_t edge = PlanesAt(ripplePlanes_, 9);
    if (edge == 1) SetInAll(ripplePlanes_, 9, 0);
    if (edge == 64) SetInAll(ripplePlanes_, 9, 6);
    // Cells are lit where the planes are now, then the planes move, then the glow fades and
    // paints.
    LightPlanes(ripplePlanes_, rippleGlow_, s.multicolor);
    Ripple(ripplePlanes_);
    DrawGlow(s, rippleGlow_, true);
}

void LightingPreview::DrawFireworks(const PreviewSettings& s) {
    // The script keeps its phase, row and hue. Each reset carries the hue over, so colours
    // continue from round to round.
    Script& sc = fireworksScript_;
    const auto light = [&](int button, int hueStep) {
        if (button == kEmpty) return;
        if (s.multicolor) sc.hue = uint8_t(sc.hue + hueStep);
        Light(fireworksGlow_, button, s.multicolor ? sc.hue : 0);
    };
    const auto brightnessOf = [&](int button) {
        return fireworksGlow_.brightness[IndexOfButton(button)];
    };
    switch (sc.phase) {
    case 0:
        // Phase 0 lights one row of kScriptRows a tick, adding 11 to the hue for each key in
        // multicolour. After the last row it moves to phase 1.
        for (uint16_t b : kScriptRows[size_t(sc.row)]) light(b, 11);
        if (++sc.row >= int(kScriptRows.size())) sc = {1, 0, sc.hue};
        break;
    case 1:
        // Phase 1 lights 31 pairs in turn, cycling through the 16, then waits until kLKey has
        // faded to 0.
        if (sc.row < 31) {
            for (uint16_t b : kScriptPairs[size_t(sc.row % 16)]) light(b, 1);
            ++sc.row;
        } else if (brightnessOf(kLKey) == 0) {
            sc = {2, 0, sc.hue};
        }
        break;
    case 2: {
        // Phase 2 seeds a ripple at kPKey's cell. Phase 3 spreads it until kLeftCtrl lights, and
        // phase 4 waits for that key to fade out before starting over at phase 0.
        const auto [r, c] = CellOf(kPKey);
        SetInAll(fireworksPlanes_, c, r);
        sc.phase = 3;
        break;
    }
    case 3:
        LightPlanes(fireworksPlanes_, fireworksGlow_, s.multicolor);
        Ripple(fireworksPlanes_);
        if (brightnessOf(kLeftCtrl) != 0) sc.phase = 4;
        break;
    default:
        if (brightnessOf(kLeftCtrl) == 0) sc = {0, 0, sc.hue};
        break;
    }
    // Fireworks use the faster fade.
    DrawGlow(s, fireworksGlow_, false);
}

void LightingPreview::DrawRaindrops(const PreviewSettings& s) {
    // Three drops a tick, each falling down its column.
    int t = raindropSeed_ + 7;
    // t stays a column index. The seed advances by 7, then each of the three drops by 3 more: seed
    // 0 gives drops at 10, 13 and 16, and the seed becomes 16.
    if (t >= kColumns) t -= kColumns;
    for (int i = 0; i < 3; ++i) {
        t += 3;
        if (t >= kColumns) t -= kColumns;
        // Each drop starts at row 0 in all four planes.
        SetInAll(raindropPlanes_, t, 0);
    }
    raindropSeed_ = t;
    // Drops are lit where they are before they move.
    LightPlanes(raindropPlanes_, dropGlow_, s.multicolor);
    for (int c = 0; c < kColumns; ++c) {
        const size_t i = size_t(c);
        // There is no sideways spread. Planes A and B move each bit one row down. C and D move
        // bits up, so their copies of a drop seeded at row 0 are gone after this shift.
        raindropPlanes_[0][i] = uint8_t(raindropPlanes_[0][i] << 1);
        raindropPlanes_[1][i] = uint8_t(raindropPlanes_[1][i] << 1);
        raindropPlanes_[2][i] >>= 1;
        raindropPlanes_[3][i] >>= 1;
    }
    DrawGlow(s, dropGlow_, true);
}

void LightingPreview::DrawContinuousRipple(const PreviewSettings& s) {
    // Column 1 restarts at row 0 when only row 0 is lit there. The last column restarts at row 6
    // when only row 6 is lit, so new waves keep coming.
    if (PlanesAt(continuousPlanes_, 1) == 1) SetInAll(continuousPlanes_, 1, 0);
    if (PlanesAt(continuousPlanes_, kColumns - 1) == 64)
        SetInAll(continuousPlanes_, kColumns - 1, 6);
    LightPlanes(continuousPlanes_, continuousGlow_, s.multicolor);
    Ripple(continuousPlanes_);
    DrawGlow(s, continuousGlow_, true);
}

} // namespace t740
