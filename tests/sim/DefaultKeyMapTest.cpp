// The firmware's default key map agrees with the key button table.
#include "core/model/KeyButtons.h"
#include "core/model/KeyTable.h"
#include "sim/Firmware.h"

#include <gtest/gtest.h>
#include <set>

using namespace t740;

namespace {

DeviceKeyCode At(int position) {
    const auto& map = sim::DefaultKeyMap();
    return {map[size_t(position) * 3], map[size_t(position) * 3 + 1],
            map[size_t(position) * 3 + 2]};
}

TEST(DefaultKeyMap, HoldsEachKeyAtItsButtonsPosition) {
    std::set<int> used;
    for (const KeyButton& b : KeyButtonTable) {
        if (b.position == kNoPosition) continue;
        EXPECT_TRUE(used.insert(b.position).second) << "position " << b.position << " twice";
        // What the program decodes at that position is the button's key.
        EXPECT_EQ(DecodeDeviceKeyCode(At(b.position)), b.key) << "position " << b.position;
    }
    EXPECT_EQ(used.size(), 103u);
    // Spot checks of the byte forms: usages and modifier masks.
    EXPECT_EQ(At(61), (DeviceKeyCode{2, 2, 0x04}));  // A
    EXPECT_EQ(At(0), (DeviceKeyCode{2, 2, 0x29}));   // Esc
    EXPECT_EQ(At(80), (DeviceKeyCode{2, 1, 0x02}));  // left Shift
    EXPECT_EQ(At(93), (DeviceKeyCode{2, 1, 0x20}));  // right Shift
    EXPECT_EQ(At(104), (DeviceKeyCode{2, 1, 0x40})); // right Alt
    EXPECT_EQ(At(16), (DeviceKeyCode{2, 2, 0x48}));  // Pause
}

TEST(DefaultKeyMap, HoldsTheGSlotsAndFn) {
    const int layerA[5] = {74, 94, 75, 96, 76};
    const int layerB[5] = {120, 121, 122, 123, 124};
    for (int g = 0; g < 5; ++g) {
        EXPECT_EQ(At(layerA[g]), (DeviceKeyCode{6, 0xA2, uint8_t(1 + g)})) << "G" << g + 1;
        EXPECT_EQ(At(layerB[g]), (DeviceKeyCode{6, 0xA2, uint8_t(10 + g)})) << "B" << g + 1;
        EXPECT_EQ(DecodeDeviceKeyCode(At(layerB[g])), GSlotCode(10 + g));
    }
    EXPECT_EQ(At(kFnPosition), (DeviceKeyCode{5, 0, 0}));
    EXPECT_EQ(DecodeDeviceKeyCode(At(kFnPosition)), kNoKey) << "Fn is never remapped";

    // Everything else is empty.
    std::set<int> filled = {kFnPosition};
    for (const KeyButton& b : KeyButtonTable) filled.insert(b.position);
    for (int p : layerA) filled.insert(p);
    for (int p : layerB) filled.insert(p);
    for (int p = 0; p < kKeyPositionCount; ++p) {
        if (filled.count(p)) continue;
        EXPECT_EQ(At(p), DeviceKeyCode{}) << p;
    }
}

} // namespace
