// The words of the skinned windows' titles and buttons. The skin's pictures
// leave their place empty, so that they follow the user's language; they
// are drawn here in the skin's own lettering and colours.
#pragma once

#include <QFont>
#include <QString>

class QLabel;

namespace t740 {

class ImageButton;

// The skin's button lettering, `pixels` high or smaller until `text` fits
// `width`.
QFont SkinButtonFont(const QString& text, int width, int pixels = 11);

// A button's words, in capitals as the skin writes them, beside its icon
// when it has one.
void SetSkinCaption(ImageButton& button, const QString& text, bool besideIcon);

// A dialog's title, drawn where the skin leaves its place.
void SetSkinTitle(QLabel& label, const QString& text);
// The assignment editor's title picture, after its icon.
void SetSkinTitle(ImageButton& title, const QString& text);

} // namespace t740
