#include "gui/skin/PictureSheet.h"

#include "gui/skin/PictureDecoder.h"
#include "gui/skin/PictureFile.h"

#include <QGuiApplication>
#include <QPainter>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

namespace t740 {

namespace {

constexpr int kSheetMargin = 100;

// The part of a picture a sheet of `sheet` units shows, as RGB32: what
// drawing it unscaled on black gives, at the picture's pixels to a unit. A
// JPEG's RGB32 picture that fits is taken as it is, with no copy.
QImage SheetPicture(QImage picture, QSize sheet) {
    if (picture.isNull()) return picture;
    const qreal ratio = picture.devicePixelRatio();
    const QSize size = picture.size().boundedTo(sheet * ratio);
    if (picture.format() == QImage::Format_RGB32 && size == picture.size()) return picture;
    QImage drawn(size, QImage::Format_RGB32);
    if (drawn.isNull())
        EndForSkinFailure("cannot make a picture sheet of " + std::to_string(size.width()) + " x " +
                          std::to_string(size.height()) + " pixels");
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::black);
    QPainter painter(&drawn);
    painter.drawImage(QPoint(0, 0), picture);
    return drawn;
}

QImage WithRatio(QImage picture, qreal ratio) {
    picture.setDevicePixelRatio(ratio);
    return picture;
}

QSize SheetSize(QSize clientSize) {
    return clientSize.expandedTo(QSize(0, 0)) + QSize(kSheetMargin, kSheetMargin);
}

} // namespace

// What the decoding thread shares with the picture. The picture takes the
// job back when the thread has not started it, waits for it while it runs,
// and drops it when the pixels are no longer wanted: a result dropped before
// it is done goes on the decoding thread.
class LazyPicture::Job {
public:
    // On the decoding thread: whether the job is still wanted and not taken.
    bool Start() {
        std::lock_guard lock(mutex_);
        if (state_ != State::Queued) return false;
        state_ = State::Decoding;
        return true;
    }
    void Finish(QImage picture) {
        {
            std::lock_guard lock(mutex_);
            if (state_ == State::Decoding) {
                result_ = std::move(picture);
                state_ = State::Done;
            }
        }
        done_.notify_all();
    }
    // On the window thread: the decoded picture, or nothing when the job was
    // not started (it never will be now).
    std::optional<QImage> Take() {
        std::unique_lock lock(mutex_);
        if (state_ == State::Queued) {
            state_ = State::Dropped;
            return std::nullopt;
        }
        done_.wait(lock, [this] { return state_ != State::Decoding; });
        state_ = State::Dropped;
        return std::move(result_);
    }
    void Drop() {
        QImage unwanted;
        std::lock_guard lock(mutex_);
        state_ = State::Dropped;
        unwanted = std::move(result_);
    }

private:
    enum class State { Queued, Decoding, Done, Dropped };
    std::mutex mutex_;
    std::condition_variable done_;
    State state_ = State::Queued;
    QImage result_;
};

LazyPicture::LazyPicture(std::filesystem::path file, Finish finish)
    : file_(std::move(file)), finish_(std::move(finish)) {}

LazyPicture LazyPicture::Of(QImage picture) {
    LazyPicture p;
    p.picture_ = std::move(picture);
    p.decoded_ = true;
    return p;
}

LazyPicture::LazyPicture(LazyPicture&&) noexcept = default;

LazyPicture& LazyPicture::operator=(LazyPicture&& other) noexcept {
    if (this != &other) {
        Release();
        file_ = std::move(other.file_);
        finish_ = std::move(other.finish_);
        picture_ = std::move(other.picture_);
        decoded_ = std::exchange(other.decoded_, false);
        job_ = std::move(other.job_);
    }
    return *this;
}

LazyPicture::~LazyPicture() {
    if (job_) job_->Drop();
}

QImage LazyPicture::Decode(const std::filesystem::path& file, const Finish& finish) {
    QImage picture = ReadPicture(file);
    return finish ? finish(std::move(picture)) : picture;
}

const QImage& LazyPicture::Get() const {
    if (decoded_) return picture_;
    std::optional<QImage> ahead;
    if (job_) ahead = std::exchange(job_, nullptr)->Take();
    if (ahead)
        picture_ = std::move(*ahead);
    else if (!file_.empty())
        picture_ = Decode(file_, finish_);
    decoded_ = true;
    return picture_;
}

void LazyPicture::DecodeAhead(PictureDecoder& decoder) const {
    if (decoded_ || job_ || file_.empty()) return;
    job_ = std::make_shared<Job>();
    decoder.Post([job = job_, file = file_, finish = finish_] {
        if (job->Start()) job->Finish(Decode(file, finish));
    });
}

void LazyPicture::Release() const {
    if (file_.empty()) return;
    if (job_) std::exchange(job_, nullptr)->Drop();
    picture_ = QImage();
    decoded_ = false;
}

PictureSheet::PictureSheet(QSize size, LazyPicture picture)
    : size_(size), picture_(std::move(picture)) {}

std::shared_ptr<const PictureSheet> PictureSheet::FromFile(const std::filesystem::path& file,
                                                           QSize clientSize) {
    const QSize size = SheetSize(clientSize);
    const ScaledPicture scaled = ScaledSkinPicture(file);
    return std::shared_ptr<const PictureSheet>(
        new PictureSheet(size, LazyPicture(scaled.file, [size, scaled](QImage picture) {
                             return SheetPicture(scaled.AtItsRatio(std::move(picture)), size);
                         })));
}

std::shared_ptr<const PictureSheet> PictureSheet::Load(const std::filesystem::path& file,
                                                       QSize clientSize) {
    SheetRef sheet = FromFile(file, clientSize);
    sheet->Surface();
    return sheet;
}

std::shared_ptr<const PictureSheet> PictureSheet::LoadLater(const std::filesystem::path& file,
                                                            QSize clientSize,
                                                            PictureDecoder& decoder) {
    SheetRef sheet = FromFile(file, clientSize);
    sheet->DecodeAhead(decoder);
    return sheet;
}

std::shared_ptr<const PictureSheet> PictureSheet::LoadOnUse(const std::filesystem::path& file,
                                                            QSize clientSize) {
    return FromFile(file, clientSize);
}

std::shared_ptr<const PictureSheet> PictureSheet::FromImage(const QImage& picture,
                                                            QSize clientSize) {
    const QSize size = SheetSize(clientSize);
    return std::shared_ptr<const PictureSheet>(
        new PictureSheet(size, LazyPicture::Of(SheetPicture(WithRatio(picture, 1.0), size))));
}

void PictureSheet::Draw(QPainter& painter, const QRect& source) const {
    const QRect inSheet = source & QRect(QPoint(0, 0), size_);
    if (inSheet.isEmpty()) return;
    const QImage& picture = Surface();
    const qreal ratio = picture.devicePixelRatio();
    const QRect fromPicture =
        inSheet & QRect(QPoint(0, 0), picture.deviceIndependentSize().toSize());
    const QPoint origin = -source.topLeft();
    if (fromPicture != inSheet) painter.fillRect(inSheet.translated(origin), Qt::black);
    // A 2x picture on a screen at 1.5 is drawn smaller: smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!fromPicture.isEmpty())
        painter.drawImage(
            fromPicture.topLeft() + origin, picture,
            QRectF(QPointF(fromPicture.topLeft()) * ratio, QSizeF(fromPicture.size()) * ratio));
}

ScaledPicture ScaledSkinPicture(const std::filesystem::path& file) {
    // The highest ratio of the screens: a window may move to that one.
    const auto* app = qobject_cast<const QGuiApplication*>(QCoreApplication::instance());
    if (!app || app->devicePixelRatio() <= 1.0) return {file, 1.0, file};
    std::filesystem::path scaled = file;
    scaled.replace_filename(file.stem().string() + "@2x" + file.extension().string());
    std::error_code ec;
    if (!std::filesystem::is_regular_file(scaled, ec)) return {file, 1.0, file};
    return {scaled, 2.0, file};
}

QImage ScaledPicture::AtItsRatio(QImage decoded) const {
    if (decoded.isNull() && ratio > 1) return WithRatio(ReadPicture(plain), 1.0);
    // The ratio of the file chosen, never one the picture carries itself: it
    // must not be stretched to that.
    return WithRatio(std::move(decoded), ratio);
}

QPixmap LoadSkinPixmap(const std::filesystem::path& file) {
    const ScaledPicture scaled = ScaledSkinPicture(file);
    return QPixmap::fromImage(scaled.AtItsRatio(ReadPicture(scaled.file)));
}

QImage LoadSkinPictureOrExit(const std::filesystem::path& file) {
    QImage picture = ReadPicture(file);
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
