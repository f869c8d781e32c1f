#include "gui/skin/PictureSheet.h"

#include <QPainter>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace t740 {

namespace {

constexpr int kSheetMargin = 100;

QString ToQString(const std::filesystem::path& file) {
    return QString::fromStdString(file.string());
}

// One thread decodes the pictures decoded ahead, in the order asked for: a
// thread each would cost a memory arena each. It ends when it runs out of
// work, so an idle program keeps no thread for it.
class Decoder {
public:
    static void Post(std::function<void()> task) {
        static Decoder decoder;
        std::lock_guard lock(decoder.mutex_);
        decoder.queue_.push_back(std::move(task));
        if (decoder.running_) return;
        decoder.running_ = true;
        std::thread([d = &decoder] { d->Run(); }).detach();
    }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        while (!queue_.empty()) {
            std::function<void()> task = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            task();
            task = nullptr; // what it holds goes on this thread, outside the lock
            lock.lock();
        }
        running_ = false;
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    bool running_ = false;
};

// The part of a picture a sheet of `sheet` pixels shows, as RGB32: what
// drawing it unscaled on black gives. A JPEG's RGB32 picture that fits is
// taken as it is, with no copy.
QImage SheetPicture(QImage picture, QSize sheet) {
    if (picture.isNull()) return picture;
    // Unscaled: a picture that carries its own resolution must not be
    // stretched to it.
    picture.setDevicePixelRatio(1.0);
    const QSize size = picture.size().boundedTo(sheet);
    if (picture.format() == QImage::Format_RGB32 && size == picture.size()) return picture;
    QImage drawn(size, QImage::Format_RGB32);
    if (drawn.isNull())
        EndForSkinFailure("cannot make a picture sheet of " + std::to_string(size.width()) + " x " +
                          std::to_string(size.height()) + " pixels");
    drawn.fill(Qt::black);
    QPainter painter(&drawn);
    painter.drawImage(QPoint(0, 0), picture);
    return drawn;
}

QSize SheetSize(QSize clientSize) {
    return clientSize.expandedTo(QSize(0, 0)) + QSize(kSheetMargin, kSheetMargin);
}

} // namespace

// What the decoding thread shares with the picture. A job the picture has
// dropped is skipped, or its result let go on that thread.
struct LazyPicture::Job {
    std::atomic<bool> dropped{false};
    std::promise<QImage> result;
    std::future<QImage> decoded = result.get_future();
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
    if (job_) job_->dropped = true;
}

QImage LazyPicture::Decode(const std::filesystem::path& file, const Finish& finish) {
    QImage picture(ToQString(file));
    return finish ? finish(std::move(picture)) : picture;
}

const QImage& LazyPicture::Get() const {
    if (decoded_) return picture_;
    if (job_) {
        picture_ = job_->decoded.get();
        job_.reset();
    } else if (!file_.empty()) {
        picture_ = Decode(file_, finish_);
    }
    decoded_ = true;
    return picture_;
}

void LazyPicture::DecodeAhead() const {
    if (decoded_ || job_ || file_.empty()) return;
    job_ = std::make_shared<Job>();
    // The file and the finishing step are copied: the picture may go first.
    Decoder::Post([job = job_, file = file_, finish = finish_] {
        job->result.set_value(job->dropped ? QImage() : Decode(file, finish));
    });
}

void LazyPicture::Release() const {
    if (file_.empty()) return;
    if (job_) {
        job_->dropped = true;
        job_.reset();
    }
    picture_ = QImage();
    decoded_ = false;
}

PictureSheet::PictureSheet(QSize size, LazyPicture picture)
    : size_(size), picture_(std::move(picture)) {}

std::shared_ptr<const PictureSheet> PictureSheet::FromFile(const std::filesystem::path& file,
                                                           QSize clientSize) {
    const QSize size = SheetSize(clientSize);
    return std::shared_ptr<const PictureSheet>(
        new PictureSheet(size, LazyPicture(file, [size](QImage picture) {
                             return SheetPicture(std::move(picture), size);
                         })));
}

std::shared_ptr<const PictureSheet> PictureSheet::Load(const std::filesystem::path& file,
                                                       QSize clientSize) {
    SheetRef sheet = FromFile(file, clientSize);
    sheet->Surface();
    return sheet;
}

std::shared_ptr<const PictureSheet> PictureSheet::LoadLater(const std::filesystem::path& file,
                                                            QSize clientSize) {
    SheetRef sheet = FromFile(file, clientSize);
    sheet->DecodeAhead();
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
        new PictureSheet(size, LazyPicture::Of(SheetPicture(picture, size))));
}

void PictureSheet::Draw(QPainter& painter, const QRect& source) const {
    const QRect inSheet = source & QRect(QPoint(0, 0), size_);
    if (inSheet.isEmpty()) return;
    const QImage& picture = Surface();
    const QRect fromPicture = inSheet & picture.rect();
    const QPoint origin = -source.topLeft();
    if (fromPicture != inSheet) painter.fillRect(inSheet.translated(origin), Qt::black);
    if (!fromPicture.isEmpty())
        painter.drawImage(fromPicture.topLeft() + origin, picture, fromPicture);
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
