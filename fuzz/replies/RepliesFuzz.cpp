// Any bytes as what a keyboard answers to the reads of a connection: the
// information block, the three lighting blocks, the default key map and one
// profile's key map, in that order (short input is padded with zeros). What
// the core makes of them stays in range, and what it would write back reads
// again as the same.
#include "core/lighting/InfoBlock.h"
#include "core/lighting/Lighting.h"
#include "core/model/KeyMap.h"
#include "core/model/KeyTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace t740;

namespace {

void CheckAt(bool ok, int line) {
    if (!ok) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}
#define Check(ok) CheckAt(ok, __LINE__)

// A code an upload may send for a record: nothing, a modifier bit, a
// keyboard usage, a mouse button or wheel, a macro, stop, a function the
// firmware knows, or a media function of the table.
bool Writable(DeviceKeyCode c) {
    switch (c.type) {
    case kDeviceNone:
        return c.d1 == 0 && c.d2 == 0;
    case kDeviceKeyboard:
        return (c.d1 == 0x01 && std::has_single_bit(unsigned(c.d2))) || c.d1 == 0x02;
    case kDeviceMouse:
        return (c.d1 == 0x01 && (c.d2 == 1 || c.d2 == 2 || c.d2 == 4)) ||
               (c.d1 == 0x05 && (c.d2 == 0x01 || c.d2 == 0xFF));
    case kDeviceMacro:
        return c.d1 == 0x01 || (c.d1 == 0x02 && c.d2 == 0) ||
               (c.d1 == 0x05 && c.d2 < kDeviceFunctionCount);
    case kDeviceConsumer:
        return std::any_of(MediaFunctionTable.begin(), MediaFunctionTable.end(),
                           [&](const auto& m) { return m.usage == uint16_t(c.d1 | c.d2 << 8); });
    default:
        return false;
    }
}

constexpr size_t kInfoAt = 0;
constexpr size_t kBlocksAt = kInfoAt + InfoBlock::kSize;
constexpr size_t kDefaultsAt = kBlocksAt + 3 * kLightingBlockSize;
constexpr size_t kMapAt = kDefaultsAt + kDeviceKeyMapSize;
constexpr size_t kTotal = kMapAt + kDeviceKeyMapSize;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::array<uint8_t, kTotal> in{};
    std::copy_n(data, std::min(size, kTotal), in.begin());

    // The information block is written back as read.
    const auto infoBytes =
        std::span<const uint8_t, InfoBlock::kSize>(in.data() + kInfoAt, InfoBlock::kSize);
    const InfoBlock info = InfoBlock::Decode(infoBytes);
    Check(std::equal(infoBytes.begin(), infoBytes.end(), info.Encode().begin()));
    const ModeTable modes = ModeTable::FromSupported(info.modes);
    for (int i = 0; i < modes.Count(); ++i) {
        Check(modes.ModeOfIndex(i) != 0);
        Check(modes.IndexOfMode(modes.ModeOfIndex(i)) <= i);
    }

    // Every profile's lighting block, as the current one.
    LightingState state;
    for (int p = 0; p < 3; ++p)
        std::copy_n(in.begin() + kBlocksAt + size_t(p) * kLightingBlockSize, kLightingBlockSize,
                    state.blocks[size_t(p)].begin());
    for (int p = 0; p < 3; ++p) {
        state.currentProfile = p;
        DecodeCurrentBlock(state, false);
        Check(state.reportRate >= 0 && state.reportRate <= 3);
        Check(state.mode >= 0 && state.mode <= 255 && state.colorSet >= 0 && state.colorSet <= 255);
    }

    // A key map read against the keyboard's own default map: an upload of
    // the table the core makes of it writes only codes the tool writes (or
    // the position's default entry). Codes the tool does not keep settle
    // within two rounds of reading and writing (a key without a keyboard
    // usage is written as usage 0, which reads back as disabled).
    const DefaultKeyMap defaults = ReadDeviceKeyMap(
        std::span<const uint8_t, kDeviceKeyMapSize>(in.data() + kDefaultsAt, kDeviceKeyMapSize));
    const DeviceKeyMap map = ReadDeviceKeyMap(
        std::span<const uint8_t, kDeviceKeyMapSize>(in.data() + kMapAt, kDeviceKeyMapSize));
    static AssignmentTable table;
    const MacroIndexLookup macroIndex = [](uint32_t id) { return id > 0 ? int(id - 1) : 0; };
    DeviceKeyMap written = map;
    for (int round = 0; round < 3; ++round) {
        DecodeKeyMap(written, defaults, table);
        const DeviceKeyMap next = EncodeKeyMap(table, defaults, macroIndex);
        for (size_t p = 0; p < next.size(); ++p) Check(next[p] == defaults[p] || Writable(next[p]));
        if (round == 2) Check(next == written);
        written = next;
    }
    std::array<uint8_t, kDeviceKeyMapSize> bytes{};
    WriteDeviceKeyMap(written, bytes);
    Check(ReadDeviceKeyMap(bytes) == written);
    return 0;
}
