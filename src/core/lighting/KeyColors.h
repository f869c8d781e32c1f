// Per-key colours: the tool's copy of each profile's current colour set and
// the writes that carry it to the keyboard's colour pages.
#pragma once

#include "core/lighting/ColorSetFile.h"
#include "core/lighting/Lighting.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace t740 {

inline constexpr int kKeyPositions = 140;

struct KeyColorTable {
    std::array<std::array<Color, kKeyPositions>, 3> colors{};
    std::array<std::array<bool, kKeyPositions>, 3> followsBase{};
};

// The colour set of one profile as the lighting view edits it.
struct ColorSetState {
    int set = 0;
    ColorSetSettings settings;
    std::array<std::string, kColorSetCount> names;
};

// The light positions of the keys the colour sets cover: the 104 key
// buttons, G1-G5 and Fn, in that order.
const std::vector<int>& LightPositions();

// Reads the set the file names as present, its settings and the entries of
// the given light positions into state and the profile's row of the table.
void ReadColorSet(const ColorSetFile& file, int profile, std::span<const int> positions,
                  ColorSetState& state, KeyColorTable& table);
// ReadColorSet, then an empty begin/end pair. Nothing reaches the keyboard's
// colour page. Returns that pair's result.
[[nodiscard]] DeviceResult LoadColorSet(DeviceLink& link, const ColorSetFile& file, int profile,
                                        std::span<const int> positions, ColorSetState& state,
                                        KeyColorTable& table);
void LoadColorSetNames(const ColorSetFile& file, ColorSetState& state);

// What a click on a key paints with the set's tool: the brush colour, or the
// base colour, which the key then follows. Nothing for a tool not known.
std::optional<KeyColorEntry> ToolEntry(const ColorSetSettings& settings);

// One key painted: the keyboard's page of `set` gets the 3 bytes; once it
// took them, the table and the file get the colour and its base flag.
[[nodiscard]] DeviceResult PaintKeyColor(DeviceLink& link, ColorSetFile& file, int profile, int set,
                                         int position, const KeyColorEntry& entry,
                                         KeyColorTable& table);
// The keyboard's side of it: its page of `set` gets the 3 bytes, in one
// begin/end pair.
[[nodiscard]] DeviceResult WriteKeyColor(DeviceLink& link, int set, int position, Color color);

// A click on a key in the lighting view: paints with the brush or the base
// colour by the set's tool. Nothing happens unless the keyboard offers the
// per-key mode, the tool is known and the key has a light position; the
// entry painted is returned for the key's colour frame. A write the keyboard
// did not take paints nothing; `result` gets its code.
std::optional<KeyColorEntry> PaintKey(DeviceLink& link, const LightingState& lighting,
                                      const ColorSetState& state, ColorSetFile& file,
                                      KeyColorTable& table, int position,
                                      DeviceResult* result = nullptr);

// The set's base colour changed: its settings, and every key of the table
// that follows the base, take it. Returns the positions repainted, in the
// order given.
std::vector<int> FollowBaseColor(int profile, ColorSetState& state, KeyColorTable& table,
                                 std::span<const int> positions, Color color);
// The same change in the file, in memory: the set's settings and the
// entries of the keys repainted.
void StoreBaseColor(ColorSetFile& file, const ColorSetState& state, std::span<const int> repainted);
// A new base colour: FollowBaseColor and StoreBaseColor, the file saved and
// the set's page uploaded. Returns the positions repainted; empty (and nothing written) when
// the colour is unchanged. `result` gets the upload's code.
std::vector<int> ChangeBaseColor(DeviceLink& link, int profile, ColorSetState& state,
                                 ColorSetFile& file, KeyColorTable& table,
                                 std::span<const int> positions, Color color,
                                 DeviceResult* result = nullptr);

// The whole page of `set`: 8 writes of 54 bytes (18 positions each). The
// last one covers positions 126-143; the four past the table go as zeros.
// Every chunk is sent; returns the first failure, or kResultOk.
[[nodiscard]] DeviceResult UploadColorSet(DeviceLink& link, int set,
                                          const std::array<Color, kKeyPositions>& colors);

// The page of `set` as the keyboard holds it, in the same 8 runs of 18
// positions the upload writes.
[[nodiscard]] DeviceResult ReadColorPage(DeviceLink& link, int set,
                                         std::array<Color, kKeyPositions>& page);
// Makes the keyboard's page of `set` hold `colors` at `positions`: reads it
// back and uploads the set when any of them differs (the other positions
// keep the page's colours). `held` then gets what the page holds: the set's
// colours once it took them, the page read again after a read or an upload
// the keyboard did not take, nothing when it cannot be read. Returns the
// first failure, or kResultOk.
[[nodiscard]] DeviceResult SyncColorSet(DeviceLink& link, int set,
                                        const std::array<Color, kKeyPositions>& colors,
                                        std::span<const int> positions,
                                        std::optional<std::array<Color, kKeyPositions>>& held);

// After a connection: a key follows the base colour when its colour equals
// the base colour the keyboard holds for that profile.
void RecomputeFollowsBase(const LightingState& state, std::span<const int> positions,
                          KeyColorTable& table);

} // namespace t740
