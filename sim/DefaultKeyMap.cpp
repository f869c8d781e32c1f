// The firmware's default key map, laid out from the key button table: each
// key's own function at its position (modifiers as 02 01 bit, other keys as
// 02 02 usage), the G keys as their slots, and Fn.
#include "core/model/KeyButtons.h"
#include "core/model/KeyTable.h"
#include "sim/Firmware.h"

namespace t740::sim {

namespace {

// Row 6 of the position grid (120-139) has no key; the layer B slots of
// G1-G5 (slots 10-14) sit at its start.
constexpr KeyPosition kLayerBSlotPositions[5] = {120, 121, 122, 123, 124};

// Fn is handled by the firmware itself: type 5 with no function, which
// stands for no key code and is never remapped.
constexpr DeviceKeyCode kFnCode = {kDeviceMacro, 0x00, 0x00};

KeyMap Build() {
    KeyMap map{};
    auto put = [&](KeyPosition p, DeviceKeyCode c) {
        map[size_t(p) * 3] = c.type;
        map[size_t(p) * 3 + 1] = c.d1;
        map[size_t(p) * 3 + 2] = c.d2;
    };
    for (const KeyButton& b : KeyButtonTable)
        if (b.position != kNoPosition) put(b.position, DeviceKeyCodeOfKey(b.key));
    for (int g = 0; g < kGButtonCount; ++g) {
        if (GButtonTable[size_t(g)].position == kNoPosition) continue;
        put(GButtonTable[size_t(g)].position, DeviceKeyCodeOfGSlot(GSlotNumber(g, GLayer::A)));
        put(kLayerBSlotPositions[g], DeviceKeyCodeOfGSlot(GSlotNumber(g, GLayer::B)));
    }
    put(kFnPosition, kFnCode);
    return map;
}

} // namespace

const KeyMap& DefaultKeyMap() {
    static const KeyMap map = Build();
    return map;
}

} // namespace t740::sim
