/*
 * Tests the lighting code over DeviceLink against a MemoryKeyboard behind a FakePortmux. It covers
 * reading the info block and the per-profile parameter blocks, writing block fields, the view flag
 * file, the info block codec, the firmware check, control values, restoring defaults and the
 * controls each mode shows. Parameter blocks sit 42 bytes apart, profile p's at p * 42, so a
 * field's offset adds to that base. Writes go between a begin and an end packet, and the tests
 * check both the packet stream and the keyboard's memory.
 */
#include "core/lighting/Lighting.h"

#include "FakePortmux.h"
#include "MemoryKeyboard.h"
#include "core/device/DeviceLink.h"
#include "core/device/Result.h"
#include "core/lighting/ColorSetFile.h"
#include "core/lighting/LightingControls.h"
#include "core/util/AtomicFile.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace t740;
namespace fs = std::filesystem;

namespace {

class Lighting : public ::testing::Test {
protected:
    void SetUp() override {
        fake.SetResponder(keyboard.AsResponder());
        ASSERT_TRUE(link.Attach(fake.Api()).ok);
        dir = fs::temp_directory_path() / ("t740-lighting-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The file that holds the lighting view flag. It does not exist until a test writes it.
        wskb = dir / "wskb.ini";
    }
    void TearDown() override { fs::remove_all(dir); }
    // The parameter writes since the last call, as (address, bytes).
    std::vector<std::pair<int, std::vector<uint8_t>>> ParamWrites() {
        // The payload starts 8 bytes into the packet and runs for PacketLength bytes.
        std::vector<std::pair<int, std::vector<uint8_t>>> out;
        for (const auto& w : fake.Writes()) {
            const uint8_t* p = w.packet.data();
            if (PacketCommand(p) == CMD_WRITE_PARAM)
                out.emplace_back(PacketAddress(p),
                                 std::vector<uint8_t>(p + 8, p + 8 + PacketLength(p)));
        }
        return out;
    }
    fake::MemoryKeyboard keyboard;
    fake::FakePortmux fake;
    DeviceLink link;
    fs::path dir, wskb;
};

// Profile 1 is current, so block 1 at address 42 is decoded. The mode slots from byte 12 read 1,
// 0, 5, 20: the zero is skipped and the list goes on, giving 1, 5, 20, with 5 at index 1 and 7 not
// found as -1. A stored report rate of 7 reads as 3, and with no view flag file the view is off.
TEST_F(Lighting, ReadsTheCurrentProfilesBlockAndTheModeList) {
    keyboard.info[10] = 1;
    keyboard.info[12] = 1;
    keyboard.info[13] = 0; // an empty slot, not an end mark
    keyboard.info[14] = 5;
    keyboard.info[15] = 20;
    auto& b1 = keyboard.params;
    b1[42 + 0] = 5; // mode
    b1[42 + 1] = 4; // brightness
    b1[42 + 4] = 1; // multicolour
    b1[42 + 5] = 0x10;
    b1[42 + 6] = 0x20;
    b1[42 + 7] = 0x30;
    b1[42 + 15] = 7; // report rate past the buttons
    b1[42 + 23] = 2; // colour set
    LightingState s;
    ASSERT_EQ(ReadLightingState(link, s, wskb), kResultOk);
    EXPECT_EQ(s.currentProfile, 1);
    EXPECT_EQ(s.modeTable.Modes(), (std::vector<LightingMode>{1, 5, 20}));
    EXPECT_EQ(s.modeTable.ModeOfIndex(1), 5);
    EXPECT_EQ(s.modeTable.IndexOfMode(5), 1);
    EXPECT_EQ(s.modeTable.IndexOfMode(7), -1);
    EXPECT_EQ(s.mode, 5);
    EXPECT_EQ(s.brightness, 4);
    EXPECT_TRUE(s.multicolor);
    EXPECT_EQ(s.effectColor, MakeColor(0x10, 0x20, 0x30));
    EXPECT_EQ(s.reportRate, 3);
    EXPECT_EQ(s.colorSet, 2);
    EXPECT_FALSE(s.lightingViewOn);
    // Begin, three block reads, end; each read asks 56 bytes at p * 42.
    std::vector<int> reads;
    for (const auto& w : fake.Writes())
        if (PacketCommand(w.packet.data()) == CMD_READ_PARAM)
            reads.push_back(PacketAddress(w.packet.data()));
    EXPECT_EQ(reads, (std::vector<int>{0, 42, 84}));
}

// A busy info reply clears the mode table and the supported modes, but the mode and the cached
// blocks keep what they held.
TEST_F(Lighting, FailedInfoReadEmptiesOnlyTheModeList) {
    LightingState s;
    s.mode = 9;
    s.blocks[0][0] = 9;
    s.supportedModes[0] = 3;
    keyboard.failInfo = true;
    EXPECT_EQ(ReadLightingState(link, s, wskb), kResultBusy); // the reply said busy
    EXPECT_EQ(s.modeTable.Count(), 0);
    EXPECT_EQ(s.supportedModes[0], 0);
    EXPECT_EQ(s.mode, 9);
    EXPECT_EQ(s.blocks[0][0], 9);
}

struct FieldCase {
    int profile;
    uint16_t offset;
    int address;
};

class BlockWrite : public Lighting, public ::testing::WithParamInterface<FieldCase> {};

// There is one write at the block's address, and both the keyboard and the cached block for that
// profile hold the new byte.
TEST_P(BlockWrite, GoesToTheCurrentProfilesBlock) {
    LightingState s;
    s.currentProfile = GetParam().profile;
    ASSERT_EQ(WriteBlockBytes(link, s, GetParam().offset, {1}), kResultOk);
    const auto writes = ParamWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].first, GetParam().address);
    EXPECT_EQ(keyboard.params[size_t(GetParam().address)], 1);
    EXPECT_EQ(s.blocks[size_t(GetParam().profile)][GetParam().offset], 1);
}

// Worked addresses: 1*42+4 = 46 for multicolour, 2*42+1 = 85 for brightness, 0*42+23 = 23 for the
// colour set.
INSTANTIATE_TEST_SUITE_P(Cases, BlockWrite,
                         ::testing::Values(FieldCase{1, block::kMulticolor, 46},
                                           FieldCase{2, block::kBrightness, 85},
                                           FieldCase{0, block::kColorSet, 23}));

// The multicolour field at offset 4 is given second but written first, at 84+4 = 88. The colour at
// offset 5 follows at 89 with its three bytes, all inside one begin and end.
TEST_F(Lighting, TwoFieldsShareOneBeginEndLowestOffsetFirst) {
    LightingState s;
    s.currentProfile = 2;
    ASSERT_EQ(
        WriteBlockBytes(
            link, s, {BlockField{block::kColor, {1, 2, 3}}, BlockField{block::kMulticolor, {0}}}),
        kResultOk);
    std::vector<uint8_t> commands;
    for (const auto& w : fake.Writes()) commands.push_back(PacketCommand(w.packet.data()));
    EXPECT_EQ(commands,
              (std::vector<uint8_t>{CMD_BEGIN, CMD_WRITE_PARAM, CMD_WRITE_PARAM, CMD_END}));
    const auto writes = ParamWrites();
    EXPECT_EQ(writes[0].first, 84 + 4);
    EXPECT_EQ(writes[1].first, 84 + 5);
    EXPECT_EQ(writes[1].second, (std::vector<uint8_t>{1, 2, 3}));
}

// Refresh turns the view on when the file says on but never turns it off. ProfileReload takes the
// file's value either way.
TEST_F(Lighting, ViewFlagRefreshSetsOnlyOnWhileReloadFollowsTheFile) {
    LightingState s;
    s.lightingViewOn = true;
    ASSERT_TRUE(WriteLightingViewFlag(wskb, false));
    ASSERT_EQ(ReadLightingState(link, s, wskb, LightingRead::Refresh), kResultOk);
    EXPECT_TRUE(s.lightingViewOn); // a stored "0" leaves it as it was
    ASSERT_EQ(ReadLightingState(link, s, wskb, LightingRead::ProfileReload), kResultOk);
    EXPECT_FALSE(s.lightingViewOn);
    ASSERT_TRUE(WriteLightingViewFlag(wskb, true));
    ASSERT_EQ(ReadLightingState(link, s, wskb, LightingRead::Refresh), kResultOk);
    EXPECT_TRUE(s.lightingViewOn);
}

// Byte 23 of profile 0's block holds the colour set: a profile reload keeps the index the state
// had, while a refresh reads the keyboard's 3.
TEST_F(Lighting, ProfileReloadKeepsTheColorSetIndex) {
    keyboard.params[23] = 3;
    LightingState s;
    s.colorSet = 1;
    ASSERT_EQ(ReadLightingState(link, s, wskb, LightingRead::ProfileReload), kResultOk);
    EXPECT_EQ(s.colorSet, 1);
    ASSERT_EQ(ReadLightingState(link, s, wskb, LightingRead::Refresh), kResultOk);
    EXPECT_EQ(s.colorSet, 3);
}

TEST(InfoBlock, DecodesAndEncodesEveryByte) {
    // Every byte differs (i*5+1), so a field decoded from the wrong byte, or a byte lost in
    // Encode, shows up.
    std::array<uint8_t, 44> raw;
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i * 5 + 1);
    const InfoBlock info = InfoBlock::Decode(raw);
    // The firmware version is little-endian in bytes 8 and 9, and byte 11 counts macro memory in
    // units of 128 bytes.
    EXPECT_EQ(info.firmwareVersion, uint16_t(raw[8] | raw[9] << 8));
    EXPECT_EQ(info.currentProfile, raw[10]);
    EXPECT_EQ(info.MacroCapacityBytes(), raw[11] * 128);
    EXPECT_EQ(info.Encode(), raw);
}

TEST(FirmwareCheck, TooLowOnlyBetweenZeroAndTheMinimum) {
    // Values 1 to 0x0103 are too low. 0, and 0x0104 and above, are not.
    EXPECT_TRUE(FirmwareTooLow(0x0103));
    EXPECT_TRUE(FirmwareTooLow(1));
    EXPECT_FALSE(FirmwareTooLow(0));
    EXPECT_FALSE(FirmwareTooLow(0x0104));
    EXPECT_FALSE(FirmwareTooLow(0x0200));
}

} // namespace

// The script answers the begin, refuses the first write, and answers the second write and the end.
// Sorting puts multicolour at offset 4 first, so that write is the refused one. The colour write
// still goes out, the result reports the refusal, and the cache keeps multicolour 1 while taking
// the new colour.
TEST_F(Lighting, AFieldTheKeyboardRefusedIsSentOnButNotKept) {
    LightingState s;
    s.currentProfile = 1;
    s.blocks[1][block::kMulticolor] = 1;
    fake.Script({fake::Respond(), fake::Refuse(), fake::Respond(), fake::Respond()});
    EXPECT_EQ(
        WriteBlockBytes(
            link, s, {BlockField{block::kMulticolor, {0}}, BlockField{block::kColor, {7, 8, 9}}}),
        kResultWriteRefused);
    std::vector<uint8_t> commands;
    for (const auto& w : fake.Writes()) commands.push_back(PacketCommand(w.packet.data()));
    EXPECT_EQ(commands,
              (std::vector<uint8_t>{CMD_BEGIN, CMD_WRITE_PARAM, CMD_WRITE_PARAM, CMD_END}));
    EXPECT_EQ(s.blocks[1][block::kMulticolor], 1); // what the keyboard still holds
    EXPECT_EQ(s.blocks[1][block::kColor + 2], 9);
}

TEST_F(Lighting, ControlsWriteTheKeyboardsOwnValues) {
    // The slider's 5 is the keyboard's fastest, 0.
    for (int shown = 0; shown <= kSpeedSteps; ++shown) {
        // The slider and the keyboard count speed in opposite directions: StoredSpeed(shown) is
        // kSpeedSteps - shown and ShownSpeed reverses it, while a stored 9, past the range, shows
        // as 0.
        EXPECT_EQ(StoredSpeed(shown), kSpeedSteps - shown);
        EXPECT_EQ(ShownSpeed(StoredSpeed(shown)), shown);
    }
    EXPECT_EQ(ShownSpeed(9), 0);
    LightingState s;
    s.multicolor = true;
    // Mode 5 writes the mode and the multicolour flag, here 1 from s.multicolor. Mode 4 writes the
    // mode alone.
    const auto mode5 = ModeFields(s, 5);
    ASSERT_EQ(mode5.size(), 2u);
    EXPECT_EQ(mode5[1].offset, block::kMulticolor);
    EXPECT_EQ(mode5[1].bytes, std::vector<uint8_t>{1});
    EXPECT_EQ(ModeFields(s, 4).size(), 1u);
    // Setting an effect colour turns multicolour off first, then writes the three colour bytes.
    const auto color = EffectColorFields(MakeColor(1, 2, 3));
    EXPECT_EQ(color[0].bytes, std::vector<uint8_t>{0}); // multicolour off
    EXPECT_EQ(color[1].bytes, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(Lighting, RestoreWritesTheDefaultBlockAndTheColorSetTemplate) {
    LightingState s;
    s.currentProfile = 2;
    s.modeTable = ModeTable::FromSupported(std::array<uint8_t, InfoBlock::kModeSlots>{1, 20});
    const fs::path colorTemplate = dir / "template.userd";
    ASSERT_TRUE(WriteFileAtomically(colorTemplate, "[PRESENT]\nSET=1\n"));
    // Profile 2's colour set file becomes a copy of the template, and its block at 84 gets
    // kDefaultLightingBlock.
    const LightingRestore restore = RestoreDefaultLighting(link, s, dir, colorTemplate);
    EXPECT_EQ(restore.result, kResultOk);
    EXPECT_TRUE(restore.unwritableFile.empty());
    std::string copied;
    ASSERT_TRUE(ReadWholeFile(ColorSetFilePath(dir, 2), copied));
    EXPECT_EQ(copied, "[PRESENT]\nSET=1\n");
    for (size_t i = 0; i < kDefaultLightingBlock.size(); ++i)
        EXPECT_EQ(keyboard.params[84 + i], kDefaultLightingBlock[i]) << i;

    // A folder in profile 1's file place: nothing goes to the keyboard, so
    // file and keyboard still agree.
    s.currentProfile = 1;
    fs::create_directories(ColorSetFilePath(dir, 1));
    const size_t writes = fake.Writes().size();
    const auto params = keyboard.params;
    // The file is tried before the keyboard. Its failure returns the path and the error text, and
    // the keyboard's memory and the packet count stay as they were.
    const LightingRestore refused = RestoreDefaultLighting(link, s, dir, colorTemplate);
    EXPECT_EQ(refused.unwritableFile, ColorSetFilePath(dir, 1));
    EXPECT_NE(refused.fileError.find("it is a directory"), std::string::npos) << refused.fileError;
    EXPECT_EQ(fake.Writes().size(), writes);
    EXPECT_EQ(keyboard.params, params);
}

namespace {

// What each mode shows in the lighting view, and whether its mode write
// carries the multicolour flag.
struct ModeRow {
    const char* name;
    LightingMode mode;
    unsigned groups;
    DirectionPlace place;
    DirectionWords words;
    bool writesMulticolor;
};
// Prints a row by its name, so a failing case names its mode.
std::ostream& operator<<(std::ostream& os, const ModeRow& r) {
    return os << r.name;
}

// Short names let each row of the table fit on one line.
constexpr unsigned kList = kModeGroup, kSpeed = kSpeedGroup, kDirection = kDirectionGroup,
                   kFirst = kFirstColorGroup, kSecond = kSecondColorGroup,
                   kChoice = kColorChoiceGroup, kPerKey = kPerKeyGroup;
constexpr auto kPlace1 = DirectionPlace::kFirst, kPlace2 = DirectionPlace::kSecond,
               kPlace3 = DirectionPlace::kThird;
constexpr auto kLeftRight = DirectionWords::kLeftRight, kUpDown = DirectionWords::kUpDown,
               kOutIn = DirectionWords::kOutIn;

class ModeControlsOf : public ::testing::TestWithParam<ModeRow> {};

TEST_P(ModeControlsOf, ShowsItsGroupsAndWritesItsFlag) {
    const ModeRow& row = GetParam();
    // A mode is Known exactly when it shows some group, and modes such as 19, 21 and 255 show
    // none. ModeFields gives two fields only for modes whose write carries the multicolour flag.
    const ModeControls c = ControlsOfMode(row.mode);
    EXPECT_EQ(c.groups, row.groups);
    EXPECT_EQ(c.Known(), row.groups != 0);
    EXPECT_EQ(c.directionPlace, row.place);
    EXPECT_EQ(c.directionWords, row.words);
    EXPECT_EQ(c.writesMulticolor, row.writesMulticolor);
    LightingState s;
    EXPECT_EQ(ModeFields(s, row.mode).size(), row.writesMulticolor ? 2u : 1u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Modes, ModeControlsOf, ::testing::Values(
    ModeRow{"wave",              1,  kList | kSpeed | kDirection | kSecond, kPlace2, kLeftRight, true},
    ModeRow{"flow",              2,  kList | kSpeed | kDirection | kSecond, kPlace2, kLeftRight, true},
    ModeRow{"snake",             3,  kList | kSpeed | kDirection | kSecond, kPlace2, kLeftRight, true},
    ModeRow{"spectrum",          4,  kList | kSpeed,                        kPlace1, kLeftRight, false},
    ModeRow{"breathing",         5,  kList | kSpeed | kSecond,              kPlace1, kLeftRight, true},
    ModeRow{"static",            6,  kList | kFirst,                        kPlace1, kLeftRight, false},
    ModeRow{"reactive",          7,  kList | kSpeed | kSecond,              kPlace1, kLeftRight, true},
    ModeRow{"cross",             8,  kList | kSpeed | kSecond,              kPlace1, kLeftRight, true},
    ModeRow{"laser",             9,  kList | kSpeed | kSecond,              kPlace1, kLeftRight, true},
    ModeRow{"starlight",         10, kList | kSpeed | kSecond,              kPlace1, kLeftRight, false},
    ModeRow{"rainbow",           11, kList | kSpeed,                        kPlace1, kLeftRight, false},
    ModeRow{"vertical_wave",     12, kList | kSpeed | kDirection,           kPlace3, kUpDown,    false},
    ModeRow{"ripple",            13, kList | kSpeed | kSecond,              kPlace1, kLeftRight, true},
    ModeRow{"fireworks",         14, kList | kSpeed | kSecond,              kPlace1, kLeftRight, true},
    ModeRow{"raindrops",         15, kList | kSpeed | kSecond,              kPlace1, kLeftRight, true},
    ModeRow{"continuous_ripple", 16, kList | kFirst,                        kPlace1, kLeftRight, false},
    ModeRow{"preset_colors",     17, kList | kChoice,                       kPlace1, kLeftRight, false},
    ModeRow{"radial_wave",       18, kList | kDirection,                    kPlace1, kOutIn,     false},
    ModeRow{"per_key",           20, kList | kPerKey,                       kPlace1, kLeftRight, false},
    // Modes the tool does not know show nothing but the switch.
    ModeRow{"none",              0,  0,                                     kPlace1, kLeftRight, false},
    ModeRow{"unknown_19",        19, 0,                                     kPlace1, kLeftRight, false},
    ModeRow{"unknown_21",        21, 0,                                     kPlace1, kLeftRight, false},
    ModeRow{"byte_255",          255, 0,                                    kPlace1, kLeftRight, false}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
