// Picture sheets: one skin picture drawn unscaled at the origin of a sheet as
// large as its dialog's client area plus 100 pixels each way, black where the
// picture does not reach. A dialog's buttons share its sheets and each draws
// its own part of one. A sheet read from a file keeps its pixels only while
// they are wanted: they are decoded on first use or ahead of it on their
// window's decoder, and can be let go and decoded again.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QPainter;

namespace t740 {

class PictureDecoder;

// A picture file decoded on first use, or ahead of it on a decoder's thread;
// its pixels can be let go, and the next use decodes the file again. All but
// the decoding itself happens on one thread (the window thread). The methods
// are const: the pixels are a cache of the file.
class LazyPicture {
public:
    // What becomes of the decoded picture (null when the file could not be
    // read), where the decoding runs.
    using Finish = std::function<QImage(QImage)>;

    LazyPicture() = default;
    explicit LazyPicture(std::filesystem::path file, Finish finish = {});
    // A picture with no file behind it: it is never let go.
    static LazyPicture Of(QImage picture);
    LazyPicture(LazyPicture&&) noexcept;
    LazyPicture& operator=(LazyPicture&&) noexcept;
    ~LazyPicture();

    // Decoded now unless it is already; waits for a decoding under way, and
    // decodes here what the decoder has not started.
    const QImage& Get() const;
    // Queues the decoding on `decoder`, unless the picture is decoded or on
    // its way. The decoding takes copies: the picture may go first.
    void DecodeAhead(PictureDecoder& decoder) const;
    // Lets the pixels go (a decoding still queued is dropped), unless the
    // picture has no file to read them from again.
    void Release() const;
    // Whether the pixels are here or on their way.
    bool Held() const { return decoded_ || job_; }
    const std::filesystem::path& File() const { return file_; }

private:
    class Job;
    static QImage Decode(const std::filesystem::path& file, const Finish& finish);

    std::filesystem::path file_;
    Finish finish_;
    mutable QImage picture_;
    mutable bool decoded_ = false;
    mutable std::shared_ptr<Job> job_;
};

class PictureSheet {
public:
    // Decoded now. A picture file that is missing or unreadable leaves the
    // sheet blank (black); only a picture that cannot be converted for
    // drawing ends the program.
    static std::shared_ptr<const PictureSheet> Load(const std::filesystem::path& file,
                                                    QSize clientSize);
    // The same, decoded at once on `decoder`: for sheets the first paint does
    // not need. The first use waits for it when it is not done.
    static std::shared_ptr<const PictureSheet> LoadLater(const std::filesystem::path& file,
                                                         QSize clientSize, PictureDecoder& decoder);
    // Decoded when first drawn, unless DecodeAhead comes first.
    static std::shared_ptr<const PictureSheet> LoadOnUse(const std::filesystem::path& file,
                                                         QSize clientSize);
    static std::shared_ptr<const PictureSheet> FromImage(const QImage& picture, QSize clientSize);

    // Draws the part `source` of the sheet with its top-left corner at the
    // painter's origin. What lies outside the sheet is left as it is.
    void Draw(QPainter& painter, const QRect& source) const;
    // The sheet's pixels that come from its picture, as RGB32: the picture cut
    // to the sheet; null without a picture. Everything else is black.
    const QImage& Surface() const { return picture_.Get(); }
    bool HasPicture() const { return !Surface().isNull(); }
    QSize Size() const { return size_; }

    void DecodeAhead(PictureDecoder& decoder) const { picture_.DecodeAhead(decoder); }
    // A sheet read from a file lets its pixels go until its next use.
    void Release() const { picture_.Release(); }
    bool Held() const { return picture_.Held(); }

private:
    PictureSheet(QSize size, LazyPicture picture);
    static std::shared_ptr<const PictureSheet> FromFile(const std::filesystem::path& file,
                                                        QSize clientSize);

    QSize size_;
    LazyPicture picture_;
};

using SheetRef = std::shared_ptr<const PictureSheet>;

// The five sheets an image button draws from.
struct SheetSet {
    SheetRef normal, hover, pressed, disabled, highlighted;
};

// A skin picture's file for the program's screens: on a scaled screen its 2x
// picture (name@2x.jpg) when the skin has one, drawn at that ratio so the
// layout stays in the skin's units; on a plain screen the file itself, and
// nothing more is looked for.
struct ScaledPicture {
    std::filesystem::path file;
    qreal ratio = 1;
    std::filesystem::path plain; // the 1x file

    // The picture decoded from `file` at its ratio; a 2x picture that cannot
    // be read gives way to the 1x one, read here.
    QImage AtItsRatio(QImage decoded) const;
};
ScaledPicture ScaledSkinPicture(const std::filesystem::path& file);
// The picture ScaledSkinPicture names, read now at its ratio; null when it
// cannot be read.
QPixmap LoadSkinPixmap(const std::filesystem::path& file);

// Reads a dialog's background or shape picture; one that cannot be opened,
// read or decoded ends the program.
QImage LoadSkinPictureOrExit(const std::filesystem::path& file);

// The skin cannot be shown: one line on stderr, then the process ends at once
// with exit code 0, as a failed start of the program always does.
[[noreturn]] void EndForSkinFailure(const std::string& what);

} // namespace t740
