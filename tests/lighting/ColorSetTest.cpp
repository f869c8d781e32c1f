/*
 * Tests colour value parsing and the per-key colour sets: painting a key, changing the base
 * colour, loading a set and installing the template. Each fixture test runs DeviceLink against a
 * FakePortmux that answers as a MemoryKeyboard, so both the packets written and the keyboard's
 * colour memory can be checked. Colour set files go to a folder of the process's own. The lighting
 * state offers modes 1, 5 and 20, and 20 is the per-key mode that PaintKey needs.
 */
#include "FakePortmux.h"
#include "MemoryKeyboard.h"
#include "core/device/DeviceLink.h"
#include "core/lighting/KeyColors.h"
#include "core/util/AtomicFile.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace t740;
namespace fs = std::filesystem;

namespace {

struct ParseCase {
    const char* text;
    Color color;
    int flag;
};

class ColorValue : public ::testing::TestWithParam<ParseCase> {};

// Each field is clamped to 0..255, even one too long for any integer. Spaces around fields are
// accepted and a missing flag is 0. From a field that is not a number on, the fields read as 0, so
// "12,x,5" gives 12,0,0.
TEST_P(ColorValue, ParsesLikeTheFileReader) {
    const ParsedColor p = ParseColorValue(GetParam().text);
    EXPECT_EQ(p.color, GetParam().color);
    EXPECT_EQ(p.flag, GetParam().flag);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColorValue,
    ::testing::Values(ParseCase{"255,0,0,1", MakeColor(255, 0, 0), 1},
                      ParseCase{"1, 2 ,3", MakeColor(1, 2, 3), 0},
                      ParseCase{"300,-5,7", MakeColor(255, 0, 7), 0}, // clamped, not wrapped
                      ParseCase{"99999999999999999999,1,1", MakeColor(255, 1, 1), 0},
                      ParseCase{"abc", 0, 0}, ParseCase{"", 0, 0},
                      ParseCase{"12,x,5", MakeColor(12, 0, 0), 0}));

class ColorSets : public ::testing::Test {
protected:
    void SetUp() override {
        fake.SetResponder(keyboard.AsResponder());
        ASSERT_TRUE(link.Attach(fake.Api()).ok);
        dir = fs::temp_directory_path() / ("t740-colorset-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        lighting.modeTable = ModeTable::FromSupported(std::array<uint8_t, 32>{1, 5, 20});
    }
    void TearDown() override { fs::remove_all(dir); }
    // Other packets, such as begin and end, are left out.
    std::vector<fake::Recorded> ColorWrites() {
        std::vector<fake::Recorded> out;
        for (const auto& w : fake.Writes())
            if (PacketCommand(w.packet.data()) == CMD_WRITE_KEYCOLORS) out.push_back(w);
        return out;
    }
    fake::MemoryKeyboard keyboard;
    fake::FakePortmux fake;
    DeviceLink link;
    fs::path dir;
    LightingState lighting;
    KeyColorTable table;
};

// Reading a file that does not exist gives the defaults rather than failing.
TEST_F(ColorSets, MissingFileGivesTheDefaults) {
    ColorSetFile file(ColorSetFilePath(dir, 0));
    EXPECT_EQ(file.PresentSet(), 0);
    EXPECT_EQ(file.SetName(3), "0");
    const KeyColorEntry e = file.KeyEntry(1, 61);
    EXPECT_EQ(e.color, MakeColor(255, 0, 0));
    EXPECT_TRUE(e.followsBase);
    const ColorSetSettings s = file.Settings(2);
    EXPECT_EQ(s.tool, 0);
    EXPECT_EQ(s.baseColor, 0u);
}

// Tool 1 paints with the base colour, here 1,2,3, so the key follows the base. One three-byte
// colour write goes to the keyboard, set 2's section in profile 1's file gets the colour with flag
// 1, and profile 1's table takes the colour.
TEST_F(ColorSets, PaintingAWithTheBaseBrushInSetTwoOfProfileOne) {
    lighting.currentProfile = 1;
    ColorSetState state;
    state.set = 2;
    // The fields are, in order, tool, base colour and brush colour.
    state.settings = ColorSetSettings{1, MakeColor(1, 2, 3), MakeColor(9, 9, 9)};
    ColorSetFile file(ColorSetFilePath(dir, 1));
    const auto painted = PaintKey(link, lighting, state, file, table, 61);
    ASSERT_TRUE(painted);
    EXPECT_TRUE(painted->followsBase);
    const auto writes = ColorWrites();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(PacketAddress(writes[0].packet.data()), 1207);
    EXPECT_EQ(PacketLength(writes[0].packet.data()), 3);
    EXPECT_EQ(keyboard.colors[1207], 1);
    EXPECT_EQ(keyboard.colors[1209], 3);
    EXPECT_EQ(ColorSetFile(ColorSetFilePath(dir, 1)).KeyEntry(2, 61).followsBase, true);
    std::string text;
    ASSERT_TRUE(ReadWholeFile(ColorSetFilePath(dir, 1), text));
    EXPECT_NE(text.find("[Mode2]\n61=1,2,3,1"), std::string::npos) << text;
    EXPECT_EQ(table.colors[1][61], MakeColor(1, 2, 3));
}

// No per-key mode, an unknown tool, or a position of -1 each make PaintKey return nothing, with no
// packet sent and no file created.
TEST_F(ColorSets, PaintDoesNothingWithoutThePerKeyModeOrWithAnUnknownTool) {
    ColorSetState state;
    ColorSetFile file(ColorSetFilePath(dir, 0));
    LightingState mode5;
    mode5.modeTable = ModeTable::FromSupported(std::array<uint8_t, 32>{1, 5});
    EXPECT_FALSE(PaintKey(link, mode5, state, file, table, 61));
    state.settings.tool = 2;
    EXPECT_FALSE(PaintKey(link, lighting, state, file, table, 61));
    EXPECT_FALSE(PaintKey(link, lighting, ColorSetState{}, file, table, -1)); // no light
    EXPECT_TRUE(fake.Writes().empty());
    EXPECT_FALSE(fs::exists(ColorSetFilePath(dir, 0)));
}

// Keys 61 and 139 follow the base colour. Key 62 was painted with the brush and must keep its
// colour.
TEST_F(ColorSets, BaseColorChangeRepaintsOnlyTheFollowers) {
    ColorSetState state;
    state.settings = ColorSetSettings{0, MakeColor(10, 10, 10), MakeColor(50, 60, 70)};
    ColorSetFile file(ColorSetFilePath(dir, 0));
    const std::vector<int> positions = {61, 62, 139};
    table.colors[0][61] = MakeColor(10, 10, 10);
    table.followsBase[0][61] = true;
    table.colors[0][62] = MakeColor(50, 60, 70); // painted with the brush
    table.followsBase[0][62] = false;
    table.colors[0][139] = MakeColor(10, 10, 10);
    table.followsBase[0][139] = true;

    // Setting the base colour it already has repaints nothing and sends nothing.
    EXPECT_TRUE(
        ChangeBaseColor(link, 0, state, file, table, positions, MakeColor(10, 10, 10)).empty());
    EXPECT_TRUE(fake.Writes().empty());

    const auto repainted =
        ChangeBaseColor(link, 0, state, file, table, positions, MakeColor(0, 0, 200));
    EXPECT_EQ(repainted, (std::vector<int>{61, 139}));
    EXPECT_EQ(table.colors[0][62], MakeColor(50, 60, 70));
    // Keyboard colour memory holds three bytes per position: 61*3+2 is key 61's third byte, now
    // 200, while 62*3 still holds 50.
    EXPECT_EQ(keyboard.colors[61 * 3 + 2], 200);
    EXPECT_EQ(keyboard.colors[62 * 3], 50);
    ColorSetFile back(ColorSetFilePath(dir, 0));
    EXPECT_EQ(back.Settings(0).baseColor, MakeColor(0, 0, 200));
    EXPECT_EQ(back.KeyEntry(0, 139).color, MakeColor(0, 0, 200));
    EXPECT_TRUE(back.KeyEntry(0, 62).followsBase); // never saved: still the default

    // The upload: 8 chunks of 54 bytes at 54k; the last one's tail past
    // position 139 is zero.
    const auto writes = ColorWrites();
    ASSERT_EQ(writes.size(), 8u);
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(PacketAddress(writes[k].packet.data()), 54 * k);
        EXPECT_EQ(PacketLength(writes[k].packet.data()), 54);
    }
    // The payload starts 8 bytes into the packet. 8 chunks of 54 bytes cover 144 positions, the
    // last chunk starts at position 126, so position 139's third byte is at (139-126)*3+2 = 41 and
    // bytes 42 to 53 are zero.
    const uint8_t* last = writes[7].packet.data() + 8;
    EXPECT_EQ(last[(139 - 126) * 3 + 2], 200);
    for (int i = (140 - 126) * 3; i < 54; ++i) EXPECT_EQ(last[i], 0) << i;
}

// A set is loaded wholly from the file: present set, names, settings and key colours, with unsaved
// keys at the default red following the base. The keyboard gets only a begin and an end, and no
// colour write.
TEST_F(ColorSets, LoadReadsThePresentSetAndSendsAnEmptyBeginEnd) {
    ColorSetFile file(ColorSetFilePath(dir, 2));
    file.SetPresentSet(3);
    file.SetSetName(3, "Night");
    file.SaveColorSetSettings(3, ColorSetSettings{1, MakeColor(1, 1, 1), MakeColor(2, 2, 2)});
    file.SaveKeyColor(3, 61, KeyColorEntry{MakeColor(0, 255, 0), false});
    ColorSetState state;
    const std::vector<int> positions = {61, 74};
    ASSERT_EQ(
        LoadColorSet(link, ColorSetFile(ColorSetFilePath(dir, 2)), 2, positions, state, table),
        kResultOk);
    LoadColorSetNames(ColorSetFile(ColorSetFilePath(dir, 2)), state);
    EXPECT_EQ(state.set, 3);
    EXPECT_EQ(state.names[3], "Night");
    EXPECT_EQ(state.names[0], "0");
    EXPECT_EQ(state.settings.tool, 1);
    EXPECT_EQ(table.colors[2][61], MakeColor(0, 255, 0));
    EXPECT_FALSE(table.followsBase[2][61]);
    EXPECT_EQ(table.colors[2][74], MakeColor(255, 0, 0));
    EXPECT_TRUE(table.followsBase[2][74]);
    std::vector<uint8_t> commands;
    for (const auto& w : fake.Writes()) commands.push_back(PacketCommand(w.packet.data()));
    EXPECT_EQ(commands, (std::vector<uint8_t>{CMD_BEGIN, CMD_END}));
}

TEST_F(ColorSets, FollowsBaseComparesWithTheKeyboardsBaseColor) {
    // Only the first byte of profile 1's base colour is set, so the base compares as 7,0,0: 7,0,0
    // matches it and 7,0,1 does not.
    lighting.blocks[1][block::kBaseColor] = 7;
    table.colors[1][61] = MakeColor(7, 0, 0);
    table.colors[1][62] = MakeColor(7, 0, 1);
    const std::vector<int> positions = {61, 62};
    RecomputeFollowsBase(lighting, positions, table);
    EXPECT_TRUE(table.followsBase[1][61]);
    EXPECT_FALSE(table.followsBase[1][62]);
    EXPECT_TRUE(table.followsBase[0][61]); // profile 0: black key, black base
}

TEST(LightPositions, CoverTheKeyButtonsGOneToFiveAndFn) {
    // There are 109 positions: 103 key buttons, five G keys and Fn. The checks fix where the G
    // keys and Fn sit in the list.
    const auto& positions = LightPositions();
    // Every key button but the right Win key has a light.
    ASSERT_EQ(positions.size(), 103u + 5u + 1u);
    EXPECT_EQ(positions[103], 74);
    EXPECT_EQ(positions[107], 76);
    EXPECT_EQ(positions.back(), 105);
    std::vector<int> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()),
              sorted.end()); // no two keys share a light
}

// The template is copied for all three profiles, and each copy then reads present set 1. A
// template that does not exist gives false.
TEST_F(ColorSets, TemplateInstallsForAllThreeProfiles) {
    const fs::path tmpl = dir / "UserDengColor_3.userd";
    ASSERT_TRUE(WriteFileAtomically(tmpl, "[PRESENTMODE]\nmode=1\n"));
    ASSERT_TRUE(InstallColorSetFiles(dir, tmpl));
    for (int p = 0; p < 3; ++p) EXPECT_EQ(ColorSetFile(ColorSetFilePath(dir, p)).PresentSet(), 1);
    EXPECT_FALSE(InstallColorSetFiles(dir, dir / "missing"));
}

} // namespace
