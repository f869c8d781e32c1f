// The base of every application dialog: a frameless window drawn from its
// skin's background picture, shaped by its mask picture and dragged by its
// body. Each opening reads the skin again; each closing lets the pictures go.
#pragma once

#include "core/util/IniFile.h"
#include "gui/skin/PictureSheet.h"

#include <QDialog>
#include <QImage>
#include <QRegion>
#include <filesystem>
#include <optional>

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
    const QImage& Background() const { return background_; }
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
    SheetRef LoadSheetLater(std::string_view fileName) const;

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
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::filesystem::path skinFile_;
    std::filesystem::path skinFolder_;
    IniFile skin_;
    QImage background_;
    QImage mask_;
    QRegion region_;
    bool initialised_ = false;
    std::optional<QPoint> dragOffset_;
};

} // namespace t740
