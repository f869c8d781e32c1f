// The SDK's packets: the header, the requests' parsers and the controller
// description in each layout, read back as a client of that layout reads it.
#include "core/sdk/SdkPacket.h"

#include "core/sdk/SdkController.h"

#include <gtest/gtest.h>
#include <optional>

using namespace t740;
using namespace t740::sdk;

namespace {

// Takes the first kHeaderSize bytes of a packet; v must hold at least that many, since copy_n
// reads exactly kHeaderSize.
std::array<uint8_t, kHeaderSize> Bytes16(std::vector<uint8_t> v) {
    std::array<uint8_t, kHeaderSize> out{};
    std::copy_n(v.begin(), kHeaderSize, out.begin());
    return out;
}

// Header fields are little endian: id 1050 is 0x041A, so bytes 8 and 9 are 0x1A then 0x04.
// Changing byte 3 spoils the magic. A size of kMaxPayload passes and one more is refused. A packet
// carrying one U32 payload has 4 in its size field.
TEST(SdkHeader, ReadsLittleEndianAndRefusesBadOnes) {
    const auto good = EncodeHeader({2, 1050, 0x01020304 & 0xFFFFF});
    Header h;
    ASSERT_EQ(ParseHeader(good, h), HeaderError::kNone);
    EXPECT_EQ(h.device, 2u);
    EXPECT_EQ(h.id, 1050u);
    EXPECT_EQ(h.size, 0x01020304u & 0xFFFFF);
    EXPECT_EQ(good[8], 0x1A); // 1050 low byte first
    EXPECT_EQ(good[9], 0x04);

    auto magic = good;
    magic[3] = 'C';
    EXPECT_EQ(ParseHeader(magic, h), HeaderError::kMagic);
    EXPECT_EQ(ParseHeader(EncodeHeader({0, 0, kMaxPayload}), h), HeaderError::kNone);
    EXPECT_EQ(ParseHeader(EncodeHeader({0, 0, kMaxPayload + 1}), h), HeaderError::kTooLarge);
    EXPECT_EQ(ParseHeader(Bytes16(EncodePacket(0, 40, U32Payload(5))), h), HeaderError::kNone);
    EXPECT_EQ(h.size, 4u);
}

// Builds an LED update payload: a U32 data size, an optional U32 zone, a U16 count and one RGB per
// colour. The size is patched last to the total minus dataSizeDelta. countOverride writes a count
// that differs from the colours actually sent.
std::vector<uint8_t> LedPayload(uint32_t dataSizeDelta, std::vector<Color> colors,
                                std::optional<uint32_t> zone = std::nullopt,
                                size_t countOverride = SIZE_MAX) {
    Writer w;
    w.U32(0);
    if (zone) w.U32(*zone);
    w.U16(uint16_t(countOverride == SIZE_MAX ? colors.size() : countOverride));
    for (Color c : colors) w.Rgb(c);
    w.PatchU32(0, uint32_t(w.Size() - dataSizeDelta));
    return w.Bytes();
}

TEST(SdkLedUpdates, ColoursByTheDataSizeAndCount) {
    const std::vector<Color> colors = {MakeColor(1, 2, 3), MakeColor(255, 0, 128)};
    // The second argument decides how the size is counted. At 5 only the size that includes its
    // own four bytes passes, while at 4 (3 for zones) the size without them passes. A size eight
    // short fits neither.
    const auto all = ParseUpdateLeds(LedPayload(0, colors), 5);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->colors, colors);
    const auto zone = ParseUpdateZoneLeds(LedPayload(0, colors, 7), 5);
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->zone, 7u);
    EXPECT_EQ(zone->colors, colors);

    // Older clients count the data without its own size field.
    EXPECT_TRUE(ParseUpdateLeds(LedPayload(4, colors), 4));
    EXPECT_TRUE(ParseUpdateZoneLeds(LedPayload(4, colors, 0), 3));
    EXPECT_FALSE(ParseUpdateLeds(LedPayload(4, colors), 5));
    EXPECT_FALSE(ParseUpdateLeds(LedPayload(8, colors), 4));

    // A count that does not match the bytes, or a cut payload.
    EXPECT_FALSE(ParseUpdateLeds(LedPayload(0, colors, std::nullopt, 3), 5));
    EXPECT_FALSE(ParseUpdateLeds(LedPayload(0, colors, std::nullopt, 1), 5));
    auto cut = LedPayload(0, colors);
    // Five bytes keep the size field and one byte of the count, so the read runs out.
    cut.resize(5);
    EXPECT_FALSE(ParseUpdateLeds(cut, 4));
    EXPECT_FALSE(ParseUpdateLeds({}, 0));
}

// A single-LED update is exactly eight bytes: a U32 LED index, three colour bytes and one more
// byte. Seven or twelve bytes are refused.
TEST(SdkLedUpdates, SingleLedIsEightBytes) {
    const auto one = ParseUpdateSingleLed(std::vector<uint8_t>{5, 0, 0, 0, 9, 8, 7, 0});
    ASSERT_TRUE(one);
    EXPECT_EQ(one->led, 5);
    EXPECT_EQ(one->color, MakeColor(9, 8, 7));
    EXPECT_FALSE(ParseUpdateSingleLed(std::vector<uint8_t>{5, 0, 0, 0, 9, 8, 7}));
    EXPECT_FALSE(ParseUpdateSingleLed(std::vector<uint8_t>(12)));
}

Mode SampleMode() {
    Mode m;
    m.name = "Wave";
    m.value = 1;
    m.flags = kHasSpeed | kHasDirectionLR | kHasBrightness | kHasModeSpecificColor;
    m.speedMax = 5;
    m.brightnessMax = 5;
    m.colorsMin = m.colorsMax = 1;
    m.speed = 4;
    m.brightness = 3;
    m.direction = kRight;
    m.colorMode = kColorModeSpecific;
    m.colors = {MakeColor(10, 20, 30)};
    return m;
}

// Mode update payload: a U32 size, an I32 mode index, then the mode block in layout version. The
// size is patched last, minus dataSizeDelta, as in LedPayload.
std::vector<uint8_t> ModePayload(const Mode& m, int32_t index, uint32_t version,
                                 uint32_t dataSizeDelta = 0) {
    Writer w;
    w.U32(0);
    w.I32(index);
    WriteMode(w, m, version);
    w.PatchU32(0, uint32_t(w.Size() - dataSizeDelta));
    return w.Bytes();
}

class SdkModeBlock : public testing::TestWithParam<uint32_t> {};

// Brightness is carried only from layout 3 on and reads back as 0 before. A size that leaves out
// its own four bytes is accepted only up to layout 4.
TEST_P(SdkModeBlock, ReadsWhatItsLayoutCarries) {
    const uint32_t v = GetParam();
    const Mode m = SampleMode();
    const auto update = ParseModeUpdate(ModePayload(m, 3, v), v);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->index, 3);
    EXPECT_EQ(update->mode.name, "Wave");
    EXPECT_EQ(update->mode.speed, 4u);
    EXPECT_EQ(update->mode.brightness, v >= 3 ? 3u : 0u);
    EXPECT_EQ(update->mode.direction, uint32_t(kRight));
    EXPECT_EQ(update->mode.colors, m.colors);
    EXPECT_EQ(ParseModeUpdate(ModePayload(m, 3, v, 4), v).has_value(), v <= 4);

    // One byte short, one too many, or read in the other layout.
    auto shortBlock = ModePayload(m, 3, v);
    shortBlock.pop_back();
    EXPECT_FALSE(ParseModeUpdate(shortBlock, v));
    auto longBlock = ModePayload(m, 3, v);
    longBlock.push_back(0);
    // The new length goes into the size's low byte so the size agrees with the buffer and only the
    // extra trailing byte is wrong.
    longBlock[0] = uint8_t(longBlock.size());
    EXPECT_FALSE(ParseModeUpdate(longBlock, v));
    // Layouts 2 and 3 differ by the brightness field, so reading one as the other misaligns the
    // block.
    EXPECT_FALSE(ParseModeUpdate(ModePayload(m, 3, v), v >= 3 ? 2 : 3));
}

// testing::Range excludes its end, so layouts 0 to 5 are run.
INSTANTIATE_TEST_SUITE_P(Versions, SdkModeBlock, testing::Range(0u, 6u));

// Reads a controller description as a client of layout `v` does.
struct ReadBack {
    uint32_t dataSize = 0;
    int32_t type = 0;
    std::vector<std::string> strings;
    std::vector<Mode> modes;
    uint32_t zoneType = 0, height = 0, width = 0;
    std::vector<uint32_t> map;
    std::vector<std::string> ledNames;
    std::vector<Color> colors;
    size_t left = 0;
    bool ok = false;
};

// Mirrors the layout field by field. There are five strings before layout 1 and six from it on,
// and the active-mode I32 is skipped. Each zone has three skipped U32s, then a matrix only when
// its U16 size is nonzero. Layout 4 adds a U16 that must be 0 and layout 5 adds further fields.
// Missing values fall back through value_or, and r.Ok() reports any read past the end.
ReadBack ReadController(const std::vector<uint8_t>& bytes, uint32_t v) {
    ReadBack out;
    Reader r(bytes);
    out.dataSize = r.U32().value_or(0);
    out.type = r.I32().value_or(0);
    for (int i = 0; i < (v >= 1 ? 6 : 5); ++i) out.strings.push_back(r.String().value_or("?"));
    const uint16_t modes = r.U16().value_or(0);
    r.I32();
    for (int i = 0; i < modes; ++i) {
        Mode m;
        if (!ReadMode(r, m, v)) return out;
        out.modes.push_back(m);
    }
    const uint16_t zones = r.U16().value_or(0);
    for (int z = 0; z < zones; ++z) {
        r.String();
        out.zoneType = r.U32().value_or(99);
        r.U32(), r.U32(), r.U32();
        if (r.U16().value_or(0) > 0) {
            out.height = r.U32().value_or(0);
            out.width = r.U32().value_or(0);
            for (uint32_t i = 0; i < out.height * out.width; ++i) out.map.push_back(*r.U32());
        }
        if (v >= 4) {
            EXPECT_EQ(r.U16(), 0);
        }
        if (v >= 5) r.U32();
    }
    const uint16_t leds = r.U16().value_or(0);
    for (int i = 0; i < leds; ++i) {
        out.ledNames.push_back(r.String().value_or("?"));
        r.U32();
    }
    const uint16_t colors = r.U16().value_or(0);
    for (int i = 0; i < colors; ++i) out.colors.push_back(r.Rgb().value_or(0));
    if (v >= 5) r.U16(), r.U32();
    // left must be 0 and ok true, so the description is consumed exactly with nothing short or
    // spare.
    out.left = r.Left();
    out.ok = r.Ok();
    return out;
}

class SdkControllerData : public testing::TestWithParam<uint32_t> {};

// The second mode lacks the mode-specific colour flag, so its colour is not sent and reads back
// empty. The 1 x 3 zone has a gap in the middle of its map.
TEST_P(SdkControllerData, EachLayoutReadsBackWhole) {
    const uint32_t v = GetParam();
    Controller c;
    c.name = "Board";
    c.vendor = "Maker";
    c.description = "desc";
    c.version = "1.05";
    c.modes = {SampleMode()};
    c.modes.push_back(SampleMode());
    c.modes[1].flags = kHasPerLedColor; // colours never sent without their flag
    Zone z;
    z.name = "Keys";
    z.ledCount = 2;
    z.height = 1;
    z.width = 3;
    z.map = {0, kNoLed, 1};
    c.zones = {z};
    c.leds = {{"Key: A", 61}, {"Key: B", 86}};
    c.colors = {MakeColor(1, 2, 3), MakeColor(4, 5, 6)};

    const auto bytes = SerializeController(c, v);
    const ReadBack back = ReadController(bytes, v);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.left, 0u);
    // The size field counts the whole description, its own four bytes included.
    EXPECT_EQ(back.dataSize, bytes.size()); // counts its own four bytes
    EXPECT_EQ(back.type, kKeyboardType);
    EXPECT_EQ(back.strings[0], "Board");
    // Layout 0 has no vendor string, so the second string read is the description.
    EXPECT_EQ(back.strings[1], v >= 1 ? "Maker" : "desc");
    ASSERT_EQ(back.modes.size(), 2u);
    EXPECT_EQ(back.modes[0].colors, c.modes[0].colors);
    EXPECT_TRUE(back.modes[1].colors.empty());
    EXPECT_EQ(back.zoneType, uint32_t(kMatrixZone));
    EXPECT_EQ(back.map, z.map);
    EXPECT_EQ(back.ledNames, (std::vector<std::string>{"Key: A", "Key: B"}));
    EXPECT_EQ(back.colors, c.colors);
    // A string's length counts its NUL.
    EXPECT_EQ(bytes[8], 6);
    EXPECT_EQ(bytes[8 + 2 + 5], 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, SdkControllerData, testing::Range(0u, 6u));

// A name list is a U32 size counting itself, a U16 count and the strings, so an empty list is six
// bytes: size 6 and count 0. ParseName stops at the first NUL, or at the end when there is none.
TEST(SdkReplies, NameListsAndNames) {
    const auto list = NameListPayload({"Profile 1", "P2"});
    Reader r(list);
    EXPECT_EQ(r.U32(), list.size());
    EXPECT_EQ(r.U16(), 2);
    EXPECT_EQ(r.String(), "Profile 1");
    EXPECT_EQ(r.String(), "P2");
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(NameListPayload({}), (std::vector<uint8_t>{6, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ParseName(std::vector<uint8_t>{'a', 'b', 0, 'c'}), "ab");
    EXPECT_EQ(ParseName(std::vector<uint8_t>{'a', 'b'}), "ab");
}

} // namespace
