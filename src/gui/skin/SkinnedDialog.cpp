#include "gui/skin/SkinnedDialog.h"

#include "gui/skin/PictureFile.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace t740 {

namespace {

bool IsWhite(QRgb pixel) {
    return (pixel & 0xFFFFFF) == 0xFFFFFF;
}

// glibc keeps freed blocks of a picture's size in its heaps rather than
// handing them back: a hidden window's pictures would still count.
void GiveBackFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

SkinnedDialog::SkinnedDialog(QWidget* parent, std::filesystem::path skinFile,
                             std::filesystem::path skinFolder)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), skinFile_(std::move(skinFile)),
      skinFolder_(std::move(skinFolder)) {
    // The background covers every pixel: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    releaseTimer_.setSingleShot(true);
    releaseTimer_.setInterval(kReleaseDelayMs);
    connect(&releaseTimer_, &QTimer::timeout, this, [this] {
        if (isVisible()) return;
        ReleaseWindow();
        ReleasePictures();
    });
}

SkinnedDialog::~SkinnedDialog() = default;

void SkinnedDialog::Initialise() {
    if (initialised_) return;
    initialised_ = true;
    SetUpControls();
    // Decoded beside the layout; a background that cannot be read ends the
    // program here all the same.
    BackgroundOrExit();
}

const QImage& SkinnedDialog::Background() const {
    return background_.Get();
}

const QImage& SkinnedDialog::BackgroundOrExit() const {
    const QImage& picture = background_.Get();
    if (picture.isNull())
        EndForSkinFailure("cannot load skin picture " + background_.File().string());
    return picture;
}

void SkinnedDialog::setVisible(bool visible) {
    if (visible) {
        Initialise();
        releaseTimer_.stop();
        DecodeForShowing();
    }
    QDialog::setVisible(visible);
    // A window hidden at its start, to show at once, keeps its pictures.
    if (!visible && initialised_) releaseTimer_.start();
}

void SkinnedDialog::done(int result) {
    ReleaseSkin();
    QDialog::done(result);
}

void SkinnedDialog::SetUpControls() {
    // The font database is filled from the system's fonts on its first use,
    // for the whole program and behind a lock of its own: the decoding
    // thread fills it while this one lays the window out.
    static std::atomic<bool> fontsAsked{false};
    if (!fontsAsked.exchange(true)) decoder_.Post([] { QFontDatabase::families(); });
    skin_ = IniFile::Load(skinFile_);
    const std::string main = ReadScreenValue(skin_, skin::kScreenMain).value_or("");
    const std::string mask = ReadScreenValue(skin_, skin::kScreenMask).value_or(main);
    // The size is in the background's header; its pixels are decoded away
    // from this thread meanwhile.
    const std::filesystem::path backgroundFile = skinFolder_ / main;
    // The window's size is the 1x picture's, whichever set is drawn.
    const ScaledPicture scaled = ScaledSkinPicture(backgroundFile);
    background_ = LazyPicture(
        scaled.file, [scaled](QImage picture) { return scaled.AtItsRatio(std::move(picture)); });
    QSize size = PictureSize(backgroundFile);
    if (size.isValid())
        background_.DecodeAhead(decoder_);
    else
        size = BackgroundOrExit().deviceIndependentSize().toSize();
    mask_ = LoadSkinPictureOrExit(skinFolder_ / mask);

    const QPoint place = pos();
    setFixedSize(size);
    move(place);

    region_ = RegionFromMask(mask_);
    // An empty region would take the shape away and show the whole window;
    // a region outside the window shows none of it, as an empty one should.
    setMask(region_.isEmpty() ? QRegion(-1, -1, 1, 1) : region_);
}

void SkinnedDialog::ReleaseSkin() {
    ReleasePictures();
    background_ = LazyPicture();
    mask_ = QImage();
    shown_.clear();
    initialised_ = false;
}

void SkinnedDialog::ReleasePictures() {
    releaseTimer_.stop();
    background_.Release();
    for (const Shown& s : shown_) s.sheet->Release();
    pointerCame_ = false;
    GiveBackFreedMemory();
}

void SkinnedDialog::ReleaseWindow() {
    // The native window goes with the backing store behind it, and comes back
    // to show; not while a window of its own (a dialog, a menu) shows.
    if (!testAttribute(Qt::WA_WState_Created)) return;
    for (const QWidget* w : QApplication::topLevelWidgets())
        for (const QWidget* p = w->parentWidget(); p && w->isVisible(); p = p->parentWidget())
            if (p == this) return;
    destroy();
}

void SkinnedDialog::DecodeForShowing() {
    background_.DecodeAhead(decoder_);
    for (const Shown& s : shown_)
        if (s.need == SheetNeed::FirstPaint) DecodeAhead(s.sheet);
}

SheetRef SkinnedDialog::LoadSheet(std::string_view fileName) const {
    return PictureSheet::Load(skinFolder_ / fileName, size());
}

SheetRef SkinnedDialog::LoadSheetLater(std::string_view fileName) {
    return PictureSheet::LoadLater(skinFolder_ / fileName, size(), decoder_);
}

SheetRef SkinnedDialog::ShownSheet(std::string_view fileName, SheetNeed need) {
    SheetRef sheet = PictureSheet::LoadOnUse(skinFolder_ / fileName, size());
    if (need == SheetNeed::FirstPaint || (need == SheetNeed::Pointer && pointerCame_))
        DecodeAhead(sheet);
    shown_.push_back({sheet, need});
    return sheet;
}

QRegion SkinnedDialog::RegionFromMask(const QImage& mask) {
    // A two-colour mask, as the skin's are, is read bit by bit; any other as
    // RGB32.
    const bool bits =
        (mask.format() == QImage::Format_Mono || mask.format() == QImage::Format_MonoLSB) &&
        mask.colorCount() == 2;
    const bool msbFirst = mask.format() == QImage::Format_Mono;
    const QImage rgb = bits ? mask : mask.convertToFormat(QImage::Format_RGB32);
    const bool whiteBit[2] = {bits && IsWhite(mask.color(0)), bits && IsWhite(mask.color(1))};
    const int width = rgb.width();
    std::vector<char> white(size_t(std::max(width, 0)));
    // Runs of non-white pixels, row by row; rows with the same runs as the
    // row above extend its band, which keeps the region small.
    std::vector<QRect> rects, band;
    std::vector<std::pair<int, int>> runs, previous;
    const auto closeBand = [&] { rects.insert(rects.end(), band.begin(), band.end()); };
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* line = rgb.constScanLine(y);
        if (bits) {
            for (int x = 0; x < width; ++x) {
                const int shift = msbFirst ? 7 - (x & 7) : x & 7;
                white[size_t(x)] = whiteBit[(line[x >> 3] >> shift) & 1];
            }
        } else {
            const auto* pixels = reinterpret_cast<const QRgb*>(line);
            for (int x = 0; x < width; ++x) white[size_t(x)] = IsWhite(pixels[x]);
        }
        runs.clear();
        for (int x = 0; x < width;) {
            if (white[size_t(x)]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && !white[size_t(x)]) ++x;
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
    painter.setRenderHint(QPainter::SmoothPixmapTransform); // 2x pictures at 1.25 or 1.5
    if (initialised_) painter.drawImage(QPoint(0, 0), BackgroundOrExit());
}

void SkinnedDialog::enterEvent(QEnterEvent* event) {
    // The pointer's sheets are wanted from now on.
    if (!pointerCame_) {
        pointerCame_ = true;
        for (const Shown& s : shown_)
            if (s.need == SheetNeed::Pointer) DecodeAhead(s.sheet);
    }
    QDialog::enterEvent(event);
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
