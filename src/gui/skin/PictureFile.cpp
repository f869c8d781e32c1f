/*
 * Reads skin pictures and their sizes with a reader bound to the format the file's extension
 * names; only a failure other than a missing file leads to a second attempt that detects the
 * format.
 */
#include "gui/skin/PictureFile.h"

#include <QByteArray>
#include <QImageReader>
#include <QString>

namespace t740 {

namespace {

// A reader that asks only the handler for the name's format.
void NamedFormat(QImageReader& reader, const std::filesystem::path& file) {
    reader.setFileName(QString::fromStdString(file.string()));
    // For "bg.JPG" the extension ".JPG" becomes "jpg": the dot is dropped and the rest is
    // lowercased.
    reader.setFormat(QByteArray::fromStdString(file.extension().string()).mid(1).toLower());
    reader.setAutoDetectImageFormat(false);
}

} // namespace

QImage ReadPicture(const std::filesystem::path& file) {
    QImageReader reader;
    NamedFormat(reader, file);
    QImage picture = reader.read();
    // A missing file stops here; any other failure retries with format detection.
    if (!picture.isNull() || reader.error() == QImageReader::FileNotFoundError) return picture;
    return QImage(QString::fromStdString(file.string()));
}

QSize PictureSize(const std::filesystem::path& file) {
    QImageReader reader;
    NamedFormat(reader, file);
    if (const QSize size = reader.size(); size.isValid()) return size;
    if (reader.error() == QImageReader::FileNotFoundError) return {};
    return QImageReader(QString::fromStdString(file.string())).size();
}

} // namespace t740
