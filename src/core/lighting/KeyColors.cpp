#include "core/lighting/KeyColors.h"

#include "core/device/Commands.h"
#include "core/device/Result.h"
#include "core/device/Transaction.h"
#include "core/model/KeyButtons.h"

#include <vector>

namespace t740 {

namespace {
bool ValidPosition(int p) {
    return p >= 0 && p < kKeyPositions;
}
} // namespace

const std::vector<int>& LightPositions() {
    static const std::vector<int> positions = [] {
        std::vector<int> out;
        for (const KeyButton& b : KeyButtonTable)
            if (b.position != kNoPosition) out.push_back(b.position);
        for (const GButton& g : GButtonTable)
            if (g.position != kNoPosition) out.push_back(g.position);
        out.push_back(kFnPosition);
        return out;
    }();
    return positions;
}

void LoadColorSetNames(const ColorSetFile& file, ColorSetState& state) {
    for (int n = 0; n < kColorSetCount; ++n) state.names[size_t(n)] = file.SetName(n);
}

DeviceResult LoadColorSet(DeviceLink& link, const ColorSetFile& file, int profile,
                          std::span<const int> positions, ColorSetState& state,
                          KeyColorTable& table) {
    const size_t p = size_t(profile);
    state.set = file.PresentSet();
    state.settings = file.Settings(state.set);
    for (int position : positions) {
        if (!ValidPosition(position)) continue;
        const KeyColorEntry e = file.KeyEntry(state.set, position);
        table.colors[p][size_t(position)] = e.color;
        table.followsBase[p][size_t(position)] = e.followsBase;
    }
    Transaction transaction(link);
    return DeviceResult(transaction.End());
}

DeviceResult PaintKeyColor(DeviceLink& link, ColorSetFile& file, int profile, int set, int position,
                           const KeyColorEntry& entry, KeyColorTable& table) {
    if (!ValidPosition(position)) return kResultOk;
    const uint8_t rgb[3] = {Red(entry.color), Green(entry.color), Blue(entry.color)};
    Transaction transaction(link);
    if (transaction.Held()) transaction.Note(WriteKeyColors(link, rgb, position, set));
    if (transaction.End() != kResultOk) return DeviceResult(transaction.Result());
    table.colors[size_t(profile)][size_t(position)] = entry.color;
    table.followsBase[size_t(profile)][size_t(position)] = entry.followsBase;
    file.SaveKeyColor(set, position, entry);
    return kResultOk;
}

std::optional<KeyColorEntry> PaintKey(DeviceLink& link, const LightingState& lighting,
                                      const ColorSetState& state, ColorSetFile& file,
                                      KeyColorTable& table, int position, DeviceResult* result) {
    if (result) *result = kResultOk;
    if (!lighting.modeTable.Contains(kPerKeyMode) || !ValidPosition(position)) return std::nullopt;
    KeyColorEntry entry;
    if (state.settings.tool == 1)
        entry = KeyColorEntry{state.settings.baseColor, true};
    else if (state.settings.tool == 0)
        entry = KeyColorEntry{state.settings.brushColor, false};
    else
        return std::nullopt;
    const DeviceResult r =
        PaintKeyColor(link, file, lighting.currentProfile, state.set, position, entry, table);
    if (result) *result = r;
    if (r != kResultOk) return std::nullopt;
    return entry;
}

std::vector<int> ChangeBaseColor(DeviceLink& link, int profile, ColorSetState& state,
                                 ColorSetFile& file, KeyColorTable& table,
                                 std::span<const int> positions, Color color,
                                 DeviceResult* result) {
    if (result) *result = kResultOk;
    std::vector<int> repainted;
    if (color == state.settings.baseColor) return repainted;
    state.settings.baseColor = color;
    file.SaveColorSetSettings(state.set, state.settings);
    const size_t p = size_t(profile);
    for (int position : positions) {
        if (!ValidPosition(position) || !table.followsBase[p][size_t(position)]) continue;
        table.colors[p][size_t(position)] = color;
        file.StoreKeyColor(state.set, position, KeyColorEntry{color, true});
        repainted.push_back(position);
    }
    if (!repainted.empty()) file.Save();
    const DeviceResult r = UploadColorSet(link, state.set, table.colors[p]);
    if (result) *result = r;
    return repainted;
}

DeviceResult UploadColorSet(DeviceLink& link, int set,
                            const std::array<Color, kKeyPositions>& colors) {
    Transaction transaction(link);
    if (!transaction.Held()) return DeviceResult(transaction.Result());
    for (int k = 0; k < 8; ++k) {
        std::array<uint8_t, 54> chunk{};
        for (int i = 0; i < 18; ++i) {
            const int position = 18 * k + i;
            if (position >= kKeyPositions) break;
            const Color c = colors[size_t(position)];
            chunk[size_t(3 * i)] = Red(c);
            chunk[size_t(3 * i + 1)] = Green(c);
            chunk[size_t(3 * i + 2)] = Blue(c);
        }
        transaction.Note(WriteKeyColors(link, chunk, 18 * k, set));
    }
    return DeviceResult(transaction.End());
}

void RecomputeFollowsBase(const LightingState& state, std::span<const int> positions,
                          KeyColorTable& table) {
    for (size_t q = 0; q < 3; ++q) {
        const Color base = state.BaseColorOf(int(q));
        for (int position : positions)
            if (ValidPosition(position))
                table.followsBase[q][size_t(position)] = table.colors[q][size_t(position)] == base;
    }
}

} // namespace t740
