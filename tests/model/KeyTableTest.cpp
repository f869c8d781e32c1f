/*
 * Checks the static key tables and the conversions between their codes. Key codes map to rows and
 * back, and rows carry list indexes, virtual-key data, HID usages, modifier bits and three-byte
 * device codes. The keyboard picture's buttons must be distinct and must survive the trip to
 * device codes and back. Each test runs a list of worked cases through one conversion.
 */
#include "core/model/KeyTable.h"

#include "core/model/KeyButtons.h"

#include <gtest/gtest.h>
#include <set>

using namespace t740;

namespace {

TEST(KeyRows, ConvertBothWays) {
    struct Case {
        KeyCode code;
        KeyRow row;
    };
    for (const Case& c :
         {Case{0x001, 1}, Case{0x07F, 127}, Case{0x11D, 157}, Case{0x100, 128}, Case{0x17F, 255},
          Case{0x200, 256}, Case{0x205, 261}, Case{0x209, 265}, Case{0x211, 273}}) {
        EXPECT_EQ(KeyRowOfCode(c.code), c.row) << std::hex << c.code;
        if (c.row < kKeyTableRows) {
            EXPECT_EQ(KeyCodeOfRow(c.row), c.code) << std::hex << c.code;
        }
    }
    for (int row = 0; row < kKeyTableRows; ++row)
        ASSERT_EQ(KeyRowOfCode(KeyCodeOfRow(KeyRow(row))), row);
}

TEST(KeyTableShape, RowsSitAtTheirOwnCodes) {
    int rows = 0;
    for (int r = 0; r < kKeyTableRows; ++r) {
        const KeyInfo& k = KeyTable[r];
        // Empty rows must have code 0, kEmptyListIndex, no device code and no name.
        if (k.code == 0) {
            EXPECT_EQ(k.listIndex, kEmptyListIndex) << r;
            EXPECT_EQ(k.deviceCode, 0) << r;
            EXPECT_EQ(k.name, nullptr) << r;
            continue;
        }
        ++rows;
        EXPECT_EQ(KeyRowOfCode(k.code), r);
        EXPECT_NE(k.name, nullptr);
        // Lookup by code must return the very element stored at that row, not a copy.
        EXPECT_EQ(&KeyInfoOfCode(k.code), &k);
    }
    EXPECT_EQ(rows, kNonEmptyKeyRows);
    EXPECT_EQ(KeyInfoOfCode(0x205).code, 0); // G slots have no row
    EXPECT_EQ(KeyInfoOfCode(0xFFFF).code, 0);
    EXPECT_EQ(KeyInfoOfCode(0x047).vkNumLockOff, 0x24);
    EXPECT_EQ(KeyInfoOfCode(0x01E).vkNumLockOff, 0x41);
}

// The editors' list holds 0-111 except 96 and 106, each once; the first-row
// search gives back each key, except the second Right Shift row.
TEST(KeyTableShape, ListIndexesRoundTripFirstRowFirst) {
    std::set<int> seen;
    for (const KeyInfo& k : KeyTable) {
        if (k.code == 0 || k.listIndex == kNoListIndex) continue;
        seen.insert(k.listIndex);
        // The second Right Shift row, 0x136, shares a list place with 0x036, and the first-row
        // search returns 0x036.
        const KeyCode expected = k.code == 0x136 ? 0x036 : k.code;
        EXPECT_EQ(KeyCodeOfListIndex(ListIndexOfKeyCode(k.code)), expected) << std::hex << k.code;
    }
    for (int i = 0; i < 112; ++i) EXPECT_EQ(seen.count(i), i == 96 || i == 106 ? 0u : 1u) << i;
    EXPECT_EQ(KeyCodeOfListIndex(96), 0);
    EXPECT_EQ(KeyCodeOfListIndex(112), 0);
    // A key outside the list, such as F13, gives kNoListIndex, while a G code gives
    // kEmptyListIndex.
    EXPECT_EQ(ListIndexOfKeyCode(0x064), kNoListIndex);
    EXPECT_EQ(ListIndexOfKeyCode(0x205), kEmptyListIndex);
}

TEST(VirtualKeyIndex, PrefersOwnKeysAndLeftModifiers) {
    struct Case {
        uint8_t vk;
        KeyCode key;
    };
    // Generic modifier codes resolve to the left-hand rows, and codes with no row, such as 0x00
    // and 0xE8, land on a row whose code is 0.
    for (const Case& c :
         {Case{0x10, 0x02A}, Case{0x11, 0x01D}, Case{0x12, 0x038}, Case{0x2D, 0x152},
          Case{0x24, 0x147}, Case{0x21, 0x149}, Case{0x0D, 0x01C}, Case{0xA1, 0x036},
          Case{0x0C, 0x04C}, Case{0x67, 0x047}, Case{0x41, 0x01E}, Case{0x00, 0x000},
          Case{0xE8, 0x000}})
        EXPECT_EQ(KeyCodeOfRow(VirtualKeyRow(c.vk)), c.key) << std::hex << int(c.vk);
}

TEST(Usages, OfKeyCodes) {
    struct Case {
        KeyCode key;
        HidUsage usage;
    };
    // A usage is a page and an id. Key A is 7:0x04, Mute is 12:0xE2, and Zoom- is on page 12 with
    // id 0. F13 and G codes have no usage.
    for (const Case& c : {Case{0x120, {12, 0x00E2}}, Case{0x174, {12, 0}}, Case{0x064, {0, 0}},
                          Case{0x01E, {7, 0x04}}, Case{0x15E, {1, 0x81}}, Case{0x171, {2, 0xF1}},
                          Case{0x162, {2, 0xF5}}, Case{0x16D, {12, 0x0183}}, Case{0x070, {7, 0x88}},
                          Case{0x205, {0, 0}}, Case{0x000, {0, 0}}})
        EXPECT_EQ(UsageOfKeyCode(c.key), c.usage) << std::hex << c.key;
}

TEST(Usages, ToKeyCodesFindTheLowerRow) {
    struct Case {
        HidUsage usage;
        KeyCode key;
    };
    // Where two rows share a usage, the lower row wins: 7:0x48 gives 0x045, not Break, and 7:0xE5
    // gives 0x036. Mouse-page usages and unknown ids give 0.
    for (const Case& c : {Case{{7, 0x48}, 0x045}, Case{{7, 0xE5}, 0x036}, Case{{7, 0x04}, 0x01E},
                          Case{{7, 0x00}, 0}, Case{{7, 0x104}, 0}, Case{{12, 0xE2}, 0x120},
                          Case{{12, 0x1234}, 0}, Case{{1, 0x82}, 0x15F}, Case{{1, 0x84}, 0},
                          Case{{1, 0x04}, 0}, Case{{3, 0x04}, 0}, Case{{2, 0xF1}, 0}})
        EXPECT_EQ(KeyCodeOfUsage(c.usage), c.key)
            << c.usage.page << ":" << std::hex << c.usage.usage;
}

TEST(Usages, MediaFunctionsAgreeWithTheirKeys) {
    // The media and mouse function tables must agree with the key table on usage and text key.
    for (const MediaFunction& m : MediaFunctionTable) {
        EXPECT_EQ(UsageOfKeyCode(m.key), (HidUsage{12, m.usage})) << std::hex << m.key;
        EXPECT_STREQ(KeyInfoOfCode(m.key).textKey, m.textKey);
    }
    for (const MouseFunction& m : MouseFunctionTable)
        EXPECT_STREQ(KeyInfoOfCode(m.key).textKey, m.textKey);
}

TEST(Modifiers, MaskAndBits) {
    // Mask 0x06 has bits 1 and 2 set and gives the key of bit 1, left Shift. This matches left
    // Shift's own device mask 0x02.
    EXPECT_EQ(KeyCodeOfModifierMask(0x06), 0x02A);
    EXPECT_EQ(KeyCodeOfModifierMask(0x80), 0x15C);
    EXPECT_EQ(KeyCodeOfModifierMask(0x00), 0);
    for (size_t bit = 0; bit < 8; ++bit) {
        EXPECT_EQ(ModifierBitOfKey(kModifierKeys[bit]), 1u << bit);
        EXPECT_EQ(KeyCodeOfModifierMask(uint8_t(1u << bit)), kModifierKeys[bit]);
    }
    // The second Right Shift row has no modifier bit, so only the first maps back from its mask.
    EXPECT_EQ(ModifierBitOfKey(0x136), 0); // only the first Right Shift row is a modifier
}

TEST(DeviceKeyCodes, Decode) {
    struct Case {
        DeviceKeyCode code;
        KeyCode key;
    };
    // Type 2 with d1 = 2 is a keyboard usage, and any other d1 is a modifier mask. Type 3 is a
    // consumer usage with d1 low and d2 high, so 83 01 gives usage 0x0183, key 0x16D. For 06 A2 n,
    // n from 1 to 18 gives G code 0x200+n-1. Type 1 covers mouse buttons and the wheel. Types 5
    // and 0 give no key.
    for (const Case& c : {Case{{2, 0x01, 0x06}, 0x02A}, Case{{2, 0x01, 0x00}, 0},
                          Case{{2, 0x07, 0x80}, 0x15C}, // any d1 but 2 is a modifier mask
                          Case{{2, 0x02, 0x04}, 0x01E}, Case{{2, 0x02, 0x48}, 0x045},
                          Case{{2, 0x02, 0xE5}, 0x036}, Case{{3, 0xCD, 0x00}, 0x122},
                          Case{{3, 0x83, 0x01}, 0x16D}, Case{{3, 0xCD, 0x01}, 0},
                          Case{{4, 0x82, 0x00}, 0x15F}, Case{{4, 0x82, 0x01}, 0},
                          Case{{6, 0xA2, 0x0A}, 0x209}, Case{{6, 0xA2, 0x01}, 0x200},
                          Case{{6, 0xA2, 0x12}, 0x211}, Case{{6, 0xA2, 0x13}, 0},
                          Case{{6, 0xA2, 0x00}, 0},     Case{{6, 0xA1, 0x01}, 0},
                          Case{{1, 0x01, 0x04}, 0x173}, Case{{1, 0x01, 0x03}, 0},
                          Case{{1, 0x05, 0x01}, 0x161}, Case{{1, 0x05, 0xFF}, 0x162},
                          Case{{1, 0x05, 0x02}, 0},     Case{{5, 0x01, 0x00}, 0},
                          Case{{5, 0x05, 0x03}, 0},     Case{{0, 0, 0}, 0},
                          Case{{7, 0x02, 0x04}, 0},     Case{{0xFF, 0xFF, 0xFF}, 0}})
        EXPECT_EQ(DecodeDeviceKeyCode(c.code), c.key)
            << int(c.code.type) << " " << int(c.code.d1) << " " << int(c.code.d2);
}

TEST(DeviceKeyCodes, OfKeys) {
    struct Case {
        KeyCode key;
        DeviceKeyCode code;
    };
    for (const Case& c :
         {Case{0x02A, {2, 0x01, 0x02}}, Case{0x15C, {2, 0x01, 0x80}}, Case{0x120, {2, 0x02, 0x00}},
          Case{0x01E, {2, 0x02, 0x04}}, Case{0x171, {1, 0x01, 0x01}}, Case{0x172, {1, 0x01, 0x02}},
          Case{0x173, {1, 0x01, 0x04}}, Case{0x161, {1, 0x05, 0x01}}, Case{0x162, {1, 0x05, 0xFF}},
          Case{0x146, {2, 0x02, 0x48}}, Case{0x136, {2, 0x02, 0xE5}}, Case{0x000, {2, 0x02, 0x00}}})
        EXPECT_EQ(DeviceKeyCodeOfKey(c.key), c.code) << std::hex << c.key;
    EXPECT_EQ(DeviceKeyCodeOfGSlot(10), (DeviceKeyCode{6, 0xA2, 10}));
}

// Every key of the keyboard picture survives the way to the keyboard and back.
TEST(KeyButtons, KeysAreDistinctAndRoundTripThroughDeviceCodes) {
    // Keys must be unique across all buttons. Positions must be unique across keys, G buttons and
    // Fn, which share one position space.
    std::set<KeyCode> keys;
    std::set<int> positions;
    for (const KeyButton& b : KeyButtonTable) {
        EXPECT_TRUE(keys.insert(b.key).second) << std::hex << b.key;
        if (b.position != kNoPosition) {
            EXPECT_LT(b.position, kKeyPositionCount);
            EXPECT_TRUE(positions.insert(b.position).second) << b.position;
        }
        EXPECT_EQ(DecodeDeviceKeyCode(DeviceKeyCodeOfKey(b.key)), b.key) << std::hex << b.key;
        EXPECT_GE(ListIndexOfKeyCode(b.key), 0) << std::hex << b.key;
    }
    for (const GButton& g : GButtonTable)
        if (g.position != kNoPosition) {
            EXPECT_TRUE(positions.insert(g.position).second);
        }
    EXPECT_TRUE(positions.insert(kFnPosition).second);
    // Button 86 is right Win and has no matrix position.
    EXPECT_EQ(KeyButtonTable[86].key, 0x15C);
    EXPECT_EQ(KeyButtonTable[86].position, kNoPosition);
    // Each layer has 9 slot rows (A from 256, B from 265), and layer B's slot numbers start at 10.
    EXPECT_EQ(GSlotRow(0, GLayer::A), 256);
    EXPECT_EQ(GSlotRow(8, GLayer::B), 273);
    EXPECT_EQ(GSlotNumber(0, GLayer::B), 10);
    EXPECT_EQ(KeyRowOfCode(GSlotCode(GSlotNumber(4, GLayer::B))), GSlotRow(4, GLayer::B));
}

} // namespace
