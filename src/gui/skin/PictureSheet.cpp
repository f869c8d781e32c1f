#include "gui/skin/PictureSheet.h"

#include <QPainter>
#include <cstdio>
#include <cstdlib>

namespace t740 {

namespace {

constexpr int kSheetMargin = 100;

QString ToQString(const std::filesystem::path& file) {
    return QString::fromStdString(file.string());
}

} // namespace

PictureSheet::PictureSheet(const QImage& picture, QSize clientSize)
    : surface_(clientSize.expandedTo(QSize(0, 0)) + QSize(kSheetMargin, kSheetMargin),
               QImage::Format_RGB32) {
    if (surface_.isNull())
        EndForSkinFailure("cannot make a picture sheet of " + std::to_string(surface_.width()) +
                          " x " + std::to_string(surface_.height()) + " pixels");
    surface_.fill(Qt::black);
    hasPicture_ = !picture.isNull();
    if (hasPicture_) {
        QPainter painter(&surface_);
        // Unscaled: a picture that carries its own resolution must not be
        // stretched to it.
        QImage unscaled = picture;
        unscaled.setDevicePixelRatio(1.0);
        painter.drawImage(QPoint(0, 0), unscaled);
    }
}

std::shared_ptr<const PictureSheet> PictureSheet::Load(const std::filesystem::path& file,
                                                       QSize clientSize) {
    return FromImage(QImage(ToQString(file)), clientSize);
}

std::shared_ptr<const PictureSheet> PictureSheet::FromImage(const QImage& picture,
                                                            QSize clientSize) {
    return std::shared_ptr<const PictureSheet>(new PictureSheet(picture, clientSize));
}

QImage LoadSkinPictureOrExit(const std::filesystem::path& file) {
    QImage picture(ToQString(file));
    if (picture.isNull()) EndForSkinFailure("cannot load skin picture " + file.string());
    return picture;
}

void EndForSkinFailure(const std::string& what) {
    std::fprintf(stderr, "t740lmx: %s\n", what.c_str());
    std::fflush(stderr);
    // No destructors or exit handlers: the windows are half made, and the
    // files the program writes are always replaced whole.
    std::_Exit(0);
}

} // namespace t740
