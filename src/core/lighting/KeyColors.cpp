/*
 * Keeps each profile's per-key colours in a KeyColorTable and moves them between the colour set
 * file and the keyboard's colour pages. Reads fill the table from the file. A paint writes the
 * keyboard first and then the table and the file, so a write the keyboard rejects changes nothing
 * locally. Base colour changes update the table and the file in memory, save once and upload the
 * whole page. Upload, read and sync go in runs of 18 positions, and each device step is wrapped in
 * a Transaction whose End gives the result.
 */
#include "core/lighting/KeyColors.h"

#include "core/device/Commands.h"
#include "core/device/Result.h"
#include "core/device/Transaction.h"
#include "core/model/KeyButtons.h"

#include <vector>

namespace t740 {

namespace {
// Every table index goes through this check, so positions outside 0..139 are skipped, not written.
bool ValidPosition(int p) {
    return p >= 0 && p < kKeyPositions;
}
} // namespace

const std::vector<int>& LightPositions() {
    // Built once, on first use, from the key and G-button tables; entries without a light position
    // are left out and Fn is added last.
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

// Only the given positions of this profile's row are overwritten; other rows and positions keep
// their values.
void ReadColorSet(const ColorSetFile& file, int profile, std::span<const int> positions,
                  ColorSetState& state, KeyColorTable& table) {
    const size_t p = size_t(profile);
    state.set = file.PresentSet();
    state.settings = file.Settings(state.set);
    for (int position : positions) {
        if (!ValidPosition(position)) continue;
        const KeyColorEntry e = file.KeyEntry(state.set, position);
        table.colors[p][size_t(position)] = e.color;
        table.followsBase[p][size_t(position)] = e.followsBase;
    }
}

DeviceResult LoadColorSet(DeviceLink& link, const ColorSetFile& file, int profile,
                          std::span<const int> positions, ColorSetState& state,
                          KeyColorTable& table) {
    ReadColorSet(file, profile, positions, state, table);
    // A begin/end pair with nothing between them; the colours stay local.
    Transaction transaction(link);
    return DeviceResult(transaction.End());
}

std::optional<KeyColorEntry> ToolEntry(const ColorSetSettings& settings) {
    // Tool 1 paints the base colour and marks the key as following it; tool 0 paints the brush
    // colour and detaches the key from the base.
    if (settings.tool == 1) return KeyColorEntry{settings.baseColor, true};
    if (settings.tool == 0) return KeyColorEntry{settings.brushColor, false};
    return std::nullopt;
}

DeviceResult WriteKeyColor(DeviceLink& link, int set, int position, Color color) {
    const uint8_t rgb[3] = {Red(color), Green(color), Blue(color)};
    Transaction transaction(link);
    // No write is sent when the transfer lock was not obtained; End then reports that.
    if (transaction.Held()) transaction.Note(WriteKeyColors(link, rgb, position, set));
    return DeviceResult(transaction.End());
}

DeviceResult PaintKeyColor(DeviceLink& link, ColorSetFile& file, int profile, int set, int position,
                           const KeyColorEntry& entry, KeyColorTable& table) {
    // A position without a light is not an error: nothing is written and the call reports success.
    if (!ValidPosition(position)) return kResultOk;
    if (const DeviceResult r = WriteKeyColor(link, set, position, entry.color); r != kResultOk)
        return r;
    // The table and file change only after the keyboard accepted the bytes, so all three stay in
    // agreement.
    table.colors[size_t(profile)][size_t(position)] = entry.color;
    table.followsBase[size_t(profile)][size_t(position)] = entry.followsBase;
    file.SaveKeyColor(set, position, entry);
    return kResultOk;
}

std::optional<KeyColorEntry> PaintKey(DeviceLink& link, const LightingState& lighting,
                                      const ColorSetState& state, ColorSetFile& file,
                                      KeyColorTable& table, int position, DeviceResult* result) {
    // Set before any early return, so a call that paints nothing still reports kResultOk.
    if (result) *result = kResultOk;
    if (!lighting.modeTable.Contains(kPerKeyMode) || !ValidPosition(position)) return std::nullopt;
    const std::optional<KeyColorEntry> entry = ToolEntry(state.settings);
    if (!entry) return std::nullopt;
    const DeviceResult r =
        PaintKeyColor(link, file, lighting.currentProfile, state.set, position, *entry, table);
    if (result) *result = r;
    if (r != kResultOk) return std::nullopt;
    return entry;
}

std::vector<int> FollowBaseColor(int profile, ColorSetState& state, KeyColorTable& table,
                                 std::span<const int> positions, Color color) {
    // The settings take the new base even when no key follows it.
    state.settings.baseColor = color;
    const size_t p = size_t(profile);
    std::vector<int> repainted;
    for (int position : positions) {
        // Only keys still following the base change; keys painted with the brush keep their
        // colour.
        if (!ValidPosition(position) || !table.followsBase[p][size_t(position)]) continue;
        table.colors[p][size_t(position)] = color;
        repainted.push_back(position);
    }
    return repainted;
}

void StoreBaseColor(ColorSetFile& file, const ColorSetState& state,
                    std::span<const int> repainted) {
    file.StoreColorSetSettings(state.set, state.settings);
    for (int position : repainted)
        file.StoreKeyColor(state.set, position, KeyColorEntry{state.settings.baseColor, true});
}

std::vector<int> ChangeBaseColor(DeviceLink& link, int profile, ColorSetState& state,
                                 ColorSetFile& file, KeyColorTable& table,
                                 std::span<const int> positions, Color color,
                                 DeviceResult* result) {
    if (result) *result = kResultOk;
    // An equal colour returns before touching the table, the file or the keyboard.
    if (color == state.settings.baseColor) return {};
    std::vector<int> repainted = FollowBaseColor(profile, state, table, positions, color);
    StoreBaseColor(file, state, repainted);
    file.Save();
    // The whole row of the profile is uploaded, not only the repainted keys.
    const DeviceResult r = UploadColorSet(link, state.set, table.colors[size_t(profile)]);
    if (result) *result = r;
    return repainted;
}

DeviceResult UploadColorSet(DeviceLink& link, int set,
                            const std::array<Color, kKeyPositions>& colors) {
    Transaction transaction(link);
    if (!transaction.Held()) return DeviceResult(transaction.Result());
    // 8 chunks of 18 positions cover 144 slots; in the last chunk positions 140-143 hit the break
    // and stay zero.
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
        // The chunk's first position, 18 * k, is its address in the page.
        transaction.Note(WriteKeyColors(link, chunk, 18 * k, set));
    }
    return DeviceResult(transaction.End());
}

DeviceResult ReadColorPage(DeviceLink& link, int set, std::array<Color, kKeyPositions>& page) {
    Transaction transaction(link);
    if (!transaction.Held()) return DeviceResult(transaction.Result());
    for (int k = 0; k < 8; ++k) {
        // The buffer has 56 bytes but 54 are requested, 3 per position.
        std::array<uint8_t, 56> chunk{};
        // Reading stops at the first failed chunk; positions of earlier chunks are filled and
        // later ones keep what page already had.
        if (transaction.Note(ReadKeyColors(link, chunk, 54, 18 * k, set)) != kResultOk) break;
        for (int i = 0; i < 18 && 18 * k + i < kKeyPositions; ++i)
            page[size_t(18 * k + i)] =
                MakeColor(chunk[size_t(3 * i)], chunk[size_t(3 * i + 1)], chunk[size_t(3 * i + 2)]);
    }
    return DeviceResult(transaction.End());
}

DeviceResult SyncColorSet(DeviceLink& link, int set, const std::array<Color, kKeyPositions>& colors,
                          std::span<const int> positions,
                          std::optional<std::array<Color, kKeyPositions>>& held) {
    // Cleared first, so held stays empty unless some read of the page succeeds.
    held.reset();
    std::array<Color, kKeyPositions> page{};
    DeviceResult result = ReadColorPage(link, set, page);
    if (result == kResultOk) {
        // Positions the set does not cover keep what the page has.
        std::array<Color, kKeyPositions> wanted = page;
        for (int p : positions) wanted[size_t(p)] = colors[size_t(p)];
        // No upload when the page already matches, so an unchanged set sends only reads.
        if (wanted != page) result = UploadColorSet(link, set, wanted);
        if (result == kResultOk) {
            held = wanted;
            return kResultOk;
        }
    }
    // What the page holds after the failure, so that nobody is shown colours
    // the keyboard does not have.
    if (ReadColorPage(link, set, page) == kResultOk) held = page;
    return result;
}

void RecomputeFollowsBase(const LightingState& state, std::span<const int> positions,
                          KeyColorTable& table) {
    // Each of the three profiles is compared against its own base colour, taken from bytes 9-11 of
    // its block.
    for (size_t q = 0; q < 3; ++q) {
        const Color base = state.BaseColorOf(int(q));
        for (int position : positions)
            if (ValidPosition(position))
                table.followsBase[q][size_t(position)] = table.colors[q][size_t(position)] == base;
    }
}

} // namespace t740
