// The desktop icon the build draws into the hicolor theme: every size a
// desktop asks for, and an SVG that is the same picture.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

const std::filesystem::path kTheme = T740_ICON_DIR;
constexpr const char* kName = "io.github.t740lmx.T740lmx";

// Reads one size's PNG from the NxN/apps folder of the theme and converts it to ARGB32 so alpha
// can be read; a missing file gives a null image, and the size assertion then fails.
QImage Png(int size) {
    const std::string dimension = std::to_string(size) + "x" + std::to_string(size);
    return QImage(QString::fromStdString((kTheme / dimension / "apps" / kName).string() + ".png"))
        .convertToFormat(QImage::Format_ARGB32);
}

// Mean difference of two pictures of one size, per channel (0-255).
double Difference(const QImage& a, const QImage& b) {
    // Assumes b is at least as large as a; the sum of absolute channel differences is divided by
    // four channels per pixel, so the result lies between 0 and 255.
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    return sum / (4.0 * a.width() * a.height());
}

TEST(ThemeIcon, EverySizeIsDrawnOnATransparentGround) {
    // The usual hicolor sizes; each must have a fully transparent corner and a fully opaque
    // centre.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage icon = Png(size);
        ASSERT_EQ(icon.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(size / 2, size / 2)), 255);
    }
}

TEST(ThemeIcon, TheScalableIconIsThePicture) {
    QSvgRenderer svg(
        QString::fromStdString((kTheme / "scalable" / "apps" / kName).string() + ".svg"));
    ASSERT_TRUE(svg.isValid());
    for (int size : {48, 256}) {
        SCOPED_TRACE(size);
        QImage drawn(size, size, QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p);
        p.end();
        // On average the render may differ from the PNG by less than one level per channel, which
        // leaves room for antialiasing.
        EXPECT_LT(Difference(drawn, Png(size)), 1.0);
    }
}

} // namespace
