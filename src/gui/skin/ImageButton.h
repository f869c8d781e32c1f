// The image button of every skinned window: it draws itself from picture
// sheets, cut out at its picture place, and can carry a caption, a colour
// frame, a tooltip and an after-paint hook. With the keyboard focus it
// shows the focus frame; Space and Enter click it.
#pragma once

#include "gui/skin/PictureSheet.h"
#include "gui/skin/QtColor.h"

#include <QAbstractButton>
#include <QFont>
#include <QMargins>
#include <QTimer>
#include <functional>
#include <optional>

namespace t740 {

class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Sheet { Normal, Hover, Pressed, Disabled, Highlighted, AlternateA, AlternateB };

    // DrawText flags the caption understands.
    static constexpr unsigned kDtCenter = 0x1, kDtRight = 0x2, kDtVCenter = 0x4, kDtBottom = 0x8,
                              kDtWordBreak = 0x10, kDtSingleLine = 0x20, kDtNoPrefix = 0x800;
    static constexpr unsigned kDefaultCaptionFlags = kDtCenter | kDtVCenter | kDtSingleLine;

    // Called after every draw, with the painter still open on the button and
    // whether the normal sheet was what got drawn.
    using PaintCallback = std::function<void(ImageButton&, QPainter&, bool normalSheetDrawn)>;

    explicit ImageButton(QWidget* parent = nullptr);
    ~ImageButton() override;

    // (x, y) is the picture place: the picture is taken at (x - 1, y - 1) of
    // each sheet. Clears hover and tracking.
    void SetSheets(int x, int y, SheetRef normal, SheetRef hover, SheetRef pressed,
                   SheetRef disabled, SheetRef highlighted, bool redraw = true);
    void SetSheetList(SheetRef normal, SheetRef hover, SheetRef pressed, SheetRef disabled,
                      SheetRef highlighted, bool redraw = true);
    void SetSheets(const SheetSet& sheets, bool redraw = true);
    // While `on`, the pair replaces every state but disabled; `selector`
    // picks A (0) or B (anything else).
    void SetAlternate(SheetRef a, SheetRef b, bool on, int selector, bool redraw = true);
    void SetHighlighted(bool on, bool redraw = true);
    void SetCaptionStyle(bool drawn, int pointSize, const QString& face, Color normal, Color hover,
                         Color pressed, Color disabled, Color highlighted, unsigned flags);
    // A font of its own for the caption, in place of the style's face and
    // size; and room kept free at the button's edges (an icon's place).
    void SetCaptionFont(const QFont& font);
    void SetCaptionMargins(const QMargins& margins);
    QFont CaptionFont() const;
    bool CaptionDrawn() const { return captionDrawn_; }
    QRect CaptionRect() const { return rect().marginsRemoved(captionMargins_); }
    // Escapement in tenths of a degree, counter-clockwise; a rotated caption
    // is bold and centred on the button.
    void SetCaptionAngle(int escapement, bool rotated);
    // While on, a 2-pixel outline in `colour` is drawn inset by one pixel
    // over the button's picture. `number` (0-100) is kept with it. Without
    // `redraw` the caller repaints the button (with others, in one go).
    void SetFrame(Color colour, int number, bool on, bool redraw = true);
    // An empty text changes nothing. The tip shows 300 ms into a hover.
    void SetTooltip(const QString& text, bool activate);
    void SetPaintCallback(PaintCallback callback);

    Sheet ChosenSheet() const;
    QPoint PictureOffset() const { return offset_; }
    bool Hovered() const { return hover_; }
    bool Highlighted() const { return highlighted_; }
    bool FrameOn() const { return frameOn_; }
    Color FrameColor() const { return frameColor_; }
    int FrameNumber() const { return frameNumber_; }
    QString Tooltip() const { return tooltip_; }
    bool TooltipActive() const { return tooltipActive_; }
    // The sheet at the position of the Sheet value (normal ... alternate B).
    const SheetRef& SheetOf(Sheet which) const;

    static constexpr int kTooltipDelayMs = 300;

signals:
    // The frame came on, went off or changed colour, redrawn or not.
    void frameChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPoint TipPosition() const;
    void StartHover();
    void EndHover();
    void Redraw(bool redraw);
    Color CaptionColor(Sheet sheet) const;
    void DrawCaption(QPainter& painter, Color colour) const;

    SheetRef sheets_[7];
    QPoint offset_{0, 0};
    QPoint pointer_{0, 0}; // where the pointer last was over the button
    bool alternateOn_ = false;
    int alternateSelector_ = 0;
    bool hover_ = false;
    bool tracking_ = false;
    bool highlighted_ = false;

    bool captionDrawn_ = false;
    int captionPointSize_ = 8;
    QString captionFace_ = QStringLiteral("Tahoma Unicode MS");
    Color captionColors_[5] = {0, 0, 0, 0, 0};
    unsigned captionFlags_ = kDefaultCaptionFlags;
    std::optional<QFont> captionFont_;
    mutable std::optional<QFont> styleFont_; // the style's, made on first use
    QMargins captionMargins_;
    int escapement_ = 0;
    bool rotated_ = false;

    bool frameOn_ = false;
    Color frameColor_ = 0;
    int frameNumber_ = 0;

    QString tooltip_;
    bool tooltipActive_ = false;
    QTimer tooltipTimer_;

    PaintCallback paintCallback_;
};

} // namespace t740
