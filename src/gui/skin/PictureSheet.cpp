#include "gui/skin/PictureSheet.h"

#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace t740 {

namespace {

constexpr int kSheetMargin = 100;

QString ToQString(const std::filesystem::path& file) {
    return QString::fromStdString(file.string());
}

// One thread decodes the sheets loaded for later, in the order asked for: a
// thread each would cost a memory arena each. It ends when it runs out of
// work, so an idle program keeps no thread for it.
class Decoder {
public:
    static void Post(std::packaged_task<void()> task) {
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
            std::packaged_task<void()> task = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
        running_ = false;
    }

    std::mutex mutex_;
    std::deque<std::packaged_task<void()>> queue_;
    bool running_ = false;
};

} // namespace

void PictureSheet::Fill(const QImage& picture, QSize clientSize) {
    surface_ = QImage(clientSize.expandedTo(QSize(0, 0)) + QSize(kSheetMargin, kSheetMargin),
                      QImage::Format_RGB32);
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

PictureSheet::~PictureSheet() {
    Ready(); // the decoding thread writes into this sheet
}

std::shared_ptr<const PictureSheet> PictureSheet::Load(const std::filesystem::path& file,
                                                       QSize clientSize) {
    return FromImage(QImage(ToQString(file)), clientSize);
}

std::shared_ptr<const PictureSheet> PictureSheet::LoadLater(const std::filesystem::path& file,
                                                            QSize clientSize) {
    std::shared_ptr<PictureSheet> sheet(new PictureSheet);
    std::packaged_task<void()> task([s = sheet.get(), name = ToQString(file), clientSize] {
        s->Fill(QImage(name), clientSize);
    });
    sheet->pending_ = task.get_future().share();
    Decoder::Post(std::move(task));
    return sheet;
}

std::shared_ptr<const PictureSheet> PictureSheet::FromImage(const QImage& picture,
                                                            QSize clientSize) {
    std::shared_ptr<PictureSheet> sheet(new PictureSheet);
    sheet->Fill(picture, clientSize);
    return sheet;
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
