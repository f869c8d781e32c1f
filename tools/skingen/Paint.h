// How the skin looks: colours, fonts and the drawing of every kind of
// control in every state, on a dark graphite body with orange and blue light.
#pragma once

#include "Layout.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace skingen {

// The looks a sheet can give a control. The first five are the states of an
// image button; the rest are the main window's extra sheets.
enum class State { Normal, Hover, Pressed, Disabled, Highlighted, FlipOn, LitDim, LitBright };

// The assignment editor's picture sets, which differ in their page picture
// and title.
enum class Page { Key, Macro, Macro2, Media, Function };

namespace colour {
inline const QColor kPanel(0x15, 0x18, 0x1d); // flat face behind the lighting controls
inline const QColor kText(0xe8, 0xea, 0xed);
inline const QColor kTextDim(0x8a, 0x90, 0x99);
inline const QColor kOrange(0xff, 0x82, 0x00); // hover
inline const QColor kAmber(0xff, 0x9b, 0x04);  // pressed
inline const QColor kBlue(0x3d, 0x8b, 0xff);   // highlighted, assigned
inline const QColor kGrey(0x6b, 0x70, 0x78);   // disabled
} // namespace colour

QFont Font(double pixelSize, bool bold = true, bool condensed = false, bool italic = false);

// Body, frame and title of a dialog, and its decorations that no control
// covers.
void DrawDialogBase(QPainter& p, const Dialog& dialog);
// White outside the rounded outline, black inside.
QImage DialogMask(QSize size);

// One control in one look; `page` matters only to the editor's page picture
// and title.
void DrawControl(QPainter& p, const Control& c, State s, Page page);

// The inset well under a control that draws itself.
void DrawWell(QPainter& p, const Control& c);

void DrawIcon(QPainter& p, Icon icon, const QRectF& box, const QColor& c);

// A transparent layer of `size` in the painter's units, at its pixel density.
QImage Layer(const QPainter& p, QSize size);

// Separable box blur, three passes: a soft glow from hard shapes.
QImage Blurred(const QImage& image, int radius);

} // namespace skingen
