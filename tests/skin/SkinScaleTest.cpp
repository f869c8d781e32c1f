// The skin's pictures on plain and scaled screens. The same tests run twice:
// once on a plain screen, once with QT_SCALE_FACTOR=2, where the program
// draws from the 2x set at twice the pixels and the layout stays in the
// skin's units.
#include "core/util/IniFile.h"
#include "gui/lighting/LightingPictures.h"
#include "gui/skin/ImageButton.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"
#include "gui/skin/SkinnedDialog.h"

#include <QGuiApplication>
#include <QImage>
#include <fstream>
#include <string>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace t740;
namespace fs = std::filesystem;

namespace {

const fs::path kSkins = T740_SKIN_DIR;

// The ratio the environment asks for, checked against the screen Qt made: a
// run meant to be scaled that is not would test nothing.
qreal ExpectedRatio() {
    const qreal asked = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
    EXPECT_DOUBLE_EQ(qGuiApp->devicePixelRatio(), asked);
    return asked > 1 ? 2.0 : 1.0;
}

QImage Read(const std::string& name, qreal ratio) {
    const fs::path file = kSkins / name;
    const std::string scaled = file.stem().string() + "@2x" + file.extension().string();
    QImage picture(QString::fromStdString((ratio > 1 ? kSkins / scaled : file).string()));
    return picture.convertToFormat(QImage::Format_RGB32);
}

TEST(SkinScale, AKeyCapIsDrawnFromThePictureSetOfTheScreen) {
    const qreal ratio = ExpectedRatio();
    SkinnedDialog dialog(nullptr, kSkins / skin::kMainSkin, kSkins);
    dialog.Initialise();
    const QImage background1x = Read("main_bg.jpg", 1);
    // The window and its shape keep the skin's units.
    EXPECT_EQ(dialog.size(), background1x.size());
    EXPECT_EQ(dialog.MaskPicture().size(), background1x.size());
    EXPECT_EQ(dialog.Background().devicePixelRatio(), ratio);
    EXPECT_EQ(dialog.Background().size(), background1x.size() * ratio);

    ImageButton key(&dialog);
    const SheetRef normal = dialog.LoadSheet("main_normal.jpg");
    PlaceImageButton(key, dialog.Skin(), skin::kButtonSection, "KEY_01E",
                     {normal, normal, normal, normal, normal});
    ASSERT_TRUE(key.isEnabled());
    EXPECT_EQ(normal->Surface().devicePixelRatio(), ratio);

    const QImage drawn = key.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(drawn.devicePixelRatio(), ratio);
    ASSERT_EQ(drawn.size(), key.size() * ratio);
    // Pixel for pixel the picture file of that set: nothing was scaled.
    const QRect place(key.pos() - QPoint(1, 1), key.size());
    const QImage file = Read("main_normal.jpg", ratio);
    const QImage expected = file.copy(QRect(place.topLeft() * ratio, place.size() * ratio));
    EXPECT_EQ(drawn, expected);
}

TEST(SkinScale, LightingPicturesKeepTheirSizeAtTheScreensRatio) {
    const qreal ratio = ExpectedRatio();
    const LightingPictures pictures(kSkins);
    for (const std::string name : {"dengup.bmp", "0.bmp", "hongok.bmp"}) {
        const QPixmap& p = pictures.Get(name);
        const QImage file1x = Read(name, 1);
        EXPECT_EQ(p.devicePixelRatio(), ratio) << name;
        EXPECT_EQ(p.deviceIndependentSize().toSize(), file1x.size()) << name;
        EXPECT_EQ(p.toImage().convertToFormat(QImage::Format_RGB32), Read(name, ratio)) << name;
    }
}

// A damaged 2x picture gives way to the 1x one: the screen loses sharpness,
// not the picture.
TEST(SkinScale, ADamaged2xPictureGivesWayToThe1xOne) {
    ExpectedRatio();
    // One folder a process: the plain and the scaled run of this test go at
    // the same time under ctest -j.
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("skin-scale-damaged-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const std::string name : {"dengup.bmp", "main_normal.jpg"}) {
        fs::copy_file(kSkins / name, folder / name, fs::copy_options::overwrite_existing);
        const fs::path file = folder / name;
        std::ofstream(folder / (file.stem().string() + "@2x" + file.extension().string()))
            << "not a picture";
    }
    const QPixmap pixmap = LoadSkinPixmap(folder / "dengup.bmp");
    EXPECT_EQ(pixmap.devicePixelRatio(), 1.0);
    EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_RGB32), Read("dengup.bmp", 1));
    const QImage plain = Read("main_normal.jpg", 1);
    const SheetRef sheet = PictureSheet::Load(folder / "main_normal.jpg", plain.size());
    EXPECT_EQ(sheet->Surface().devicePixelRatio(), 1.0);
    EXPECT_EQ(sheet->Surface(), plain);
    fs::remove_all(folder);
}

} // namespace
