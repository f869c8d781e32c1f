/*
 * Reads and writes the lighting parameters of the three profiles. ReadLightingState reads the
 * information block for the mode list and current profile, then the three parameter blocks, all
 * under one TransferScope. It then decodes the current profile's block into the state fields.
 * Single-field writes go through WriteBlockBytes, which updates the local block copy only for
 * bytes the keyboard accepted. The lighting view flag lives in a separate INI file.
 */
#include "core/lighting/Lighting.h"

#include "core/device/Commands.h"
#include "core/device/DeviceLink.h"
#include "core/device/Result.h"
#include "core/device/Transaction.h"
#include "core/util/IniFile.h"

#include <algorithm>

namespace t740 {

ModeTable ModeTable::FromSupported(std::span<const uint8_t, InfoBlock::kModeSlots> modes) {
    ModeTable table;
    // Zero slots are dropped and the rest keep their order, so slots {1,0,6,20} give the list
    // 1,6,20 and IndexOfMode(6) is 1.
    for (uint8_t m : modes)
        if (m != 0) table.modes_.push_back(m);
    return table;
}

int ModeTable::IndexOfMode(LightingMode mode) const {
    const auto it = std::find(modes_.begin(), modes_.end(), mode);
    return it == modes_.end() ? -1 : int(it - modes_.begin());
}

LightingMode ModeTable::ModeOfIndex(int index) const {
    return index >= 0 && index < Count() ? modes_[size_t(index)] : 0;
}

Color LightingState::BaseColorOf(int profile) const {
    // An out-of-range profile reads the nearest of profiles 0-2.
    const auto& b = blocks[size_t(std::clamp(profile, 0, 2))];
    return MakeColor(b[block::kBaseColor], b[block::kBaseColor + 1], b[block::kBaseColor + 2]);
}

void DecodeCurrentBlock(LightingState& s, bool keepColorSet) {
    const ProfileLightingBlock& b = s.blocks[size_t(s.currentProfile)];
    s.mode = b[block::kMode];
    s.brightness = b[block::kBrightness];
    s.speed = b[block::kSpeed];
    s.direction = b[block::kDirection];
    s.multicolor = b[block::kMulticolor] != 0;
    s.effectColor = MakeColor(b[block::kColor], b[block::kColor + 1], b[block::kColor + 2]);
    // Report rate bytes above 3 show as 3.
    s.reportRate = std::min<int>(b[block::kReportRate], 3);
    s.colorChoice = b[block::kColorChoice];
    // keepColorSet leaves the colour set index the caller already has.
    if (!keepColorSet) s.colorSet = b[block::kColorSet];
}

DeviceResult ReadLightingState(DeviceLink& link, LightingState& s,
                               const std::filesystem::path& wskbIni, LightingRead kind) {
    // Cleared before the lock and the reads, so any failure leaves an empty mode list.
    s.supportedModes.fill(0);
    s.modeTable = ModeTable{};
    // The information block and the parameter blocks are read as one: another
    // program's lighting write cannot land between them.
    const TransferScope lock(link);
    // Another holder of the transfer lock makes this report busy without touching the keyboard.
    if (!lock.Held()) return kResultBusy;
    std::array<uint8_t, InfoBlock::kSize> raw{};
    if (const auto read = DeviceResult(ReadInfoBlock(link, raw)); read != kResultOk) return read;
    const InfoBlock info = InfoBlock::Decode(raw);
    s.supportedModes = info.modes;
    s.modeTable = ModeTable::FromSupported(s.supportedModes);
    // A profile byte the tool cannot address is taken as the first profile.
    s.currentProfile = info.currentProfile <= 2 ? info.currentProfile : 0;

    {
        // The inner braces confine the transaction to the three block reads.
        Transaction transaction(link);
        for (int p = 0; p < 3; ++p) {
            std::array<uint8_t, 56> data{};
            // 56 bytes are read at each block's start and the first 42 kept; a failed read leaves
            // that profile's previous copy.
            if (transaction.Note(ReadParams(link, data, 56, BlockAddress(p, 0))) == kResultOk)
                std::copy_n(data.begin(), kLightingBlockSize, s.blocks[size_t(p)].begin());
        }
    }

    // A refresh takes the colour set index from the block; a reload after a connection keeps it.
    DecodeCurrentBlock(s, kind == LightingRead::ProfileReload);
    const bool viewOn = ReadLightingViewFlag(wskbIni);
    // On reload the stored flag is taken as is; on a refresh it can only switch the view on, never
    // off.
    if (kind == LightingRead::ProfileReload)
        s.lightingViewOn = viewOn;
    else if (viewOn)
        s.lightingViewOn = true;
    // Succeeds even if some parameter blocks could not be read.
    return kResultOk;
}

DeviceResult WriteBlockBytes(DeviceLink& link, LightingState& s, std::vector<BlockField> fields) {
    // Sorting makes the writes go out in address order whatever order the caller listed them.
    std::sort(fields.begin(), fields.end(),
              [](const BlockField& a, const BlockField& b) { return a.offset < b.offset; });
    Transaction transaction(link);
    if (!transaction.Held()) return DeviceResult(transaction.Result());
    for (const BlockField& f : fields) {
        // Every field is sent even after one failed, as the keyboard has
        // always been sent them; the copy takes only what the keyboard took.
        if (transaction.Note(
                WriteParams(link, f.bytes, BlockAddress(s.currentProfile, f.offset))) != kResultOk)
            continue;
        auto& copy = s.blocks[size_t(s.currentProfile)];
        // Bytes past the 42-byte copy are sent but not kept: a 4-byte field at offset 40 updates
        // only offsets 40 and 41.
        for (size_t i = 0; i < f.bytes.size() && f.offset + i < copy.size(); ++i)
            copy[f.offset + i] = f.bytes[i];
    }
    return DeviceResult(transaction.End());
}

DeviceResult WriteBlockBytes(DeviceLink& link, LightingState& s, uint16_t offset,
                             std::initializer_list<uint8_t> bytes) {
    // Wraps the listed bytes as one field at offset.
    return WriteBlockBytes(link, s, {BlockField{offset, std::vector<uint8_t>(bytes)}});
}

bool ReadLightingViewFlag(const std::filesystem::path& wskbIni) {
    // Only the exact text "1" counts as on; a missing entry reads as "0".
    return ReadProfileString(wskbIni, "KEYCOLOR", "DengCheck", "0") == "1";
}

bool WriteLightingViewFlag(const std::filesystem::path& wskbIni, bool on) {
    return WriteProfileString(wskbIni, "KEYCOLOR", "DengCheck", on ? "1" : "0");
}

} // namespace t740
