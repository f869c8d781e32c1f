#include "gui/skin/SkinnedDialog.h"

#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <vector>

namespace t740 {

SkinnedDialog::SkinnedDialog(QWidget* parent, std::filesystem::path skinFile,
                             std::filesystem::path skinFolder)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), skinFile_(std::move(skinFile)),
      skinFolder_(std::move(skinFolder)) {
    // The background covers every pixel: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

SkinnedDialog::~SkinnedDialog() = default;

void SkinnedDialog::Initialise() {
    if (initialised_) return;
    initialised_ = true;
    SetUpControls();
}

void SkinnedDialog::setVisible(bool visible) {
    if (visible) Initialise();
    QDialog::setVisible(visible);
}

void SkinnedDialog::done(int result) {
    ReleaseSkin();
    QDialog::done(result);
}

void SkinnedDialog::SetUpControls() {
    skin_ = IniFile::Load(skinFile_);
    const std::string main = ReadScreenValue(skin_, skin::kScreenMain).value_or("");
    const std::string mask = ReadScreenValue(skin_, skin::kScreenMask).value_or(main);
    background_ = LoadSkinPictureOrExit(skinFolder_ / main);
    mask_ = LoadSkinPictureOrExit(skinFolder_ / mask);

    const QPoint place = pos();
    setFixedSize(background_.size());
    move(place);

    region_ = RegionFromMask(mask_);
    // An empty region would take the shape away and show the whole window;
    // a region outside the window shows none of it, as an empty one should.
    setMask(region_.isEmpty() ? QRegion(-1, -1, 1, 1) : region_);
}

void SkinnedDialog::ReleaseSkin() {
    background_ = QImage();
    mask_ = QImage();
    initialised_ = false;
}

SheetRef SkinnedDialog::LoadSheet(std::string_view fileName) const {
    return PictureSheet::Load(skinFolder_ / fileName, size());
}

SheetRef SkinnedDialog::LoadSheetLater(std::string_view fileName) const {
    return PictureSheet::LoadLater(skinFolder_ / fileName, size());
}

QRegion SkinnedDialog::RegionFromMask(const QImage& mask) {
    const QImage rgb = mask.convertToFormat(QImage::Format_RGB32);
    // Runs of non-white pixels, row by row; rows with the same runs as the
    // row above extend its band, which keeps the region small.
    std::vector<QRect> rects, band;
    std::vector<std::pair<int, int>> runs, previous;
    const auto closeBand = [&] { rects.insert(rects.end(), band.begin(), band.end()); };
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        runs.clear();
        for (int x = 0; x < rgb.width();) {
            if ((line[x] & 0xFFFFFF) == 0xFFFFFF) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < rgb.width() && (line[x] & 0xFFFFFF) != 0xFFFFFF) ++x;
            runs.emplace_back(start, x - start);
        }
        if (y > 0 && runs == previous) {
            for (QRect& r : band) r.setHeight(r.height() + 1);
            continue;
        }
        closeBand();
        band.clear();
        for (const auto& [x, w] : runs) band.emplace_back(x, y, w, 1);
        previous = runs;
    }
    closeBand();
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

void SkinnedDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), background_);
}

void SkinnedDialog::mousePressEvent(QMouseEvent* event) {
    // Pressing the dialog's own body moves the window, as its caption would.
    if (event->button() != Qt::LeftButton) return QDialog::mousePressEvent(event);
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void SkinnedDialog::mouseMoveEvent(QMouseEvent* event) {
    if (dragOffset_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - *dragOffset_);
    else
        QDialog::mouseMoveEvent(event);
}

void SkinnedDialog::mouseReleaseEvent(QMouseEvent* event) {
    dragOffset_.reset();
    QDialog::mouseReleaseEvent(event);
}

void SkinnedDialog::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape never close the application's dialogs.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace t740
