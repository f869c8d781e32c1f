/*
 * Checks that ReadPicture and PictureSize read a picture whose name matches its format, and also
 * one whose extension is wrong, by falling back to the contents. A missing or garbled file must
 * give a null image and an invalid size. The fixture writes one 12 by 7 picture as PNG, as BMP,
 * and as PNG under a .bmp name, plus a text file named .png, into a temporary directory.
 */
#include "gui/skin/PictureFile.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using namespace t740;
namespace fs = std::filesystem;

namespace {

class PictureFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        picture_ = QImage(12, 7, QImage::Format_RGB32);
        picture_.fill(qRgb(30, 90, 200));
        // The single odd corner pixel makes a flipped or shifted read fail the comparison.
        picture_.setPixel(11, 6, qRgb(255, 130, 0));
        ASSERT_TRUE(picture_.save(Name("a.png"), "PNG"));
        ASSERT_TRUE(picture_.save(Name("a.bmp"), "BMP"));
        ASSERT_TRUE(picture_.save(Name("png-named.bmp"), "PNG"));
        std::ofstream(Path("garbage.png")) << "not a picture at all";
    }
    fs::path Path(const char* name) const { return fs::path(dir_.path().toStdString()) / name; }
    QString Name(const char* name) const { return QString::fromStdString(Path(name).string()); }

    QTemporaryDir dir_;
    QImage picture_;
};

TEST_F(PictureFileTest, ReadsByTheNamesFormatAndByTheContentsWhenTheNameIsWrong) {
    for (const char* name : {"a.png", "a.bmp", "png-named.bmp"}) {
        const QImage read = ReadPicture(Path(name));
        ASSERT_FALSE(read.isNull()) << name;
        // The formats may read back in different pixel formats, so the picture is converted before
        // it is compared.
        EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), picture_) << name;
        EXPECT_EQ(PictureSize(Path(name)), QSize(12, 7)) << name;
    }
    for (const char* name : {"missing.png", "garbage.png"}) {
        EXPECT_TRUE(ReadPicture(Path(name)).isNull()) << name;
        EXPECT_FALSE(PictureSize(Path(name)).isValid()) << name;
    }
}

} // namespace
