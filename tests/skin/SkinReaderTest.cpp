/*
 * Checks how skin values are read and applied to widgets. ParseSkinRect reads up to four integers.
 * ReadSkinRect and ReadScreenValue read from an IniFile built from kSkin. PlaceImageButton,
 * PlaceControl and MoveControl move widgets to those rectangles. CoordinateSheet builds a picture
 * whose pixels encode their own position, and SheetPointOf decodes a drawn pixel back into that
 * position, so the button and drawing tests can tell exactly which part of a sheet was drawn. The
 * PictureSheet tests write pictures into a per-process temporary folder and compare sheets loaded
 * at once, queued on a PictureDecoder and decoded on first use, along with their Held and Release
 * behaviour.
 */
#include "gui/skin/SkinReader.h"

#include "gui/skin/ImageButton.h"
#include "gui/skin/PictureDecoder.h"

#include <QImage>
#include <QPainter>
#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

using namespace t740;

namespace {

// One row of the ParseSkinRect table: the raw value text and the four integers expected from it.
struct ParseCase {
    const char* value;
    SkinRect expected;
};

// Lets gtest name a failing row by its quoted input, so a blank or empty value still shows in the
// output.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << c.value << '"';
}

class ParseSkinRectTest : public ::testing::TestWithParam<ParseCase> {};

// ParseSkinRect runs alone here, without an IniFile, so only the text parsing is under test.
TEST_P(ParseSkinRectTest, ReadsTheFirstFourIntegers) {
    EXPECT_EQ(ParseSkinRect(GetParam().value), GetParam().expected);
}

// The rows pin the parser's edges: fewer than four numbers leave the rest zero, a blank after a
// number stops reading there, a non-digit where a number should start stops it too, and an
// out-of-range number clamps, so 99999999999 reads as INT_MAX.
INSTANTIATE_TEST_SUITE_P(
    Values, ParseSkinRectTest,
    ::testing::Values(ParseCase{"20,300,80,24", {20, 300, 80, 24}},
                      ParseCase{"1,1,1,1,x", {1, 1, 1, 1}},      // the missing-key default
                      ParseCase{"5,6,7,8,9,10", {5, 6, 7, 8}},   // the rest ignored
                      ParseCase{"10,20,30", {10, 20, 30, 0}},    // three numbers
                      ParseCase{"", {0, 0, 0, 0}},               // present but empty
                      ParseCase{"-5,+7,8,9junk", {-5, 7, 8, 9}}, // signs
                      ParseCase{" 3, 4,\t5, 6", {3, 4, 5, 6}},   // blanks before a number
                      ParseCase{"3 ,4,5,6", {3, 0, 0, 0}},       // but not before a comma
                      ParseCase{"7,x,8,9", {7, 0, 0, 0}},        // reading stops at the fault
                      ParseCase{"99999999999,-99999999999,1,2", {INT_MAX, INT_MIN, 1, 2}}));

// CONTROL_OK is a full rectangle, FUNC_ADD sits at 1,1 for the disabled case, FUNC_LOAD has only
// three numbers, and Mask in SCREEN is present but empty.
const char* kSkin = "[BUTTONINFO]\n"
                    "CONTROL_OK=20,300,80,24\n"
                    "FUNC_ADD=1,1,40,20\n"
                    "FUNC_LOAD=10,20,30\n"
                    "[SCREEN]\n"
                    "Main=bg.jpg\n"
                    "Mask=\n";

TEST(SkinReader, MissingKeyReadsAsTheDisabledDefault) {
    const IniFile skin = IniFile::Parse(kSkin);
    // A key absent from its section and a file that cannot be loaded both give 1,1,1,1, the value
    // the disabled-button tests rely on.
    EXPECT_EQ(ReadSkinRect(skin, "BUTTONINFO", "NOWHERE"), (SkinRect{1, 1, 1, 1}));
    EXPECT_EQ(ReadSkinRect(IniFile::Load("/nonexistent/skin.ini"), "BUTTONINFO", "CONTROL_OK"),
              (SkinRect{1, 1, 1, 1}));
}

TEST(SkinReader, ValueIsReadThroughA260CharacterBuffer) {
    // The fourth number starts at character 265: past the buffer, so it is lost.
    const std::string value = "10,20,30," + std::string(255, ' ') + "40";
    // "10,20,30," is 9 characters and the blanks add 255 more, so the whole value is 266
    // characters long.
    const IniFile skin = IniFile::Parse("[B]\nK=" + value + "\n");
    EXPECT_EQ(ReadSkinRect(skin, "B", "K"), (SkinRect{10, 20, 30, 0}));
    // With 240 blanks, "40" sits at characters 250 and 251, inside the buffer, so all four numbers
    // are read.
    const IniFile shorter = IniFile::Parse("[B]\nK=10,20,30," + std::string(240, ' ') + "40\n");
    EXPECT_EQ(ReadSkinRect(shorter, "B", "K"), (SkinRect{10, 20, 30, 40}));
}

TEST(SkinReader, ScreenValuesTreatEmptyAsAbsent) {
    const IniFile skin = IniFile::Parse(kSkin);
    EXPECT_EQ(ReadScreenValue(skin, "Main"), "bg.jpg");
    // Both a present-but-empty key and an absent one come back as std::nullopt rather than as an
    // empty string.
    EXPECT_EQ(ReadScreenValue(skin, "Mask"), std::nullopt);
    EXPECT_EQ(ReadScreenValue(skin, "Link"), std::nullopt);
}

// A sheet whose every pixel tells where it is: red and green the low bytes of
// x and y, blue their high bits.
SheetRef CoordinateSheet(QSize size) {
    // Example: pixel (300, 299) gets red 44, green 43 and blue 0x11, one high bit in each nibble;
    // the encoding holds only for coordinates below 4096.
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x >> 8) | (y >> 8) << 4));
    return PictureSheet::FromImage(picture, size);
}

// Inverts CoordinateSheet: blue's low nibble restores x's high bits and its high nibble restores
// y's, so red 44, green 43 and blue 0x11 give (300, 299).
QPoint SheetPointOf(QRgb pixel) {
    return QPoint(qRed(pixel) | (qBlue(pixel) & 0x0F) << 8, qGreen(pixel) | (qBlue(pixel) >> 4)
                                                                                << 8);
}

TEST(PlaceImageButton, PlacesTheButtonAndCutsItsPictureOnePixelUpAndLeft) {
    const IniFile skin = IniFile::Parse(kSkin);
    const SheetRef sheet = CoordinateSheet(QSize(400, 400));
    ImageButton button;
    // The same sheet fills all five slots, so whichever one the button picks, its pixels come from
    // the coordinate sheet.
    PlaceImageButton(button, skin, "BUTTONINFO", "CONTROL_OK", {sheet, sheet, sheet, sheet, sheet});
    EXPECT_EQ(button.geometry(), QRect(20, 300, 80, 24));
    // The picture offset equals the button's position, yet the drawn pixels below come from one
    // pixel up and to the left of it.
    EXPECT_EQ(button.PictureOffset(), QPoint(20, 300));
    EXPECT_TRUE(button.isEnabled());
    const QImage drawn = button.grab().toImage();
    // Button pixel (0,0) shows sheet point (19,299), and pixel (79,23), the bottom-right of the 80
    // x 24 button, shows (19+79, 299+23) = (98,322).
    EXPECT_EQ(SheetPointOf(drawn.pixel(0, 0)), QPoint(19, 299));
    EXPECT_EQ(SheetPointOf(drawn.pixel(79, 23)), QPoint(98, 322));
}

TEST(PlaceImageButton, AButtonAtOneOneIsDisabled) {
    const IniFile skin = IniFile::Parse(kSkin);
    ImageButton placed, missing;
    // An empty sheet list is enough here, because a button at 1,1 is disabled whatever its size,
    // as FUNC_ADD's 40 x 20 shows.
    PlaceImageButton(placed, skin, "BUTTONINFO", "FUNC_ADD", {});
    EXPECT_FALSE(placed.isEnabled());
    EXPECT_EQ(placed.geometry(), QRect(1, 1, 40, 20));

    // A missing key reads as 1,1,1,1, so the button is disabled, sized 1 x 1 and set to draw from
    // its Disabled sheet.
    PlaceImageButton(missing, skin, "BUTTONINFO", "FUNC_DELETE", {});
    EXPECT_FALSE(missing.isEnabled());
    EXPECT_EQ(missing.geometry(), QRect(1, 1, 1, 1));
    EXPECT_EQ(missing.ChosenSheet(), ImageButton::Sheet::Disabled);
}

TEST(PlaceControl, MovesAndSizes) {
    const IniFile skin = IniFile::Parse(kSkin);
    QWidget control;
    control.resize(200, 100);
    PlaceControl(control, skin, "BUTTONINFO", "CONTROL_OK");
    EXPECT_EQ(control.geometry(), QRect(20, 300, 80, 24));
    PlaceControl(control, skin, "BUTTONINFO", "FUNC_LOAD"); // three numbers: no height
    EXPECT_EQ(control.geometry(), QRect(10, 20, 30, 0));
    // A missing key still moves and resizes the control, to 1 x 1 at 1,1.
    PlaceControl(control, skin, "BUTTONINFO", "MISSING");
    EXPECT_EQ(control.geometry(), QRect(1, 1, 1, 1));
}

TEST(MoveControl, KeepsTheSize) {
    const IniFile skin = IniFile::Parse(kSkin);
    QWidget picture;
    // 56 x 28 differs from the key's 80 x 24, so the check shows that only the position is taken
    // from the skin.
    picture.resize(56, 28);
    MoveControl(picture, skin, "BUTTONINFO", "CONTROL_OK");
    EXPECT_EQ(picture.geometry(), QRect(20, 300, 56, 28));
}

} // namespace

namespace {

// A sheet decoded later is the sheet decoded at once, and goes before its
// decoding is done without harm.
TEST(PictureSheet, ASheetLoadedLaterEqualsOneLoadedAtOnce) {
    // The process id in the folder name keeps parallel runs of the test binary out of each other's
    // files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("t740-sheet-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    QImage picture(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 6, y * 8, 77));
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "sheet.png").string())));

    PictureDecoder decoder;
    // missing.png is never written, so the second pass checks that every loading path agrees on a
    // sheet without a picture.
    for (const char* name : {"sheet.png", "missing.png"}) {
        const SheetRef now = PictureSheet::Load(folder / name, QSize(50, 20));
        std::vector<SheetRef> later;
        // Eight LoadLater calls on one file put several decodes on the decoder at once; only the
        // last one's result is compared.
        for (int i = 0; i < 8; ++i)
            later.push_back(PictureSheet::LoadLater(folder / name, {50, 20}, decoder));
        // Surface on a sheet handed out by LoadLater is expected to give the finished picture, the
        // same one Load decoded at once.
        EXPECT_EQ(later.back()->HasPicture(), now->HasPicture()) << name;
        EXPECT_EQ(later.back()->Surface(), now->Surface()) << name;
        const SheetRef onUse = PictureSheet::LoadOnUse(folder / name, {50, 20});
        EXPECT_EQ(onUse->Surface(), now->Surface()) << name;
        later.clear(); // some may still be queued
    }
    std::filesystem::remove_all(folder);
}

// A decoder that goes with work still queued waits for what it has started
// and drops the rest: every picture still shows, decoded on its first use.
TEST(PictureSheet, SheetsQueuedOnADecoderThatGoesDecodeOnUse) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("t740-decoder-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "big.png").string())));

    const SheetRef now = PictureSheet::Load(folder / "big.png", QSize(300, 200));
    std::vector<SheetRef> later;
    {
        // The decoder lives only in this block, so it is destroyed while sheets are still queued
        // on it.
        PictureDecoder decoder;
        for (int i = 0; i < 16; ++i)
            later.push_back(PictureSheet::LoadLater(folder / "big.png", {300, 200}, decoder));
        // Keeps the first 12 of 16 references, so four sheets are released while the decoder still
        // holds their work.
        later.resize(12); // some go while queued or under way
    }
    // After the decoder is gone, each remaining sheet must still produce the full picture through
    // Surface.
    for (const SheetRef& sheet : later) EXPECT_EQ(sheet->Surface(), now->Surface());
    std::filesystem::remove_all(folder);
}

// What a sheet draws of a 40 x 30 picture on a 50 x 20 dialog: the sheet is
// 150 x 120, black where the picture does not reach; what lies outside the
// sheet is left as it was.
struct DrawCase {
    // Row label, also used as the generated test name.
    const char* name;
    // The rectangle of the sheet to draw, in sheet pixels; it may lie partly or wholly outside the
    // 150 x 120 sheet.
    QRect source;
    QPoint at;     // in the drawn part
    QRgb expected; // kUntouched: left as it was
};

// Opaque magenta, which neither the coordinate picture nor the black margin contains, so a pixel
// still this colour was never drawn.
constexpr QRgb kUntouched = 0xFFFF00FF;
// Opaque black. It differs from the 0 used in the table, which is transparent and selects the
// coordinate check instead.
const QRgb kBlack = qRgb(0, 0, 0);

void PrintTo(const DrawCase& c, std::ostream* os) {
    *os << c.name;
}

class SheetDrawing : public ::testing::TestWithParam<DrawCase> {};

TEST_P(SheetDrawing, BlackBeyondThePictureNothingBeyondTheSheet) {
    const DrawCase& c = GetParam();
    const SheetRef sheet = CoordinateSheet(QSize(40, 30));
    // Wraps the coordinate picture again for a 50 x 20 dialog, which is expected to give a 150 x
    // 120 sheet with the 40 x 30 picture at its top left.
    const SheetRef onDialog = PictureSheet::FromImage(sheet->Surface(), QSize(50, 20));
    EXPECT_EQ(onDialog->Size(), QSize(150, 120));
    // The target is only as big as the source rectangle, so target pixel at maps to sheet point
    // source.topLeft() + at.
    QImage drawn(c.source.size(), QImage::Format_RGB32);
    drawn.fill(kUntouched);
    QPainter painter(&drawn);
    onDialog->Draw(painter, c.source);
    painter.end();
    const QRgb pixel = drawn.pixel(c.at);
    // Rows expecting a colour compare it directly; any other row decodes the pixel and expects the
    // sheet point it came from.
    if (c.expected == kUntouched || c.expected == kBlack)
        EXPECT_EQ(pixel, c.expected);
    else
        EXPECT_EQ(SheetPointOf(pixel), c.source.topLeft() + c.at);
}

// Worked rows: PictureEdge reads sheet point (38+1, 28+1) = (39,29), the picture's last pixel; one
// step right, (40,29), is black margin; SheetEdge's (149,119) is the sheet's last pixel and still
// black, while (150,119) and anything at x 200 stay untouched.
INSTANTIATE_TEST_SUITE_P(
    Table, SheetDrawing,
    ::testing::Values(DrawCase{"Inside", {10, 10, 8, 8}, {3, 4}, 0},
                      DrawCase{"LeftOfTheSheet", {-1, -1, 4, 4}, {0, 0}, kUntouched},
                      DrawCase{"TopLeftCorner", {-1, -1, 4, 4}, {1, 1}, 0},
                      DrawCase{"PictureEdge", {38, 28, 4, 4}, {1, 1}, 0},
                      DrawCase{"BeyondThePicture", {38, 28, 4, 4}, {2, 1}, kBlack},
                      DrawCase{"BelowThePicture", {38, 28, 4, 4}, {1, 2}, kBlack},
                      DrawCase{"SheetEdge", {148, 118, 4, 4}, {1, 1}, kBlack},
                      DrawCase{"BeyondTheSheet", {148, 118, 4, 4}, {2, 1}, kUntouched},
                      DrawCase{"AllBeyond", {200, 0, 4, 4}, {0, 0}, kUntouched}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureSheet, APictureWithAlphaIsDrawnOnBlack) {
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(qRgba(200, 100, 50, 128));
    QImage expected(4, 4, QImage::Format_RGB32);
    expected.fill(Qt::black);
    // The expected picture is the same half-transparent colour that QPainter composites onto
    // black.
    QPainter(&expected).drawImage(0, 0, picture);
    const SheetRef sheet = PictureSheet::FromImage(picture, QSize(4, 4));
    EXPECT_EQ(sheet->Surface(), expected);
    // Rules out a sheet that merely drops the alpha channel, which would leave the raw colour.
    EXPECT_NE(sheet->Surface().pixel(0, 0), qRgb(200, 100, 50));
}

TEST(PictureSheet, AFileSheetLetsItsPixelsGoAndDecodesThemAgain) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("t740-release-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // Saved from a coordinate sheet, so the decoded file can be compared pixel for pixel.
    const SheetRef picture = CoordinateSheet(QSize(30, 20));
    ASSERT_TRUE(picture->Surface().save(QString::fromStdString((folder / "s.png").string())));

    PictureDecoder decoder;
    const SheetRef sheet = PictureSheet::LoadOnUse(folder / "s.png", QSize(30, 20));
    EXPECT_FALSE(sheet->Held()) << "decoded on use only";
    const QImage first = sheet->Surface();
    EXPECT_TRUE(sheet->Held());
    EXPECT_EQ(first, picture->Surface());
    sheet->Release();
    EXPECT_FALSE(sheet->Held());
    // DecodeAhead marks the sheet held at once, before the decoder has finished.
    sheet->DecodeAhead(decoder);
    EXPECT_TRUE(sheet->Held()) << "on its way";
    sheet->Release(); // dropped before it is done
    // Even after the dropped decode, Surface still yields the same picture, read again from the
    // file.
    EXPECT_EQ(sheet->Surface(), first);

    // A sheet made from a picture has no file to read it again from.
    picture->Release();
    // Release has no effect on such a sheet: Held stays true and the pixels remain.
    EXPECT_TRUE(picture->Held());
    EXPECT_FALSE(picture->Surface().isNull());
    std::filesystem::remove_all(folder);
}

} // namespace
