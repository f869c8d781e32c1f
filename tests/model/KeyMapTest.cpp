/*
 * Tests the key-map layer of the profile model. It covers the little-endian storage of assignment
 * records, profile images and three-byte device key maps. It also covers EncodeKeyMap, which turns
 * an assignment table and a default matrix into one device entry per position, and DecodeKeyMap,
 * which reads such a matrix back into a table. Most tests start from a cleared table, change only
 * row 0x01E (key A), and check position kPosA while requiring every other position to stay as it
 * was. Round-trip tests draw random tables that the device can hold. The last test takes the model
 * lock and then the upload lock before it resolves macro places through the shared models.
 */
#include "core/model/KeyMap.h"

#include "core/model/ImageModel.h"
#include "core/model/KeyTable.h"
#include "core/model/MacroArea.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

using namespace t740;

namespace {

constexpr int kPosA = 19; // the built-in matrix puts A (02 02 04) at position 19

// Returns a freshly cleared table. The first test shows what that means: every row has kind and
// value 0, and rows 256 to 273 carry their G codes in the second field.
AssignmentTable Cleared() {
    AssignmentTable t;
    ClearTable(t);
    return t;
}

// The default matrix of a keyboard laid out as the keyboard picture: every
// key at its position, G1-G5 as slots 1-5 and layer B's slots 10-14 at
// free positions, Fn's position a macro stop.
DefaultKeyMap PictureMatrix() {
    DefaultKeyMap m{};
    // Buttons with kNoPosition are skipped because they have no matrix slot to write.
    for (const KeyButton& b : KeyButtonTable)
        if (b.position != kNoPosition) m[b.position] = DeviceKeyCodeOfKey(b.key);
    for (int g = 0; g < 5; ++g) {
        m[GButtonTable[g].position] = DeviceKeyCodeOfGSlot(g + 1);
        // Layer B's slots 10 to 14 go to positions 120 to 124, so g = 0 puts slot 10 at position
        // 120.
        m[120 + g] = DeviceKeyCodeOfGSlot(g + 10);
    }
    m[kFnPosition] = {5, 0, 0};
    return m;
}

MacroIndexLookup NoMacros() {
    // Answers list place 0 for every id, so any macro record encodes as the first macro.
    return [](uint32_t) { return 0; };
}

// Prints type, d1 and d2 as three two-digit hex bytes, so a failing case shows a readable entry.
// The 16-byte buffer holds the 8 characters and the terminator.
std::string Hex(DeviceKeyCode c) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X", c.type, c.d1, c.d2);
    return text;
}

// Rows 256 to 264 expect 0x0301 to 0x0309 and rows 265 to 273 expect 0x1301 to 0x1309. For
// example, row 258 (G3 on layer A) expects 0x0303, which the key-map round trip below also reads
// back.
TEST(AssignmentTables, ClearedTableCarriesTheGCodes) {
    const AssignmentTable t = Cleared();
    for (int row = 0; row < kAssignmentRows; ++row) {
        uint16_t extra = 0;
        if (row >= 256 && row <= 264) extra = uint16_t(0x0301 + row - 256);
        if (row >= 265 && row <= 273) extra = uint16_t(0x1301 + row - 265);
        EXPECT_EQ(t[row], (KeyAssignment{0, extra})) << row;
    }
}

// A record is 16 bytes: two 16-bit fields followed by three 32-bit fields, each little-endian.
// Kind 4 therefore writes 04 00, and 0x89ABCDEF writes EF CD AB 89.
TEST(AssignmentTables, RecordsAndImagesAreLittleEndianFieldByField) {
    const uint8_t expected[16] = {0x04, 0x00, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89,
                                  0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x80};
    const KeyAssignment r{4, 0x1234, 0x89ABCDEF, 1, 0x80000002};
    std::array<uint8_t, 16> bytes{};
    WriteKeyAssignment(r, bytes);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected));
    EXPECT_EQ(ReadKeyAssignment(bytes), r);

    // Any image reads and writes back byte for byte, reserved fields included.
    std::vector<uint8_t> file(kProfileImageSize);
    // A fixed seed fills the image with arbitrary bytes, reserved fields included, so a failure
    // repeats and any dropped byte shows up.
    std::mt19937 rng(7);
    for (uint8_t& b : file) b = uint8_t(rng());
    auto image = std::make_unique<ProfileImage>();
    ReadProfileImage(std::span<const uint8_t, kProfileImageSize>(file), *image);
    std::vector<uint8_t> again(kProfileImageSize);
    WriteProfileImage(*image, std::span<uint8_t, kProfileImageSize>(again));
    EXPECT_EQ(again, file);
    // Records start after a 64-byte prefix, and each table takes 8192 bytes (512 records of 16).
    // Table 2, row 0x3B is therefore at 64 + 16384 + 944 = 17392.
    const size_t at = 64 + 2 * 8192 + 0x3B * 16;
    EXPECT_EQ(RecordOffset(2, 0x3B), at);
    EXPECT_EQ(image->tables[2][0x3B],
              ReadKeyAssignment(
                  std::span<const uint8_t, kProfileImageSize>(file).subspan(at).first<16>()));
    // The header is copied from the start of the file, and the device block starts at byte 32.
    EXPECT_TRUE(std::equal(image->header.begin(), image->header.end(), file.begin()));
    EXPECT_TRUE(
        std::equal(image->deviceBlock.begin(), image->deviceBlock.end(), file.begin() + 32));
}

TEST(DeviceKeyMaps, ThreeBytesPerPositionInOrder) {
    std::array<uint8_t, kDeviceKeyMapSize> bytes;
    // Byte i holds i*7, so position 1 reads bytes 3, 4 and 5 as 21, 28 and 35.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
    const DeviceKeyMap map = ReadDeviceKeyMap(bytes);
    EXPECT_EQ(map[1], (DeviceKeyCode{21, 28, 35}));
    std::array<uint8_t, kDeviceKeyMapSize> again{};
    WriteDeviceKeyMap(map, again);
    EXPECT_EQ(again, bytes);
}

// Pins the built-in matrix: 52 non-zero entries, a few fixed entries, an empty position 63, and
// A's entry decoding to 0x01E.
TEST(DefaultMatrix, BuiltInEntries) {
    const DefaultKeyMap& m = BuiltInDefaultKeyMap();
    int nonZero = 0;
    for (const DeviceKeyCode& c : m) nonZero += c != DeviceKeyCode{};
    EXPECT_EQ(nonZero, 52);
    EXPECT_EQ(m[0], (DeviceKeyCode{5, 0, 0}));
    EXPECT_EQ(m[12], (DeviceKeyCode{2, 1, 0x02}));
    EXPECT_EQ(m[53], (DeviceKeyCode{5, 2, 0x02}));
    EXPECT_EQ(m[62], (DeviceKeyCode{2, 2, 0x48}));
    EXPECT_EQ(m[63], (DeviceKeyCode{}));
    EXPECT_EQ(DecodeDeviceKeyCode(m[kPosA]), 0x01E);
}

TEST(EncodeKeyMap, AllDefaultTableGivesTheDefaultMatrix) {
    // With every key row at kind 0 and every slot row keeping its G code, each position keeps its
    // default. The result must equal the matrix, both for the built-in one and for the picture
    // one.
    for (const DefaultKeyMap& d : {BuiltInDefaultKeyMap(), PictureMatrix()})
        EXPECT_EQ(EncodeKeyMap(Cleared(), d, NoMacros()), d);
}

TEST(EncodeKeyMap, EachKindOfTheKeyAtItsPosition) {
    struct Case {
        const char* what;
        KeyAssignment record;
        DeviceKeyCode expected;
    };
    // Key A's own default entry. It is expected wherever the record keeps or falls back to the
    // default, such as program kind, media indexes and device functions past the last one, and
    // unknown kinds.
    const DeviceKeyCode def{2, 2, 0x04};
    const Case cases[] = {
        {"default", {0, 0, 0}, def},
        {"disabled", {1, 0, 0}, {0, 0, 0}},
        {"left Shift", {2, 0, 0x02A}, {2, 1, 0x02}},
        {"right Win", {2, 0, 0x15C}, {2, 1, 0x80}},
        {"Mute is not a keyboard-page key", {2, 0, 0x120}, {2, 2, 0x00}},
        {"B", {2, 0, 0x030}, {2, 2, 0x05}},
        {"Break sends Pause's usage", {2, 0, 0x146}, {2, 2, 0x48}},
        {"left button", {2, 0, 0x171}, {1, 1, 0x01}},
        {"middle button", {2, 0, 0x173}, {1, 1, 0x04}},
        {"wheel up", {2, 0, 0x161}, {1, 5, 0x01}},
        {"wheel down", {2, 0, 0x162}, {1, 5, 0xFF}},
        {"key value past 16 bits", {2, 0, 0x1001E}, {2, 2, 0x00}},
        {"program keeps the default", {3, 0, 40}, def},
        {"macro id 3 at list place 1", {4, 2, 3}, {5, 1, 1}},
        {"missing macro plays the first", {4, 0, 9}, {5, 1, 0}},
        {"stop macro", {5, 0, 0}, {5, 2, 0}},
        {"text block disables", {6, 0, 0}, {0, 0, 0}},
        {"Mute", {7, 0, 7}, {3, 0xE2, 0x00}},
        {"Mail", {7, 0, 17}, {3, 0x8A, 0x01}},
        {"media index 18", {7, 0, 18}, def},
        {"device function 10", {8, 0, 10}, {5, 5, 10}},
        {"device function 11", {8, 0, 11}, def},
        {"kind 9", {9, 0, 1}, def},
        {"kind 0xFFFF", {0xFFFF, 0, 1}, def},
    };
    // Ids 5, 3 and 7 sit at places 0, 1 and 2. Id 3 therefore encodes as 05 01 01, and the absent
    // id 9 falls back to place 0.
    const MacroList macros = [] {
        MacroList list(3);
        list[0].id = 5;
        list[1].id = 3;
        list[2].id = 7;
        return list;
    }();
    const MacroIndexLookup lookup = [&](uint32_t id) { return DeviceMacroIndex(macros, id); };
    for (const Case& c : cases) {
        // Each case starts from a new cleared table, so only row 0x01E differs. The ASSERT below
        // stops at the first position that moved.
        AssignmentTable t = Cleared();
        t[0x01E] = c.record;
        const DeviceKeyMap m = EncodeKeyMap(t, BuiltInDefaultKeyMap(), lookup);
        EXPECT_EQ(Hex(m[kPosA]), Hex(c.expected)) << c.what;
        // Nothing else moves.
        for (int p = 0; p < kKeyPositionCount; ++p)
            if (p != kPosA) {
                ASSERT_EQ(m[p], BuiltInDefaultKeyMap()[p]) << c.what << " " << p;
            }
    }
}

TEST(EncodeKeyMap, PositionsWithoutAKeyKeepTheirDefault) {
    AssignmentTable t = Cleared();
    // Every row, slots included, is disabled. Positions whose default decodes to a key become 00
    // 00 00. Positions whose default decodes to no key, such as 0 and 53, have no row and keep
    // their default.
    for (KeyAssignment& r : t) r.kind = kAssignDisabled;
    const DefaultKeyMap& d = BuiltInDefaultKeyMap();
    const DeviceKeyMap m = EncodeKeyMap(t, d, NoMacros());
    for (int p = 0; p < kKeyPositionCount; ++p) {
        const bool keyed = DecodeDeviceKeyCode(d[p]) != 0;
        EXPECT_EQ(m[p], keyed ? DeviceKeyCode{} : d[p]) << p;
    }
    EXPECT_EQ(m[0], (DeviceKeyCode{5, 0, 0}));
    EXPECT_EQ(m[53], (DeviceKeyCode{5, 2, 2}));
}

TEST(EncodeKeyMap, TwoPositionsOfOneKeyFollowItsRecordAndSlotsTheirRows) {
    // Positions 10 and 30 share key A's default, so both must follow the single record for A. G
    // slot 3 (layer A) sits at 74, and slot 12 (layer B's third) sits at 75.
    DefaultKeyMap d{};
    d[10] = {2, 2, 0x04};
    d[30] = {2, 2, 0x04};
    d[74] = DeviceKeyCodeOfGSlot(3);
    d[75] = DeviceKeyCodeOfGSlot(12);
    AssignmentTable t = Cleared();
    EXPECT_EQ(EncodeKeyMap(t, d, NoMacros()), d); // a slot of kind 0 keeps 06 A2 n
    t[0x01E] = {kAssignKey, 0, 0x02A};
    t[258].kind = kAssignMedia; // G3 on layer A
    t[258].value = 0;
    t[267] = {kAssignDisabled, GCodeOfRow(267)}; // G3 on layer B
    const DeviceKeyMap m = EncodeKeyMap(t, d, NoMacros());
    EXPECT_EQ(m[10], (DeviceKeyCode{2, 1, 2}));
    EXPECT_EQ(m[30], (DeviceKeyCode{2, 1, 2}));
    EXPECT_EQ(m[74], (DeviceKeyCode{3, 0x83, 0x01}));
    EXPECT_EQ(m[75], (DeviceKeyCode{}));

    // Decoding gives the one record; the slots keep their G codes.
    AssignmentTable back;
    // Two positions carry A's new entry, but decoding writes one record for row 0x01E. The slot
    // rows hold their G codes next to the decoded kind.
    DecodeKeyMap(m, d, back);
    EXPECT_EQ(back[0x01E], (KeyAssignment{kAssignKey, 0, 0x02A}));
    EXPECT_EQ(back[258], (KeyAssignment{kAssignMedia, 0x0303, 0}));
    EXPECT_EQ(back[267], (KeyAssignment{kAssignDisabled, 0x1303, 0}));
}

TEST(DecodeKeyMap, EachDeviceEntryAtAKeysPosition) {
    struct Case {
        DeviceKeyCode entry;
        uint16_t kind;
        uint32_t value;
    };
    // Macro entries 05 01 n decode to macro value n+1, so 05 01 FF gives 256. Keyboard entries
    // decode to the lower row, so 02 02 48 gives 0x045 rather than Break. Any entry that names no
    // key or known function becomes kind 1 with value 0.
    const Case cases[] = {
        {{0, 0, 0}, 1, 0},       {{5, 1, 2}, 4, 3},          {{5, 1, 0xFF}, 4, 256},
        {{5, 2, 0}, 5, 0},       {{5, 5, 7}, 8, 7},          {{5, 5, 0x20}, 8, 0x20},
        {{5, 3, 0}, 1, 0},       {{3, 0xE2, 0}, 7, 7},       {{3, 0x8A, 1}, 7, 17},
        {{3, 0x34, 0x12}, 1, 0}, {{1, 1, 4}, 2, 0x173},      {{1, 5, 0xFF}, 2, 0x162},
        {{1, 1, 3}, 1, 0},       {{2, 2, 0x05}, 2, 0x030},   {{2, 2, 0x48}, 2, 0x045},
        {{2, 2, 0x00}, 1, 0},    {{2, 2, 0xF1}, 2, 0x171},   {{2, 1, 0x06}, 2, 0x02A},
        {{2, 1, 0x00}, 2, 0},    {{2, 3, 0x05}, 1, 0},       {{4, 0x81, 0}, 1, 0},
        {{6, 0xA2, 1}, 1, 0},    {{0xFF, 0xFF, 0xFF}, 1, 0},
    };
    for (const Case& c : cases) {
        DeviceKeyMap m = BuiltInDefaultKeyMap();
        m[kPosA] = c.entry;
        AssignmentTable t;
        t.fill({77, 77, 77}); // the decode clears first
        DecodeKeyMap(m, BuiltInDefaultKeyMap(), t);
        AssignmentTable expected = Cleared();
        expected[0x01E] = {c.kind, 0, c.value};
        EXPECT_EQ(t, expected) << Hex(c.entry);
    }
}

TEST(DecodeKeyMap, PositionsWithoutAKeyAreSkipped) {
    DeviceKeyMap m = BuiltInDefaultKeyMap();
    // Positions 0 and 63 decode to no key in the defaults, so entries written there belong to no
    // row and decoding ignores them.
    m[0] = {2, 2, 0x04};  // default 05 00 00
    m[63] = {2, 2, 0x04}; // default 00 00 00
    AssignmentTable t;
    DecodeKeyMap(m, BuiltInDefaultKeyMap(), t);
    EXPECT_EQ(t, Cleared());
}

TEST(KeyMapRoundTrip, ProgramsComeBackAsDefaultAndMacrosByListPlace) {
    const DefaultKeyMap& d = BuiltInDefaultKeyMap();
    AssignmentTable t = Cleared();
    t[0x01E] = {kAssignProgram, 0, 12};
    AssignmentTable back;
    // A program record encodes as the default entry, so decoding gives kind 0 and the whole table
    // comes back cleared.
    DecodeKeyMap(EncodeKeyMap(t, d, NoMacros()), d, back);
    EXPECT_EQ(back, Cleared());

    // 05 01 02 is the third macro: id 3; id 3 at place 2 sends 05 01 02.
    DeviceKeyMap m = d;
    m[kPosA] = {5, 1, 2};
    DecodeKeyMap(m, d, back);
    EXPECT_EQ(back[0x01E], (KeyAssignment{kAssignMacro, 0, 3}));
    MacroList macros(3);
    // Ids 1, 2 and 3 sit at places 0, 1 and 2. The decoded id 3 therefore encodes again as 05 01
    // 02.
    for (int i = 0; i < 3; ++i) macros[i].id = uint16_t(i + 1);
    const DeviceKeyMap again =
        EncodeKeyMap(back, d, [&](uint32_t id) { return DeviceMacroIndex(macros, id); });
    EXPECT_EQ(again, m);
}

// Keys that the keyboard can be told to send and that come back as the same key.
std::vector<KeyCode> SendableKeys() {
    std::vector<KeyCode> keys;
    for (const KeyInfo& k : KeyTable)
        if (k.code && DecodeDeviceKeyCode(DeviceKeyCodeOfKey(k.code)) == k.code)
            keys.push_back(k.code);
    return keys;
}

// A random table the keyboard can hold: only keys that have a position, no
// programs or text blocks, no key mapped to itself, media and device
// function indexes in range, macros by the list places of ids 1-100.
AssignmentTable RandomRepresentableTable(std::mt19937& rng, const DefaultKeyMap& d,
                                         const std::vector<KeyCode>& sendable) {
    AssignmentTable t = Cleared();
    // The loop walks positions, so a key with two positions is drawn twice and its later draw
    // overwrites the earlier one. Empty positions are skipped, as is about a quarter of the
    // others.
    for (const DeviceKeyCode& entry : d) {
        const KeyCode own = DecodeDeviceKeyCode(entry);
        if (!own || rng() % 4 == 0) continue;
        KeyAssignment& r = t[KeyRowOfCode(own)];
        switch (rng() % 7) {
        case 0:
            r.kind = kAssignDisabled;
            break;
        case 1: {
            KeyCode key = own;
            while (key == own) key = sendable[rng() % sendable.size()];
            r.kind = kAssignKey;
            r.value = key;
            break;
        }
        case 2:
            r.kind = kAssignMacro;
            // Ids 1 to 100 pair with the test's lookup of id-1, so each fits one of the 100 places
            // and decodes back to the same id.
            r.value = 1 + rng() % 100;
            break;
        case 3:
            r.kind = kAssignStopMacro;
            break;
        case 4:
            r.kind = kAssignMedia;
            r.value = rng() % kMediaFunctionCount;
            break;
        case 5:
            r.kind = kAssignDeviceFunction;
            r.value = rng() % kDeviceFunctionCount;
            break;
        default:
            break; // stays default
        }
    }
    return t;
}

TEST(KeyMapRoundTrip, DecodeOfEncodeGivesTheTableBack) {
    const std::vector<KeyCode> sendable = SendableKeys();
    ASSERT_GT(sendable.size(), 100u);
    // Place = id - 1, and decoding turns place p into value p + 1, so macro ids survive the round
    // trip.
    const MacroIndexLookup lookup = [](uint32_t id) { return int(id) - 1; };
    std::mt19937 rng(0x4211);
    for (const DefaultKeyMap& d : {BuiltInDefaultKeyMap(), PictureMatrix()}) {
        for (int i = 0; i < 300; ++i) {
            const AssignmentTable t = RandomRepresentableTable(rng, d, sendable);
            AssignmentTable back;
            DecodeKeyMap(EncodeKeyMap(t, d, lookup), d, back);
            ASSERT_EQ(back, t) << "iteration " << i;
        }
    }
}

TEST(StringTables, KeepTheSumOfTheirSizes) {
    auto s = std::make_unique<StringTable>();
    // An entry index is table × 512 + row, so table 2, row 0x3B is entry 1083.
    const size_t a = StringTable::EntryOf(0, 0x1E);
    const size_t b = StringTable::EntryOf(2, 0x3B);
    EXPECT_EQ(a, 0x1Eu);
    EXPECT_EQ(b, 2 * 512 + 0x3Bu);
    s->Set(a, u"hello");
    s->Set(b, u"/usr/bin/x");
    // Sizes are UTF-16 bytes plus a 2-byte terminator: "hello" is 12, "/usr/bin/x" is 22, and
    // Bytes is their sum. An empty string counts 0, not 2.
    EXPECT_EQ(s->Size(a), 12u);
    EXPECT_EQ(s->Bytes(), 12u + 22u);
    s->Set(a, u"hi");
    EXPECT_EQ(s->Bytes(), 6u + 22u);
    s->Set(a, std::u16string_view(u"a\0b", 3)); // cut at the terminator
    EXPECT_EQ(s->Text(a), u"a");
    EXPECT_EQ(s->Bytes(), 4u + 22u);
    s->Clear(b);
    EXPECT_EQ(s->Bytes(), 4u);
    s->Set(a, u"");
    EXPECT_EQ(s->Size(a), 0u);
    EXPECT_EQ(s->Bytes(), 0u);
    s->Set(b, u"x");
    s->ClearAll();
    EXPECT_EQ(s->Bytes(), 0u);
    EXPECT_EQ(s->Text(b), u"");
    // Valid indexes end below kEntries, and the first one past them throws.
    EXPECT_THROW(s->Set(StringTable::kEntries, u"x"), std::out_of_range);
}

// The encoder asks for macro places while the uploader holds both locks.
TEST(Models, MacroIndexReentersTheModelLockUnderTheUploadLock) {
    // The locks are taken in this order, model then upload, which is the order the test's name
    // gives.
    std::lock_guard model(ModelLock());
    std::lock_guard upload(UploadLock());
    WorkingModel().macros.assign(2, MacroRecord{});
    WorkingModel().macros[0].id = 4;
    WorkingModel().macros[1].id = 9;
    // The upload model is emptied, so the places must come from the working model: id 9 is at
    // place 1, and the absent id 5 falls back to 0.
    UploadModel().macros.clear();
    EXPECT_NE(&WorkingModel(), &UploadModel());
    EXPECT_EQ(DeviceMacroIndex(9), 1);
    EXPECT_EQ(DeviceMacroIndex(5), 0);
    AssignmentTable t = Cleared();
    t[0x01E] = {kAssignMacro, 0, 9};
    const DeviceKeyMap m =
        EncodeKeyMap(t, BuiltInDefaultKeyMap(), [](uint32_t id) { return DeviceMacroIndex(id); });
    EXPECT_EQ(m[kPosA], (DeviceKeyCode{5, 1, 1}));
    // Clears the shared working model so that later tests start without these macros.
    WorkingModel().FreeMacros();
}

} // namespace
