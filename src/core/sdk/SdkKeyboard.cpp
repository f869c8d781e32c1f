/*
 * Describes the keyboard to SDK clients as one controller: a single matrix zone laid out from the
 * window's keyboard picture, one LED per lit key with a client-style name, and one mode per entry
 * of the lighting state's mode table. Leds() builds the LED list once, and every index-based
 * function works from it, so LED order, positions and the zone map agree. ModeOf turns firmware
 * settings into a client mode; ModeWrite turns a client's mode back into block fields for one
 * write.
 */
#include "core/sdk/SdkKeyboard.h"

#include "core/lighting/KeyColors.h"
#include "core/lighting/LightingControls.h"
#include "core/lighting/Preview.h"
#include "core/model/KeyButtons.h"

#include <algorithm>
#include <cstdio>

namespace t740::sdk {
namespace {

// Key names as the SDK's clients name keys: their keyboard views label a
// key from its LED's name.
struct KeyName {
    KeyCode key;
    const char* name;
};
// clang-format off
constexpr KeyName kKeyNames[] = {
    {0x001, "Escape"}, {0x00C, "-"}, {0x00D, "="}, {0x00E, "Backspace"}, {0x00F, "Tab"},
    {0x01A, "["}, {0x01B, "]"}, {0x01C, "Enter"}, {0x01D, "Left Control"}, {0x027, ";"},
    {0x028, "'"}, {0x029, "`"}, {0x02A, "Left Shift"}, {0x02B, "\\ (ANSI)"}, {0x033, ","},
    {0x034, "."}, {0x035, "/"}, {0x036, "Right Shift"}, {0x037, "Number Pad *"},
    {0x038, "Left Alt"}, {0x039, "Space"}, {0x03A, "Caps Lock"}, {0x045, "Pause/Break"},
    {0x046, "Scroll Lock"}, {0x047, "Number Pad 7"}, {0x048, "Number Pad 8"},
    {0x049, "Number Pad 9"}, {0x04A, "Number Pad -"}, {0x04B, "Number Pad 4"},
    {0x04C, "Number Pad 5"}, {0x04D, "Number Pad 6"}, {0x04E, "Number Pad +"},
    {0x04F, "Number Pad 1"}, {0x050, "Number Pad 2"}, {0x051, "Number Pad 3"},
    {0x052, "Number Pad 0"}, {0x053, "Number Pad ."}, {0x057, "F11"}, {0x058, "F12"},
    {0x11C, "Number Pad Enter"}, {0x11D, "Right Control"}, {0x135, "Number Pad /"},
    {0x137, "Print Screen"}, {0x138, "Right Alt"}, {0x145, "Num Lock"}, {0x147, "Home"},
    {0x148, "Up Arrow"}, {0x149, "Page Up"}, {0x14B, "Left Arrow"}, {0x14D, "Right Arrow"},
    {0x14F, "End"}, {0x150, "Down Arrow"}, {0x151, "Page Down"}, {0x152, "Insert"},
    {0x153, "Delete"}, {0x15B, "Left Windows"}, {0x15C, "Right Windows"}, {0x15D, "Menu"},
};
// clang-format on

std::string NameOfKey(KeyCode key) {
    // The letters, digits and F1-F10 by their scan-code rows.
    static constexpr char kLetterRows[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
    // The digit row: (key - 1) % 10 gives 1 for 0x002 up to 0 for 0x00B.
    if (key >= 0x002 && key <= 0x00B) return "Key: " + std::to_string((key - 1) % 10);
    // 0x03B gives F1 and 0x044 gives F10.
    if (key >= 0x03B && key <= 0x044) return "Key: F" + std::to_string(key - 0x03A);
    // The zeros mark codes between the letter rows, which fall through to the table: 0x01C is
    // offset 12, a zero, and the table names it Enter.
    if (key >= 0x010 && key <= 0x032 && kLetterRows[key - 0x010] != '\0')
        return std::string("Key: ") + kLetterRows[key - 0x010];
    for (const KeyName& k : kKeyNames)
        if (k.key == key) return std::string("Key: ") + k.name;
    // A code with no name shows its hex value, e.g. "Key: 0x056".
    char code[24];
    std::snprintf(code, sizeof code, "Key: 0x%03X", unsigned(key));
    return code;
}

// One lit key: the position the button tables give it, its client label, and the row and column of
// its first cell in the picture.
struct LedInfo {
    int position;
    std::string name;
    int row, column;
};

// The keys with a light, as the window's keyboard picture lays them out.
// A key that spans two cells of the picture takes the first.
const std::vector<LedInfo>& Leds() {
    // Built on first call and kept; its row-major order over the picture defines every LED index.
    static const std::vector<LedInfo> leds = [] {
        std::vector<LedInfo> out;
        for (int r = 0; r < preview::kRows; ++r) {
            for (int c = 0; c < preview::kColumns; ++c) {
                const uint16_t button = preview::PreviewGrid[size_t(r)][size_t(c)];
                if (button == preview::kEmpty) continue;
                // A button met again in a later cell is skipped, so a wide key keeps the cell
                // found first in row-major order.
                if (std::any_of(out.begin(), out.end(), [&](const LedInfo& l) {
                        return preview::PreviewGrid[size_t(l.row)][size_t(l.column)] == button;
                    }))
                    continue;
                int position = kNoPosition;
                std::string name;
                if (button == kFnButton) {
                    position = kFnPosition;
                    name = "Key: Right Fn";
                }
                // Both tables are searched after the Fn case and later matches overwrite earlier
                // ones, so a KeyButtonTable entry wins over a G-key entry for the same button.
                for (size_t g = 0; g < GButtonTable.size(); ++g)
                    if (GButtonTable[g].button == button) {
                        position = GButtonTable[g].position;
                        name = "Key: G" + std::to_string(g + 1);
                    }
                for (const KeyButton& k : KeyButtonTable)
                    if (k.button == button) {
                        position = k.position;
                        name = NameOfKey(k.key);
                    }
                // A button found in no table keeps kNoPosition and gets no LED.
                if (position != kNoPosition) out.push_back({position, std::move(name), r, c});
            }
        }
        return out;
    }();
    return leds;
}

constexpr Color kChoiceColors[4] = {MakeColor(255, 0, 0), MakeColor(255, 255, 0),
                                    MakeColor(0, 255, 0), MakeColor(0, 0, 255)};

// Picks the choice colour at the smallest squared RGB distance, ties going to the lower index: for
// (200,200,0) yellow is at 6050 against 43025 for red and green, so 1.
int NearestChoice(Color c) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 4; ++i) {
        const long dr = long(Red(c)) - Red(kChoiceColors[i]);
        const long dg = long(Green(c)) - Green(kChoiceColors[i]);
        const long db = long(Blue(c)) - Blue(kChoiceColors[i]);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) bestDistance = d, best = i;
    }
    return best;
}

// The English names of the firmware effects.
const char* EffectName(LightingMode mode) {
    static constexpr const char* kNames[] = {
        "Wave",     "Flow",      "Snake",     "Spectrum Cycle",    "Breathing",     "Static",
        "Reactive", "Cross",     "Laser",     "Starlight",         "Rainbow",       "Vertical Wave",
        "Ripple",   "Fireworks", "Raindrops", "Continuous Ripple", "Preset Colors", "Radial Wave"};
    // The per-key mode is named kDirectModeName; other modes outside 1-18 get nullptr, which
    // ModeOf turns into "Mode N".
    if (mode == kPerKeyMode) return kDirectModeName;
    return mode >= 1 && mode <= 18 ? kNames[mode - 1] : nullptr;
}

// The two ways of an effect's direction as clients name them: the first
// (left, up, out; the direction byte 255) and the one after it (0).
struct DirectionPair {
    uint32_t first;
    uint32_t flag;
};
DirectionPair DirectionsOf(DirectionWords words) {
    switch (words) {
    case DirectionWords::kLeftRight:
        return {kLeft, kHasDirectionLR};
    case DirectionWords::kUpDown:
        return {kUp, kHasDirectionUD};
    case DirectionWords::kOutIn:
        return {kHorizontal, kHasDirectionHV};
    }
    // Reached only for a value outside the three enumerators; it falls back to left/right.
    return {kLeft, kHasDirectionLR};
}
uint32_t DirectionBase(DirectionWords words) {
    return DirectionsOf(words).first;
}
uint32_t DirectionFlag(DirectionWords words) {
    return DirectionsOf(words).flag;
}

bool HasColor(const ModeControls& c) {
    return c.Shows(kFirstColorGroup) || c.Shows(kSecondColorGroup);
}

Mode ModeOf(const LightingState& state, LightingMode m) {
    const ModeControls c = ControlsOfMode(m);
    Mode mode;
    mode.value = m;
    if (const char* name = EffectName(m))
        mode.name = name;
    else
        mode.name = "Mode " + std::to_string(m);
    // The keyboard keeps every write across power cycles.
    mode.flags = kAutomaticSave | kHasBrightness;
    mode.brightnessMax = 5;
    if (c.Shows(kSpeedGroup)) {
        mode.flags |= kHasSpeed;
        mode.speedMax = kSpeedSteps;
    }
    if (c.Shows(kDirectionGroup)) mode.flags |= DirectionFlag(c.directionWords);
    if (HasColor(c)) mode.flags |= kHasModeSpecificColor | kHasRandomColor;
    if (c.Shows(kColorChoiceGroup)) mode.flags |= kHasModeSpecificColor;
    if (m == kPerKeyMode) mode.flags |= kHasPerLedColor;
    if (mode.flags & kHasModeSpecificColor) mode.colorsMin = mode.colorsMax = 1;

    const bool current = state.mode == m;
    // Only the running mode shows the state's settings; every other mode shows brightness 5, speed
    // 3, the first direction, the first colour choice and white.
    mode.brightness = uint32_t(std::clamp(current ? state.brightness : 5, 0, 5));
    if (mode.flags & kHasSpeed) mode.speed = uint32_t(current ? ShownSpeed(state.speed) : 3);
    if (c.Shows(kDirectionGroup))
        mode.direction =
            DirectionBase(c.directionWords) + (current && state.direction == 0 ? 1 : 0);
    if (m == kPerKeyMode) {
        mode.colorMode = kColorPerLed;
    } else if (c.Shows(kColorChoiceGroup)) {
        mode.colorMode = kColorModeSpecific;
        // The stored choice is clamped to 0-3 so it always indexes kChoiceColors.
        mode.colors = {kChoiceColors[std::clamp(current ? state.colorChoice : 0, 0, 3)]};
    } else if (HasColor(c)) {
        mode.colorMode = current && state.multicolor ? kColorRandom : kColorModeSpecific;
        mode.colors = {current ? state.effectColor : MakeColor(255, 255, 255)};
    }
    return mode;
}

} // namespace

const std::vector<int>& LedPositions() {
    static const std::vector<int> positions = [] {
        std::vector<int> out;
        for (const LedInfo& l : Leds()) out.push_back(l.position);
        return out;
    }();
    return positions;
}

int LedCount() {
    return int(Leds().size());
}

int LedOfPosition(int position) {
    const auto& p = LedPositions();
    const auto it = std::find(p.begin(), p.end(), position);
    // Linear search in LED order; -1 when no LED has the position.
    return it == p.end() ? -1 : int(it - p.begin());
}

std::vector<Mode> KeyboardModes(const LightingState& state) {
    std::vector<Mode> modes;
    for (LightingMode m : state.modeTable.Modes()) modes.push_back(ModeOf(state, m));
    return modes;
}

Controller KeyboardController(const KeyboardIdentity& id, const LightingState& state,
                              std::span<const Color> ledColors) {
    Controller c;
    c.name = id.name;
    c.vendor = id.vendor;
    c.description = id.description;
    char version[16];
    // High and low byte in hex: 0x0105 gives "1.05" and 0x1A0C gives "1a.0c".
    std::snprintf(version, sizeof version, "%x.%02x", unsigned(id.firmwareVersion >> 8),
                  unsigned(id.firmwareVersion & 0xFF));
    c.version = version;
    c.serial = id.serial;
    c.location = id.location;
    c.modes = KeyboardModes(state);
    // A negative index for the current mode is reported as mode 0.
    c.activeMode = std::max(0, state.modeTable.IndexOfMode(state.mode));

    Zone zone;
    zone.name = "Keyboard";
    zone.ledCount = uint32_t(LedCount());
    zone.height = preview::kRows;
    zone.width = preview::kColumns;
    zone.map.assign(size_t(zone.height) * zone.width, kNoLed);
    const auto& leds = Leds();
    for (size_t i = 0; i < leds.size(); ++i) {
        // Each picture cell holding a key gets that key's LED index; the rest stay kNoLed.
        zone.map[size_t(leds[i].row) * zone.width + size_t(leds[i].column)] = uint32_t(i);
        c.leds.push_back({leds[i].name, uint32_t(leds[i].position)});
    }
    c.zones.push_back(std::move(zone));
    c.colors.assign(leds.size(), 0);
    // Colours beyond the LED count are dropped and missing ones stay 0.
    std::copy_n(ledColors.begin(), std::min(ledColors.size(), leds.size()), c.colors.begin());
    return c;
}

LightingMode ModeOfIndex(const LightingState& state, int32_t index) {
    return state.modeTable.ModeOfIndex(index);
}

int32_t DirectModeIndex(const LightingState& state) {
    return state.modeTable.IndexOfMode(kPerKeyMode);
}

std::optional<std::vector<BlockField>> ModeWrite(const LightingState& state, int32_t index,
                                                 const Mode& mode) {
    const LightingMode m = ModeOfIndex(state, index);
    // 0 means no mode at this index, so nothing is written.
    if (m == 0) return std::nullopt;
    const ModeControls c = ControlsOfMode(m);
    std::vector<BlockField> fields{{block::kMode, {uint8_t(m)}}};
    // Client values above the firmware's range are clamped rather than refused.
    fields.push_back(BrightnessField(int(std::min<uint32_t>(mode.brightness, 5))));
    if (c.Shows(kSpeedGroup))
        fields.push_back(SpeedField(int(std::min<uint32_t>(mode.speed, kSpeedSteps))));
    if (c.Shows(kDirectionGroup))
        fields.push_back(DirectionField(mode.direction == DirectionBase(c.directionWords)));
    if (c.Shows(kColorChoiceGroup) && !mode.colors.empty())
        fields.push_back(ColorChoiceField(NearestChoice(mode.colors.front())));
    if (HasColor(c)) {
        // Random colour sets multicolor alone; otherwise the first colour is written, and an empty
        // list writes no colour.
        if (mode.colorMode == kColorRandom) {
            fields.push_back(MulticolorField(true));
        } else if (!mode.colors.empty()) {
            for (BlockField& f : EffectColorFields(mode.colors.front())) fields.push_back(f);
        }
    }
    // One write, lowest offset first.
    std::sort(fields.begin(), fields.end(),
              [](const BlockField& a, const BlockField& b) { return a.offset < b.offset; });
    return fields;
}

std::vector<std::string> ProfileNames() {
    return {"Profile 1", "Profile 2", "Profile 3"};
}

int ProfileOfName(const std::string& name) {
    const auto names = ProfileNames();
    const auto it = std::find(names.begin(), names.end(), name);
    // Exact, case-sensitive match against "Profile 1" to "Profile 3", giving 0-2, else -1.
    return it == names.end() ? -1 : int(it - names.begin());
}

} // namespace t740::sdk
