/*
 * Lays the skin's words onto image buttons and title labels. Text is upper-cased and kept clear of
 * the icon's area by margins. Its bold font shrinks one pixel at a time until it fits the width
 * left. Button captions get the skin's five per-state colours, while the title picture uses one
 * colour for every state.
 */
#include "gui/skin/SkinWords.h"

#include "gui/skin/ImageButton.h"

#include <QFontMetricsF>
#include <QLabel>

namespace t740 {

namespace {

// The skin's text colours by button state: normal, hover, pressed, disabled,
// highlighted.
constexpr Color kButtonColors[5] = {0xEDEAE8, 0x0082FF, 0x049BFF, 0x78706B, 0xFF8B3D};
constexpr Color kTitleColor = 0xEDEAE8;
// The pictures keep this much room: the icon's place and the text's margin.
constexpr int kIconRoom = 32;
// The right margin, and the left margin too when the button has no icon.
constexpr int kEdgeRoom = 4;
// The left room the title picture keeps for its icon; titles have no right margin.
constexpr int kTitleIconRoom = 40;

// Always bold; if the family is not installed, the style hint makes Qt fall back to a sans serif
// face.
QFont SkinFont(const QString& family, int pixels, bool italic) {
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(true);
    font.setItalic(italic);
    return font;
}

QFont TitleFont(int pixels) {
    QFont font = SkinFont(QStringLiteral("DejaVu Sans"), pixels, true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return font;
}

// Each step measures the text again and stops at 6 pixels even if the text still does not fit;
// 11-pixel text that needs 9 pixels takes two steps.
QFont Fitted(QFont font, const QString& text, int width) {
    while (font.pixelSize() > 6 && QFontMetricsF(font).horizontalAdvance(text) > width)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

} // namespace

QFont SkinButtonFont(const QString& text, int width, int pixels) {
    return Fitted(SkinFont(QStringLiteral("DejaVu Sans Condensed"), pixels, false), text, width);
}

void SetSkinCaption(ImageButton& button, const QString& text, bool besideIcon) {
    const QString shown = text.toUpper();
    const QMargins margins(besideIcon ? kIconRoom : kEdgeRoom, 0, kEdgeRoom, 0);
    button.setText(shown);
    button.SetCaptionMargins(margins);
    // The upper-cased text is what gets measured; a 100-pixel button beside an icon leaves 100 -
    // 32 - 4 = 64 pixels.
    button.SetCaptionFont(SkinButtonFont(shown, button.width() - margins.left() - margins.right()));
    button.SetCaptionStyle(true, 8, QString(), kButtonColors[0], kButtonColors[1], kButtonColors[2],
                           kButtonColors[3], kButtonColors[4],
                           ImageButton::kDefaultCaptionFlags | ImageButton::kDtNoPrefix);
}

void SetSkinTitle(QLabel& label, const QString& text) {
    const QString shown = text.toUpper();
    label.setText(shown);
    // Dialog titles start at 17 pixels and the editor's title picture at 16, each fitted to the
    // width it has.
    label.setFont(Fitted(TitleFont(17), shown, label.width()));
    label.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label.setStyleSheet(QStringLiteral("color: #e8eaed; background: transparent;"));
}

void SetSkinTitle(ImageButton& title, const QString& text) {
    const QString shown = text.toUpper();
    title.setText(shown);
    title.SetCaptionMargins(QMargins(kTitleIconRoom, 0, 0, 0));
    title.SetCaptionFont(Fitted(TitleFont(16), shown, title.width() - kTitleIconRoom));
    title.SetCaptionStyle(
        true, 8, QString(), kTitleColor, kTitleColor, kTitleColor, kTitleColor, kTitleColor,
        ImageButton::kDtVCenter | ImageButton::kDtSingleLine | ImageButton::kDtNoPrefix);
}

} // namespace t740
