// The base of every application dialog: a frameless window drawn from its
// skin's background picture, shaped by its mask picture and dragged by its
// body. Each opening reads the skin again; each closing lets the pictures go.
// A window that is only hidden, and stays so for a moment, lets its
// background and shown sheets go too, and decodes them again to show.
#pragma once

#include "core/util/IniFile.h"
#include "gui/skin/PictureDecoder.h"
#include "gui/skin/PictureSheet.h"

#include <QDialog>
#include <QImage>
#include <QRegion>
#include <QTimer>
#include <filesystem>
#include <optional>
#include <vector>

namespace t740 {

class SkinnedDialog : public QDialog {
    Q_OBJECT
public:
    SkinnedDialog(QWidget* parent, std::filesystem::path skinFile,
                  std::filesystem::path skinFolder);
    ~SkinnedDialog() override;

    const IniFile& Skin() const { return skin_; }
    const std::filesystem::path& SkinFile() const { return skinFile_; }
    const std::filesystem::path& SkinFolder() const { return skinFolder_; }
    // Background and mask of the current opening (null while closed).
    const QImage& Background() const;
    const QImage& MaskPicture() const { return mask_; }
    // The window's shape: every pixel of the mask that is not pure white.
    const QRegion& WindowRegion() const { return region_; }
    bool IsInitialised() const { return initialised_; }

    // Runs the dialog's initialisation now, if this opening has not run it
    // yet. Showing the dialog does this by itself; a window that starts
    // hidden calls it.
    void Initialise();

    // A sheet of this dialog: `fileName` in the skin folder, on a surface of
    // the client size plus 100 pixels each way.
    SheetRef LoadSheet(std::string_view fileName) const;
    // The same, decoded away from this thread (hover, pressed, disabled and
    // highlighted sheets: the first paint shows none of them).
    SheetRef LoadSheetLater(std::string_view fileName);

    // When a sheet whose pixels the window keeps only while it shows is
    // decoded: ahead of each showing's first paint, when the pointer first
    // comes over the shown window, or when first drawn.
    enum class SheetNeed { FirstPaint, Pointer, Drawn };
    SheetRef ShownSheet(std::string_view fileName, SheetNeed need);

    // Lets the background and the shown sheets go until the window shows
    // again. A moment after the window is hidden this happens by itself, and
    // its native window goes too.
    void ReleasePictures();
    static constexpr int kReleaseDelayMs = 1000;

    // Every pixel that is not pure white (0xFFFFFF) belongs to the region.
    static QRegion RegionFromMask(const QImage& mask);

    void setVisible(bool visible) override;
    void done(int result) override;

protected:
    // Derived dialogs extend this and call it first: reads "SCREEN" and
    // loads the background and mask, sizes and shapes the window.
    virtual void SetUpControls();
    void ReleaseSkin();

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Shown {
        SheetRef sheet;
        SheetNeed need;
    };
    // Starts decoding what the next paint shows.
    void DecodeForShowing();
    void DecodeAhead(const SheetRef& sheet) { sheet->DecodeAhead(decoder_); }
    void ReleaseWindow();
    const QImage& BackgroundOrExit() const;

    std::filesystem::path skinFile_;
    std::filesystem::path skinFolder_;
    IniFile skin_;
    LazyPicture background_;
    QImage mask_;
    QRegion region_;
    std::vector<Shown> shown_;
    QTimer releaseTimer_;
    bool pointerCame_ = false;
    bool initialised_ = false;
    std::optional<QPoint> dragOffset_;
    // Last: its thread ends first.
    PictureDecoder decoder_;
};

} // namespace t740
