// Picture sheets: one skin picture drawn unscaled at the origin of a surface
// as large as its dialog's client area plus 100 pixels each way. A dialog
// loads its sheets once and keeps them for the run; its buttons share them.
#pragma once

#include <QImage>
#include <QSize>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

namespace t740 {

class PictureSheet {
public:
    // A picture file that is missing or unreadable leaves the sheet blank
    // (black); only a surface that cannot be made ends the program.
    static std::shared_ptr<const PictureSheet> Load(const std::filesystem::path& file,
                                                    QSize clientSize);
    // The same, decoded on a thread of its own: for sheets the first paint
    // does not need. The first use waits for it when it is not done yet.
    static std::shared_ptr<const PictureSheet> LoadLater(const std::filesystem::path& file,
                                                         QSize clientSize);
    static std::shared_ptr<const PictureSheet> FromImage(const QImage& picture, QSize clientSize);
    ~PictureSheet();

    const QImage& Surface() const {
        Ready();
        return surface_;
    }
    bool HasPicture() const {
        Ready();
        return hasPicture_;
    }

private:
    PictureSheet() = default;
    void Fill(const QImage& picture, QSize clientSize);
    void Ready() const {
        if (pending_.valid()) pending_.wait();
    }
    QImage surface_;
    bool hasPicture_ = false;
    std::shared_future<void> pending_; // written before any other thread sees the sheet
};

using SheetRef = std::shared_ptr<const PictureSheet>;

// The five sheets an image button draws from.
struct SheetSet {
    SheetRef normal, hover, pressed, disabled, highlighted;
};

// Reads a dialog's background or shape picture; one that cannot be opened,
// read or decoded ends the program.
QImage LoadSkinPictureOrExit(const std::filesystem::path& file);

// The skin cannot be shown: one line on stderr, then the process ends at once
// with exit code 0, as a failed start of the program always does.
[[noreturn]] void EndForSkinFailure(const std::string& what);

} // namespace t740
