/*
 * Tests the packed macro area and the macro records. BuildMacroArea writes a 16-byte header with
 * magic AA 55, total size, macro count and a names flag. Then come one 2-byte offset per macro, a
 * 4-byte entry for each macro (action count, cycles, name length), 4-byte actions and optional
 * UTF-16 names. DecodeMacroArea reads an area back, numbers unnamed macros from the texts and
 * salvages whatever it can from malformed bytes. Sizing, upload planning, id-to-place lookup and
 * the fixed record layout are also tested.
 */
#include "core/model/MacroArea.h"

#include "FakeTexts.h"
#include "core/model/ByteOrder.h"

#include <gtest/gtest.h>
#include <random>

using namespace t740;

namespace {

using Bytes = std::vector<uint8_t>;

MacroRecord Macro(std::u16string_view name, std::vector<MacroAction> actions, uint8_t cycles = 1,
                  uint16_t id = 0) {
    MacroRecord m;
    SetMacroName(m, name);
    m.cycles = cycles;
    m.id = id;
    m.actionCount = uint16_t(actions.size());
    // Actions are copied into the record's fixed array, and actionCount records how many are used.
    std::copy(actions.begin(), actions.end(), m.actions.begin());
    return m;
}

class MacroAreas : public ::testing::Test {
protected:
    MacroAreas() { texts.texts["MACRO_NEW_PREFIX"] = "Macro "; }
    // Decoding uses the fixture's "Macro " prefix, so unnamed macros come back as "Macro n".
    MacroList Decode(const Bytes& area) const { return DecodeMacroArea(area, texts); }
    test::FakeTexts texts;
};

// The four bytes of one action in an area of one unnamed macro.
Bytes ActionBytes(MacroAction a) {
    // One unnamed macro with one action takes 16 + 2 + 4 + 4 = 26 bytes, with its action at byte
    // 22. A failed build yields no bytes.
    const MacroArea area = BuildMacroArea({Macro(u"", {a})}, 26, false);
    return area.size() == 26 ? Bytes(area.begin() + 22, area.end()) : Bytes{};
}

TEST_F(MacroAreas, EmptyListIsTheBareHeader) {
    const MacroSizes sizes = MacroAreaSizes({});
    EXPECT_EQ(sizes.withoutNames, 16u);
    EXPECT_EQ(sizes.withNames, 16u);
    // An empty list is only the header: size 16, count 0 and the names flag set.
    const Bytes expected = {0xAA, 0x55, 0x10, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(BuildMacroArea({}, 16, true), expected);
    EXPECT_TRUE(Decode(expected).empty());
}

TEST_F(MacroAreas, OneMacroNamedAbWithAndWithoutItsName) {
    const MacroList list = {Macro(u"ab", {{120, 0x01E, kKeyPress}}, 3)};
    const MacroSizes sizes = MacroAreaSizes(list);
    EXPECT_EQ(sizes.withNames, 30u);
    EXPECT_EQ(sizes.withoutNames, 26u);
    // 30 = 16 header + 2 offset + 4 entry + 4 action + 4 name bytes. Without names, the flag byte
    // and the name length become 0, and the area is 26 bytes.
    const Bytes named = {0xAA, 0x55, 30,   0,    1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, // header
                         18,   0,                                                    // offset
                         1,    0,    3,    2,                                        // entry
                         0x0C, 0xA0, 0x02, 0x04,                                     // A, 120 ms
                         0x61, 0x00, 0x62, 0x00};                                    // "ab"
    EXPECT_EQ(BuildMacroArea(list, 30, true), named);
    const Bytes bare = {0xAA, 0x55, 26, 0,  1, 0, 0, 0, 0, 0,    0,    0,    0,
                        0,    0,    0,  18, 0, 1, 0, 3, 0, 0x0C, 0xA0, 0x02, 0x04};
    EXPECT_EQ(BuildMacroArea(list, 26, false), bare);

    MacroRecord expected = list[0];
    // Decoded ids are list place + 1, so this macro's id is 1.
    expected.id = 1;
    EXPECT_EQ(Decode(named), MacroList{expected});
    SetMacroName(expected, u"Macro 1");
    EXPECT_EQ(Decode(bare), MacroList{expected});
}

TEST_F(MacroAreas, ActionEncodings) {
    struct Case {
        const char* what;
        MacroAction action;
        Bytes bytes;
    };
    // The first action word is little-endian: its low 12 bits are the delay in tens of
    // milliseconds, bit 15 is press, and bits 12 to 14 hold the type. A press of A after 120 ms is
    // 0xA00C, written 0C A0. A delay of 50000 is 5000 tens, and keeping 12 bits leaves 904 =
    // 0x388, written 88 A3.
    const Case cases[] = {
        {"left Shift release", {0, 0x02A, kKeyRelease}, {0x00, 0x20, 0x01, 0x02}},
        {"left Shift release, 30 ms", {30, 0x02A, kKeyRelease}, {0x03, 0x20, 0x01, 0x02}},
        {"Mute press", {0, 0x120, kKeyPress}, {0x00, 0xB0, 0xE2, 0x00}},
        {"Mail press", {10, 0x16C, kKeyPress}, {0x01, 0xB0, 0x8A, 0x01}},
        {"Power press", {0, 0x15E, kKeyPress}, {0x00, 0xC0, 0x81, 0x00}},
        {"right Shift", {0, 0x036, kKeyPress}, {0x00, 0xA0, 0x01, 0x20}},
        {"right Win", {0, 0x15C, kKeyRelease}, {0x00, 0x20, 0x01, 0x80}},
        {"left button", {0, 0x171, kKeyPress}, {0x00, 0x90, 0x01, 0x01}},
        {"right button", {0, 0x172, kKeyRelease}, {0x00, 0x10, 0x01, 0x02}},
        {"middle button", {0, 0x173, kKeyPress}, {0x00, 0x90, 0x01, 0x04}},
        {"wheel up", {0, 0x161, kKeyPress}, {0x00, 0x90, 0x05, 0x01}},
        {"wheel down", {0, 0x162, kKeyPress}, {0x00, 0x90, 0x05, 0xFF}},
        {"F13 has no usage", {0, 0x064, kKeyPress}, {0x00, 0x80, 0x00, 0x00}},
        {"Zoom- has consumer usage 0", {0, 0x174, kKeyPress}, {0x00, 0xB0, 0x00, 0x00}},
        {"delay 50000 keeps 12 bits", {50000, 0x01E, kKeyPress}, {0x88, 0xA3, 0x02, 0x04}},
        {"delay below 10", {9, 0x01E, kKeyPress}, {0x00, 0xA0, 0x02, 0x04}},
        {"delay 40950", {40950, 0x01E, kKeyRelease}, {0xFF, 0x2F, 0x02, 0x04}},
        {"state other than 0 is a release", {0, 0x01E, 7}, {0x00, 0x20, 0x02, 0x04}},
    };
    for (const Case& c : cases) EXPECT_EQ(ActionBytes(c.action), c.bytes) << c.what;
}

TEST_F(MacroAreas, DelaysComeBackInTensOfMilliseconds) {
    const MacroList list = {
        Macro(u"d", {{50000, 0x01E, kKeyPress}, {9, 0x01E, kKeyRelease}, {125, 0x120, kKeyPress}})};
    const MacroList back = Decode(BuildMacroArea(list, MacroAreaSizes(list).withNames, true));
    ASSERT_EQ(back.size(), 1u);
    // Delays come back as stored tens × 10: 50000 gives 9040, 9 gives 0 and 125 gives 120.
    EXPECT_EQ(back[0].actions[0], (MacroAction{9040, 0x01E, kKeyPress}));
    EXPECT_EQ(back[0].actions[1], (MacroAction{0, 0x01E, kKeyRelease}));
    EXPECT_EQ(back[0].actions[2], (MacroAction{120, 0x120, kKeyPress}));
}

TEST_F(MacroAreas, BuildThenDecodeGivesTheListBack) {
    std::mt19937 rng(43);
    const KeyCode keys[] = {0x01E, 0x02A, 0x036, 0x15C, 0x120, 0x16C, 0x15E,
                            0x15F, 0x171, 0x173, 0x161, 0x162, 0x148, 0x045};
    MacroList list;
    for (int i = 0; i < 100; ++i) {
        std::vector<MacroAction> actions(rng() % 30);
        for (MacroAction& a : actions)
            a = {uint32_t(rng() % 4096) * 10, keys[rng() % std::size(keys)], uint16_t(rng() % 2)};
        std::u16string name(rng() % 250, u'x');
        // Names have at most 249 units, and each unit lies from 0x20 to 0xD01F, below the
        // surrogate range.
        for (char16_t& c : name) c = char16_t(0x20 + rng() % 0xD000);
        list.push_back(Macro(name, actions, uint8_t(rng()), uint16_t(i + 1)));
    }
    const MacroSizes sizes = MacroAreaSizes(list);
    EXPECT_EQ(Decode(BuildMacroArea(list, sizes.withNames, true)), list);
}

TEST_F(MacroAreas, BuildKeepsToTheSizeItIsGiven) {
    const MacroList list = {Macro(u"ab", {{120, 0x01E, kKeyPress}})};
    // A size smaller than the list needs, or one that does not fit the 16-bit size field, yields
    // an empty area.
    EXPECT_TRUE(BuildMacroArea(list, 29, true).empty());
    EXPECT_TRUE(BuildMacroArea(list, 25, false).empty());
    EXPECT_TRUE(BuildMacroArea({}, 0x10000, false).empty());
    const MacroArea padded = BuildMacroArea(list, 40, true);
    ASSERT_EQ(padded.size(), 40u);
    EXPECT_EQ(le::U16(padded.data() + 2), 40);
    // The extra bytes are zero, and the header's size field records the padded size.
    EXPECT_TRUE(std::all_of(padded.begin() + 30, padded.end(), [](uint8_t b) { return b == 0; }));

    // Counts past the limits are cut alike by the sizes and the builder.
    MacroRecord big = Macro(u"big", {});
    big.actionCount = 2500;
    MacroList many(101, Macro(u"m", {}));
    many[0] = big;
    const MacroSizes sizes = MacroAreaSizes(many);
    // The sizes and the builder both stop at 100 macros and 2000 actions: 16 + 100×2 offsets +
    // 100×4 entries + 2000×4 actions = 8616 bytes.
    EXPECT_EQ(sizes.withoutNames, 16 + 200 + 100 * 4 + 8000u);
    const MacroArea area = BuildMacroArea(many, sizes.withoutNames, false);
    ASSERT_EQ(area.size(), sizes.withoutNames);
    EXPECT_EQ(le::U16(area.data() + 4), 100);
    EXPECT_EQ(Decode(area).size(), 100u);
}

TEST_F(MacroAreas, DroppedNamesComeBackNumbered) {
    const MacroList list = {Macro(u"first", {{0, 0x01E, kKeyPress}}),
                            Macro(u"second", {{0, 0x030, kKeyPress}})};
    // The capacity holds the nameless size exactly, so the plan drops the names.
    const MacroUploadPlan plan = PlanMacroUpload(list, MacroAreaSizes(list).withoutNames);
    ASSERT_EQ(plan.decision, MacroUpload::WithoutNames);
    const MacroList back = Decode(BuildMacroArea(list, plan.size, false));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(MacroName(back[0]), u"Macro 1");
    EXPECT_EQ(MacroName(back[1]), u"Macro 2");
    EXPECT_EQ(back[1].id, 2);
}

TEST(MacroUploadPlans, SizingCases) {
    const MacroList list = {Macro(u"abcd", {{0, 0x01E, kKeyPress}, {0, 0x01E, kKeyRelease}})};
    // a is header, one offset, one entry and two actions. Names add 8 bytes for the four units of
    // "abcd".
    const size_t a = 16 + 2 + 4 + 8, b = a + 8;
    ASSERT_EQ(MacroAreaSizes(list).withoutNames, a);
    ASSERT_EQ(MacroAreaSizes(list).withNames, b);
    struct Case {
        const MacroList* list;
        size_t capacity;
        MacroUpload decision;
        size_t size;
    };
    const MacroList none;
    for (const Case& c :
         {Case{&none, 0, MacroUpload::TooLong, 0}, Case{&list, 0, MacroUpload::TooLong, 0},
          Case{&none, 16, MacroUpload::WithNames, 16}, Case{&list, a - 1, MacroUpload::TooLong, 0},
          Case{&list, a, MacroUpload::WithoutNames, a},
          Case{&list, b - 1, MacroUpload::WithoutNames, a},
          Case{&list, b, MacroUpload::WithNames, b},
          Case{&list, MacroCapacity(64), MacroUpload::WithNames, b},
          Case{&list, 1u << 20, MacroUpload::WithNames, b}}) {
        const MacroUploadPlan plan = PlanMacroUpload(*c.list, c.capacity);
        EXPECT_EQ(plan.decision, c.decision) << c.capacity;
        EXPECT_EQ(plan.size, c.size) << c.capacity;
    }
    // Capacity is 128 bytes per unit: 64 gives 8192 and 255 gives 32640.
    EXPECT_EQ(MacroCapacity(64), 8192u);
    EXPECT_EQ(MacroCapacity(255), 32640u);
}

TEST(MacroIndexes, ListPlaceOfAnId) {
    MacroList list(3);
    list[0].id = 5;
    list[1].id = 3;
    list[2].id = 7;
    EXPECT_EQ(DeviceMacroIndex(list, 3), 1);
    EXPECT_EQ(DeviceMacroIndex(list, 7), 2);
    // An id that matches no macro gives place 0, and so does an empty list.
    EXPECT_EQ(DeviceMacroIndex(list, 9), 0);
    EXPECT_EQ(DeviceMacroIndex(list, 0x10005), 0);
    EXPECT_EQ(DeviceMacroIndex(MacroList{}, 1), 0);
}

// An area of `count` entries, each with `actions` actions of key A and name
// "n", and the header's size field as given (0: the real size).
Bytes Area(size_t count, size_t actions, size_t declared = 0) {
    MacroList list(count, Macro(u"n", std::vector<MacroAction>(actions, {0, 0x01E, kKeyPress})));
    MacroArea area = BuildMacroArea(list, MacroAreaSizes(list).withNames, true);
    // The declared size replaces the header's size field at byte 2 and is used to build malformed
    // areas.
    if (declared) le::Put16(area.data() + 2, uint16_t(declared));
    return area;
}

TEST_F(MacroAreas, MalformedAreasKeepWhatLiesInside) {
    struct Case {
        const char* what;
        Bytes area;
        size_t macros;
    };
    std::vector<Case> cases;
    // Every case checks how many macros survive, that ids run 1, 2, 3 in order and that action
    // counts stay within the limit.
    cases.push_back({"no bytes", {}, 0});
    {
        Bytes a = Area(0, 0);
        a.pop_back();
        cases.push_back({"short header", a, 0});
    }
    {
        Bytes a = Area(2, 1);
        a[0] = 0xAB;
        cases.push_back({"no magic", a, 0});
    }
    {
        Bytes a = Area(3, 1); // entries of 10 bytes from offset 22
        cases.push_back({"cut in the last name", Bytes(a.begin(), a.end() - 1), 2});
        // Each entry takes 4 + 4 + 2 = 10 bytes. A size field that ends inside the third entry
        // keeps the first two.
        cases.push_back({"size field short of the last entry", Area(3, 1, 22 + 2 * 10 + 3), 2});
        cases.push_back({"size field below the header", Area(3, 1, 10), 0});
        cases.push_back({"size field past the bytes", Area(3, 1, 0xFFFF), 3});
    }
    {
        Bytes a = Area(3, 1);
        le::Put16(a.data() + 16 + 2, uint16_t(a.size() - 3)); // second entry near the end
        // A bad second offset keeps only the first macro, so decoding stops at the first entry
        // that does not fit.
        cases.push_back({"offset near the end", a, 1});
        le::Put16(a.data() + 16 + 2, 0xFFFF);
        cases.push_back({"offset far past the end", a, 1});
        le::Put16(a.data() + 16 + 2, 0); // reads 0x55AA actions
        cases.push_back({"offset at the magic", a, 1});
        le::Put16(a.data() + 16 + 2, 4); // reads the count and flag as an entry
        cases.push_back({"offset into the header", a, 3});
    }
    {
        Bytes a = Area(3, 1);
        le::Put16(a.data() + 22 + 10, 0xFFFF); // second entry's action count
        cases.push_back({"action count past the end", a, 1});
    }
    {
        Bytes a = Area(3, 1);
        a[22 + 10 + 3] = 0xFF; // second entry's name length
        cases.push_back({"name length past the end", a, 1});
    }
    {
        Bytes a = Area(2, 1);
        le::Put16(a.data() + 4, 5); // count says more than there are offsets
        // A count larger than the offsets that fit before the first entry keeps only the real two.
        cases.push_back({"count past the offsets", a, 2});
    }
    {
        Bytes a = Area(100, 0);
        le::Put16(a.data() + 4, 0xFFFF);
        // The count and size claim the most they can, but the decoded list still stops at 100.
        a.resize(0xFFFF);
        le::Put16(a.data() + 2, 0xFFFF);
        cases.push_back({"more than 100 macros", a, 100});
    }
    for (const Case& c : cases) {
        const MacroList list = Decode(c.area);
        EXPECT_EQ(list.size(), c.macros) << c.what;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].id, i + 1) << c.what;
            EXPECT_LE(list[i].actionCount, kMaxMacroActions) << c.what;
        }
    }
}

TEST_F(MacroAreas, LongActionListsAndNamesAreCut) {
    // 2500 actions and a 255-unit name fit a 16-bit area; the list keeps
    // 2000 of them and 249 units, and finds the name after all 2500.
    const size_t actions = 2500, nameLength = 255;
    Bytes a(16 + 2 + 4 + 4 * actions + 2 * nameLength);
    le::Put16(a.data(), kMacroAreaMagic);
    le::Put16(a.data() + 2, uint16_t(a.size()));
    le::Put16(a.data() + 4, 1);
    le::Put16(a.data() + 16, 18);
    le::Put16(a.data() + 18, uint16_t(actions));
    a[20] = 2;
    a[21] = uint8_t(nameLength);
    for (size_t j = 0; j < actions; ++j) {
        // Each action is a release of A with delay j mod 4096, so action 1999 has delay 1999 × 10
        // = 19990 ms.
        le::Put16(a.data() + 22 + 4 * j, uint16_t(0x2000 | (j % 4096)));
        a[22 + 4 * j + 2] = 2;
        a[22 + 4 * j + 3] = 0x04;
    }
    for (size_t c = 0; c < nameLength; ++c)
        le::Put16(a.data() + 22 + 4 * actions + 2 * c, u'a' + c % 26);
    const MacroList list = Decode(a);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].actionCount, 2000);
    EXPECT_EQ(list[0].actions[1999], (MacroAction{19990, 0x01E, kKeyRelease}));
    EXPECT_EQ(list[0].cycles, 2);
    const std::u16string name = MacroName(list[0]);
    ASSERT_EQ(name.size(), 249u);
    EXPECT_EQ(name[0], u'a');
    EXPECT_EQ(name[248], u'a' + 248 % 26);
}

TEST(MacroRecords, FieldsAtTheirOffsets) {
    // A record stores the name as UTF-16 from byte 0, cycles at byte 500 and 16-bit fields at 502
    // to 508 (among them the id, 42, at 506). Actions of 8 bytes start at byte 512: a 32-bit
    // delay, a 16-bit key and a 16-bit state.
    MacroRecord m = Macro(u"Zq", {{0x01020304, 0x0506, 1}}, 9, 42);
    m.isNew = 1;
    m.playMode = kPlayUntilKeyDownAgain;
    m.actions[1999] = {7, 8, 9};
    std::vector<uint8_t> bytes(kMacroRecordSize);
    WriteMacroRecord(m, std::span<uint8_t, kMacroRecordSize>(bytes));
    const auto u16 = [&](size_t at) { return le::U16(bytes.data() + at); };
    EXPECT_EQ(u16(0), u'Z');
    EXPECT_EQ(u16(2), u'q');
    EXPECT_EQ(u16(4), 0);
    EXPECT_EQ(bytes[500], 9);
    EXPECT_EQ(u16(502), 1);
    EXPECT_EQ(u16(504), 2);
    EXPECT_EQ(u16(506), 42);
    EXPECT_EQ(u16(508), 1);
    EXPECT_EQ(le::U32(bytes.data() + 512), 0x01020304u);
    EXPECT_EQ(u16(516), 0x0506);
    EXPECT_EQ(u16(518), 1);
    EXPECT_EQ(le::U32(bytes.data() + 512 + 1999 * 8), 7u);

    // Any bytes read and write back unchanged.
    std::mt19937 rng(5);
    for (uint8_t& b : bytes) b = uint8_t(rng());
    // A record filled with random bytes must write back byte for byte.
    const MacroRecord read = ReadMacroRecord(std::span<const uint8_t, kMacroRecordSize>(bytes));
    std::vector<uint8_t> again(kMacroRecordSize);
    WriteMacroRecord(read, std::span<uint8_t, kMacroRecordSize>(again));
    EXPECT_EQ(again, bytes);
}

TEST(MacroRecords, NamesAreCutTo249) {
    MacroRecord m;
    // A 300-unit name keeps 249 units, and a terminator follows at index 249.
    SetMacroName(m, std::u16string(300, u'x'));
    EXPECT_EQ(MacroNameLength(m), 249u);
    EXPECT_EQ(m.name[249], u'\0');
    SetMacroName(m, u"ab");
    EXPECT_EQ(MacroName(m), u"ab");
    // A name without any terminator still measures 249.
    m.name.fill(u'y'); // no terminator at all, as a damaged file may hold
    EXPECT_EQ(MacroNameLength(m), 249u);
    // An action count past the limit is capped at kMaxMacroActions when the actions are viewed.
    m.actionCount = 0xFFFF;
    EXPECT_EQ(MacroActions(m).size(), kMaxMacroActions);
}

} // namespace
