/*
 * Paints the skin pictures. DrawDialogBase draws a dialog's background, and DrawControl draws one
 * control's picture in a given State, choosing a routine by the control's Look. Each routine takes
 * its geometry from the Control's rectangle, so every picture matches the layout table.
 * DrawControl and DrawWell save and restore the painter, so no pen, brush or render hint leaks
 * between controls. Glows, halos, shadows and under-light are painted into transparent layers from
 * Layer, softened by Blurred and drawn back. DialogMask makes the one-bit window shape with the
 * same corner radius as the body.
 */
#include "Paint.h"

#include "Keyboard.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace skingen {

namespace {

// Shared by DrawBody and DialogMask, so the painted corners and the window's shape agree.
constexpr double kWindowRadius = 14;

// Works on a copy, so a shared colour constant is never changed.
QColor Alpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}

// The gradient runs in the painter's coordinates from the rectangle's top to its bottom, so it
// must be built for the same rectangle it fills.
QLinearGradient Vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Both radii are in pixels; a radius of half the side, as DrawRoundIcon uses, turns a square into
// a circle.
QPainterPath Rounded(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Cut corners at the top left and bottom right: the command buttons' shape.
QPainterPath Chamfered(const QRectF& r, double cut) {
    QPainterPath path;
    // Runs clockwise from just after the top-left cut; the top-right and bottom-left corners stay
    // square.
    path.moveTo(r.left() + cut, r.top());
    path.lineTo(r.right(), r.top());
    path.lineTo(r.right(), r.bottom() - cut);
    path.lineTo(r.right() - cut, r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + cut);
    path.closeSubpath();
    return path;
}

// A soft halo around a shape, fading outwards over `width` pixels.
void Glow(QPainter& p, const QPainterPath& path, const QColor& c, int width, int alpha) {
    p.save();
    p.setBrush(Qt::NoBrush);
    // Strokes the path from the widest pen to the narrowest with rising alpha, so the strokes pile
    // up near the edge and fade outwards. With width 2 and alpha 90 it draws a 4-pixel pen at
    // alpha 30, then a 2-pixel pen at alpha 60. Each caller draws the glow before the shape, so
    // the shape's fill covers the inner half of the strokes.
    for (int i = width; i >= 1; --i) {
        p.setPen(QPen(Alpha(c, alpha * (width - i + 1) / (width + 1)), 2.0 * i, Qt::SolidLine,
                      Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
    p.restore();
}

// Text fitted into a width by shrinking its font.
void FittedText(QPainter& p, const QRectF& box, int flags, const QString& text, QFont font,
                const QColor& c) {
    // Shrinks one pixel at a time while the text is wider than the box, and stops at 6 pixels even
    // if the text still does not fit. Only the width is checked; it relies on a pixel-sized font,
    // which Font always gives.
    while (font.pixelSize() > 6 && QFontMetricsF(font).horizontalAdvance(text) > box.width())
        font.setPixelSize(font.pixelSize() - 1);
    p.setFont(font);
    p.setPen(c);
    p.drawText(box, flags, text);
}

// The accent of an active state; disabled and normal differ per use.
QColor StateColour(State s, const QColor& disabled, const QColor& normal) {
    switch (s) {
    case State::Hover:
        return colour::kOrange;
    case State::Pressed:
        return colour::kAmber;
    case State::Highlighted:
        return colour::kBlue;
    case State::Disabled:
        return disabled;
    default:
        return normal;
    }
}

QColor TextColour(State s) {
    return StateColour(s, colour::kGrey, colour::kText);
}

QColor EdgeColour(State s) {
    return StateColour(s, QColor(0x2a, 0x2d, 0x32), QColor(0x3b, 0x40, 0x49));
}

// ---------------------------------------------------------------- keys

struct CapColours {
    QColor skirtTop, skirtBottom, edge, faceTop, faceBottom, legend, second;
};

// Disabled and LitDim share the dark set, and the default set covers Normal and any other state.
// LitBright keeps the normal skirt but brightens the edge and legends of a lit key.
CapColours CapColoursFor(State s) {
    switch (s) {
    case State::Hover:
        return {{0x3a, 0x3f, 0x47}, {0x1c, 0x1e, 0x22}, colour::kOrange,   {0x42, 0x47, 0x50},
                {0x2e, 0x32, 0x39}, colour::kOrange,    {0xff, 0xb8, 0x6c}};
    case State::Pressed:
        return {{0x2c, 0x1b, 0x08}, {0x14, 0x0c, 0x04}, colour::kAmber,    {0x5e, 0x33, 0x05},
                {0x8a, 0x4c, 0x08}, {0xff, 0xe2, 0xb8}, {0xff, 0xc4, 0x80}};
    case State::Highlighted:
        return {{0x1f, 0x30, 0x4e}, {0x0e, 0x16, 0x26}, colour::kBlue,     {0x27, 0x3f, 0x68},
                {0x18, 0x28, 0x45}, {0xa8, 0xcc, 0xff}, {0x78, 0xa2, 0xe0}};
    case State::Disabled:
    case State::LitDim:
        return {{0x22, 0x25, 0x2a}, {0x12, 0x14, 0x17}, {0x0b, 0x0c, 0x0e}, {0x24, 0x27, 0x2c},
                {0x1c, 0x1f, 0x23}, {0x55, 0x5b, 0x63}, {0x45, 0x4a, 0x51}};
    case State::LitBright:
        return {{0x30, 0x34, 0x3b}, {0x17, 0x19, 0x1c}, {0x8d, 0x95, 0xa0}, {0x35, 0x3a, 0x42},
                {0x27, 0x2b, 0x31}, {0xff, 0xff, 0xff}, {0xe6, 0xec, 0xf5}};
    default:
        return {{0x30, 0x34, 0x3b}, {0x17, 0x19, 0x1c}, {0x0b, 0x0c, 0x0e}, {0x38, 0x3d, 0x45},
                {0x28, 0x2c, 0x32}, {0xec, 0xef, 0xf2}, {0x9a, 0xa3, 0xad}};
    }
}

// More than two characters and not starting with F: ESC, ENTER and PG UP are words, while F12, FN,
// G1 and single symbols are not.
bool IsWord(const QString& s) {
    return s.size() > 2 && !s.startsWith('F');
}

// With a second legend the face is split into two halves. Otherwise size and placement follow the
// text: words get 8 pixels, F keys 10, G keys 7.5 in the top-left corner, and anything else 13.
void DrawLegends(QPainter& p, const QRectF& face, const Control& c, const CapColours& k,
                 bool glow) {
    const auto draw = [&](const QRectF& box, const QString& text, double size, const QColor& col,
                          int align) {
        if (text.isEmpty()) return;
        QFont font = Font(size, true, true);
        // The halo layer is 8 pixels larger than the face, and the text is drawn 4 pixels in, so
        // the radius-2 blur has room before the layer's edge. Drawing it back 4 pixels up and left
        // lines it up with the sharp text.
        if (glow) {
            // Light through the legend: a blurred copy under the sharp one.
            QImage halo = Layer(p, face.size().toSize() + QSize(8, 8));
            {
                QPainter h(&halo);
                h.setRenderHint(QPainter::TextAntialiasing);
                FittedText(h, box.translated(-face.topLeft() + QPointF(4, 4)), align, text, font,
                           Alpha(col, 255));
            }
            p.drawImage(face.topLeft() - QPointF(4, 4), Blurred(halo, 2));
        }
        FittedText(p, box, align, text, font, col);
    };
    const QRectF inner = face.adjusted(2, 1, -2, -1);
    if (!c.second.isEmpty()) {
        // A shifted legend longer than one character, such as HOME or PG DN on the number pad,
        // gets a 6.5-pixel font; single symbols get 10.
        const bool wordy = c.second.size() > 1;
        QRectF top = inner;
        // The two halves overlap by 2 pixels around the centre line, so neither legend is cut
        // where they meet.
        top.setBottom(inner.center().y() + 1);
        QRectF bottom = inner;
        bottom.setTop(inner.center().y() - 1);
        draw(top, c.second, wordy ? 6.5 : 10, k.second, Qt::AlignCenter);
        draw(bottom, c.text, 11, k.legend, Qt::AlignCenter);
        return;
    }
    // FN starts with F and has two characters, so it gets 10 pixels here, while G1 to G9 fall
    // through to 7.5.
    double size = 13;
    if (IsWord(c.text))
        size = 8;
    else if (c.text.startsWith('F') && c.text.size() > 1)
        size = 10;
    else if (c.look == Look::GKey)
        size = 7.5;
    if (c.look == Look::GKey) {
        // The centre is left to the program's caption (the layer's A1, B1 ...).
        draw(inner.adjusted(1, 0, 0, 0), c.text, size, Alpha(colour::kOrange, 200),
             Qt::AlignLeft | Qt::AlignTop);
        return;
    }
    // FN is drawn orange only when the state's legend colour is exactly colour::kText; every other
    // key and state keeps the state's colour.
    const QColor legend = c.text == "FN" && k.legend == colour::kText ? colour::kOrange : k.legend;
    // A one-unit key leaves an inner width of 22 pixels (36, minus 4 for the cap, 6 for the face
    // and 4 for the inner box), so legends such as PRT SC, PG UP and NUM LK are stacked. Only the
    // first two words are drawn.
    if (IsWord(c.text) && c.text.contains(' ') && inner.width() < 40) {
        // Two words on a small key stack, rather than shrink out of sight.
        const QStringList words = c.text.split(' ');
        QRectF top = inner, bottom = inner;
        top.setBottom(inner.center().y() + 0.5);
        bottom.setTop(inner.center().y() - 0.5);
        draw(top, words[0], 7.5, legend, Qt::AlignHCenter | Qt::AlignBottom);
        draw(bottom, words[1], 7.5, legend, Qt::AlignHCenter | Qt::AlignTop);
        return;
    }
    draw(inner, c.text, size, legend, Qt::AlignCenter);
}

void DrawKeyCap(QPainter& p, const Control& c, State s) {
    // The insets step inwards: the control's rectangle, then the cap 2 pixels in, where the skirt
    // is drawn, then the face 3 pixels in from the cap's sides.
    const QRectF cap = QRectF(c.rect).adjusted(2, 2, -2, -2);
    const CapColours k = CapColoursFor(s);
    const QPainterPath skirt = Rounded(cap, 5);
    if (s == State::Hover) Glow(p, skirt, colour::kOrange, 2, 110);
    if (s == State::Highlighted) Glow(p, skirt, colour::kBlue, 2, 110);
    if (s == State::LitBright) Glow(p, skirt, QColor(255, 255, 255), 2, 50);

    p.setPen(QPen(k.edge, 1));
    p.setBrush(Vertical(cap, k.skirtTop, k.skirtBottom));
    p.drawPath(Rounded(cap.adjusted(0.5, 0.5, -0.5, -0.5), 5));

    const bool pressed = s == State::Pressed;
    // A pressed face starts 1.5 pixels lower and ends 2 pixels lower, so the top seems pushed into
    // the skirt. On a 32-pixel cap the face spans 2 to 27 normally and 3.5 to 29 when pressed.
    const QRectF face = pressed ? cap.adjusted(3, 3.5, -3, -3) : cap.adjusted(3, 2, -3, -5);
    p.setPen(Qt::NoPen);
    p.setBrush(Vertical(face, k.faceTop, k.faceBottom));
    p.drawPath(Rounded(face, 4));
    if (!pressed) {
        // Light catching the front edge of the top face.
        p.setPen(QPen(Alpha(QColor(255, 255, 255), 28), 1));
        p.drawLine(QPointF(face.left() + 3, face.top() + 0.5),
                   QPointF(face.right() - 3, face.top() + 0.5));
    }
    if (c.look == Look::GKey) {
        // A thin orange line marks the macro keys.
        const QColor line = s == State::Highlighted ? colour::kBlue : colour::kOrange;
        // The G-key line is fainter (alpha 150) only in the Normal state.
        p.setPen(QPen(Alpha(line, s == State::Normal ? 150 : 230), 2));
        p.drawLine(QPointF(face.left() + 5, face.bottom() - 2),
                   QPointF(face.right() - 5, face.bottom() - 2));
    }
    if (s == State::Highlighted) {
        // An assigned key shows a small blue light in its corner.
        const QPointF dot(face.right() - 3.5, face.top() + 3.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Alpha(colour::kBlue, 90));
        p.drawEllipse(dot, 3, 3);
        p.setBrush(QColor(0x9c, 0xc6, 0xff));
        p.drawEllipse(dot, 1.3, 1.3);
    }
    // Legends move down a further half pixel when pressed; only LitBright legends get the glowing
    // halo.
    DrawLegends(p, face.translated(0, pressed ? 0.5 : 0), c, k, s == State::LitBright);
}

void DrawLockLed(QPainter& p, const Control& c, State s) {
    const QRectF r(c.rect);
    // The LED reads as on for Hover, Highlighted and LitBright. It is an 18 x 4 bar 9 pixels below
    // the top, with its label starting 16 pixels below the top.
    const bool on = s == State::Hover || s == State::Highlighted || s == State::LitBright;
    const QRectF led(r.center().x() - 9, r.top() + 9, 18, 4);
    if (on) Glow(p, Rounded(led, 2), QColor(0x35, 0xc6, 0xff), 4, 120);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(0x7c, 0xdc, 0xff) : QColor(0x16, 0x2c, 0x38));
    p.drawRoundedRect(led, 2, 2);
    FittedText(p, QRectF(r.left(), r.top() + 16, r.width(), 14), Qt::AlignCenter, c.text,
               Font(7.5, true, true), on ? colour::kText : colour::kTextDim);
}

void DrawFlipIndicator(QPainter& p, const Control& c, State s) {
    const QRectF r = QRectF(c.rect).adjusted(1, 3, -1, -3);
    p.setPen(QPen(QColor(0x2e, 0x33, 0x3a), 1));
    p.setBrush(QColor(0x0e, 0x10, 0x13));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // FlipOn lights the right half, marked D; any other state lights the left half, marked F. The
    // lit half's letter is dark on the accent, and the other letter is dim.
    const bool second = s == State::FlipOn;
    const QRectF left(r.left() + 2, r.top() + 2, r.width() / 2 - 2, r.height() - 4);
    const QRectF right(r.center().x(), r.top() + 2, r.width() / 2 - 2, r.height() - 4);
    const QRectF lit = second ? right : left;
    const QColor accent = s == State::Highlighted ? colour::kBlue : colour::kOrange;
    p.setPen(Qt::NoPen);
    p.setBrush(Vertical(lit, accent.lighter(115), accent.darker(130)));
    p.drawRoundedRect(lit, 3, 3);
    QFont font = Font(8, true, true);
    p.setFont(font);
    p.setPen(second ? colour::kTextDim : QColor(0x10, 0x10, 0x10));
    p.drawText(left, Qt::AlignCenter, "F");
    p.setPen(second ? QColor(0x10, 0x10, 0x10) : colour::kTextDim);
    p.drawText(right, Qt::AlignCenter, "D");
}

// ---------------------------------------------------------------- buttons

void DrawPill(QPainter& p, const Control& c, State s, bool withText) {
    const QRectF r = QRectF(c.rect).adjusted(1.5, 1.5, -1.5, -1.5);
    // The chamfer is a third of the height but never more than 8. A 34-pixel button (31 after the
    // inset) gets 8, and a 24-pixel one (21) gets 7.
    const double cut = std::min(8.0, r.height() / 3);
    const QPainterPath shape = Chamfered(r, cut);
    QColor top(0x2c, 0x30, 0x37), bottom(0x1c, 0x1f, 0x24);
    switch (s) {
    case State::Hover:
        top = QColor(0x36, 0x3a, 0x42);
        bottom = QColor(0x23, 0x26, 0x2c);
        Glow(p, shape, colour::kOrange, 2, 90);
        break;
    case State::Pressed:
        top = QColor(0x14, 0x16, 0x19);
        bottom = QColor(0x20, 0x23, 0x28);
        break;
    case State::Highlighted:
        top = QColor(0x1d, 0x2a, 0x42);
        bottom = QColor(0x13, 0x1a, 0x29);
        Glow(p, shape, colour::kBlue, 2, 90);
        break;
    case State::Disabled:
        top = QColor(0x1e, 0x20, 0x24);
        bottom = QColor(0x19, 0x1b, 0x1e);
        break;
    default:
        break;
    }
    p.setPen(QPen(EdgeColour(s), 1));
    p.setBrush(Vertical(r, top, bottom));
    p.drawPath(shape);
    // The top highlight starts after the chamfer and is drawn only on Normal and Hover.
    if (s == State::Normal || s == State::Hover) {
        p.setPen(QPen(Alpha(QColor(255, 255, 255), 22), 1));
        p.drawLine(QPointF(r.left() + cut + 1, r.top() + 1.5),
                   QPointF(r.right() - 1.5, r.top() + 1.5));
    }
    if (s == State::Highlighted || s == State::Pressed) {
        // The chosen or pressed button shows a bar of light along its foot.
        const QColor bar = s == State::Highlighted ? colour::kBlue : colour::kAmber;
        p.setPen(Qt::NoPen);
        p.setBrush(bar);
        // The width subtracts the cut, so the bar stops short of the bottom-right chamfer.
        p.drawRect(QRectF(r.left() + 6, r.bottom() - 2.5, r.width() - cut - 12, 2));
    }
    QRectF textBox = r;
    if (c.icon != Icon::None) {
        // The icon side is at most 16 and keeps 7 pixels above and below. A 31-pixel-high button
        // gets 16, and a 25-pixel one gets 11.
        const double side = std::min(16.0, r.height() - 14);
        const QRectF box(r.left() + 10, r.center().y() - side / 2, side, side);
        DrawIcon(p, c.icon, box,
                 c.icon == Icon::Record && s != State::Disabled ? QColor(0xff, 0x45, 0x45)
                                                                : TextColour(s));
        // Only PillText buttons move their text box past the icon; plain pills draw no text here.
        if (withText) textBox.setLeft(box.right() + 2);
    }
    if (withText && !c.text.isEmpty())
        FittedText(p, textBox.adjusted(4, 0, -4, s == State::Pressed ? 1 : 0), Qt::AlignCenter,
                   c.text, Font(11, true, true), TextColour(s));
}

void DrawTab(QPainter& p, const Control& c, State s) {
    const QRectF r = QRectF(c.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    // The outline is left open along the bottom, so the stroke has no bottom edge while the fill
    // still closes it.
    shape.moveTo(r.bottomLeft());
    shape.lineTo(r.left(), r.top() + 6);
    shape.lineTo(r.left() + 6, r.top());
    shape.lineTo(r.right() - 6, r.top());
    shape.lineTo(r.right(), r.top() + 6);
    shape.lineTo(r.bottomRight());
    QColor top(0x22, 0x25, 0x2b), bottom(0x19, 0x1c, 0x20), line(0x32, 0x37, 0x3f);
    if (s == State::Hover) {
        top = QColor(0x2c, 0x30, 0x37);
        line = colour::kOrange;
    } else if (s == State::Pressed) {
        top = QColor(0x30, 0x34, 0x3c);
        bottom = QColor(0x24, 0x27, 0x2d);
        line = colour::kAmber;
    } else if (s == State::Highlighted) {
        line = colour::kBlue;
    } else if (s == State::Disabled) {
        top = bottom = QColor(0x18, 0x1a, 0x1e);
        line = QColor(0x26, 0x29, 0x2e);
    }
    p.setPen(QPen(line, 1));
    p.setBrush(Vertical(r, top, bottom));
    p.drawPath(shape);
    if (s == State::Pressed || s == State::Hover || s == State::Highlighted) {
        // The open page's tab is underlined with light.
        p.setPen(Qt::NoPen);
        p.setBrush(line);
        // The hover underline is 1.5 pixels high; the pressed and highlighted ones are 3.
        p.drawRect(QRectF(r.left() + 4, r.bottom() - (s == State::Hover ? 1.5 : 3), r.width() - 8,
                          s == State::Hover ? 1.5 : 3));
    }
}

void DrawRoundIcon(QPainter& p, const Control& c, State s) {
    const QRectF r = QRectF(c.rect).adjusted(1.5, 1.5, -1.5, -1.5);
    // A radius of half the width draws a circle on the square Icon controls.
    const QPainterPath circle = Rounded(r, r.width() / 2);
    if (s == State::Hover) Glow(p, circle, colour::kOrange, 2, 90);
    if (s == State::Highlighted) Glow(p, circle, colour::kBlue, 2, 90);
    const bool pressed = s == State::Pressed;
    p.setPen(QPen(EdgeColour(s), 1));
    p.setBrush(Vertical(r, pressed ? QColor(0x15, 0x17, 0x1a) : QColor(0x2e, 0x32, 0x39),
                        pressed ? QColor(0x22, 0x25, 0x2a) : QColor(0x1b, 0x1e, 0x22)));
    p.drawPath(circle);
    const double side = r.width() * 0.5;
    // Normal uses a lighter grey than TextColour's normal colour, so the icon stands out on the
    // dark disc.
    const QColor ink = s == State::Normal ? QColor(0xcf, 0xd3, 0xd8) : TextColour(s);
    DrawIcon(p, c.icon, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
             ink);
}

void DrawWindowButton(QPainter& p, const Control& c, State s) {
    const QRectF r = QRectF(c.rect).adjusted(1.5, 1.5, -1.5, -1.5);
    // Only the close button turns red on hover and press; the other window buttons get a dark face
    // instead.
    const bool close = c.icon == Icon::Close;
    // The face starts fully transparent, so the normal and disabled pictures show only the icon.
    QColor face(0, 0, 0, 0), ink(0xae, 0xb4, 0xbb);
    if (s == State::Hover) {
        face = close ? QColor(0xe5, 0x48, 0x4d) : QColor(0x2c, 0x30, 0x37);
        ink = close ? QColor(255, 255, 255) : colour::kOrange;
    } else if (s == State::Pressed) {
        face = close ? QColor(0xb8, 0x32, 0x37) : QColor(0x16, 0x18, 0x1b);
        ink = close ? QColor(255, 255, 255) : colour::kAmber;
    } else if (s == State::Disabled) {
        ink = colour::kGrey;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawRoundedRect(r, 6, 6);
    const double side = r.width() * 0.42;
    DrawIcon(p, c.icon, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
             ink);
}

void DrawFlipButton(QPainter& p, const Control& c, State s) {
    const QRectF r = QRectF(c.rect).adjusted(1, 3, -1, -3);
    p.setPen(QPen(EdgeColour(s), 1));
    p.setBrush(s == State::Pressed ? QColor(0x14, 0x16, 0x19) : QColor(0x20, 0x23, 0x28));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    const QColor ink = s == State::Normal ? colour::kTextDim : TextColour(s);
    // The arrow sits in an 8 x 10 box centred on the button.
    DrawIcon(p, c.icon, QRectF(r.center().x() - 4, r.center().y() - 5, 8, 10), ink);
}

void DrawVersion(QPainter& p, const Control& c) {
    const QRectF r = QRectF(c.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(0x33, 0x38, 0x40), 1));
    p.setBrush(QColor(0x13, 0x15, 0x19));
    // A corner radius of half the height makes both ends fully round.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    FittedText(p, r, Qt::AlignCenter, c.text, Font(9, true, true), colour::kTextDim);
}

// ---------------------------------------------------------------- editor

void DrawTitle(QPainter& p, const Control& c, Page page) {
    const QRectF r(c.rect);
    p.setPen(Qt::NoPen);
    p.setBrush(colour::kOrange);
    p.drawRect(QRectF(r.left() + 4, r.top() + 7, 3, r.height() - 14));
    const QRectF icon(r.left() + 14, r.center().y() - 9, 18, 18);
    // Macro2 pages show the record icon; every other page shows the keyboard.
    DrawIcon(p, page == Page::Macro2 ? Icon::Record : Icon::Keyboard, icon, colour::kOrange);
    // The words after the icon come from the program.
}

void DrawPagePanel(QPainter& p, const Control& c, Page page) {
    const QRectF r = QRectF(c.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(0x2a, 0x2e, 0x35), 1));
    p.setBrush(colour::kPanel);
    p.drawRoundedRect(r, 8, 8);
    // The top edge lights up from the left, under the tabs.
    QLinearGradient accent(r.topLeft(), r.topRight());
    accent.setColorAt(0, Alpha(colour::kOrange, 220));
    accent.setColorAt(0.45, Alpha(colour::kOrange, 40));
    accent.setColorAt(1, Alpha(colour::kOrange, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRect(QRectF(r.left() + 8, r.top(), r.width() - 16, 2));
    // A large faint emblem of the page in the free bottom-right corner.
    Icon emblem = Icon::Keyboard;
    // Media and Function draw a faint character instead of their emblem icon, so the emblem only
    // matters for the record ring and the keyboard icon.
    if (page == Page::Macro || page == Page::Macro2) emblem = Icon::Record;
    if (page == Page::Media) emblem = Icon::Chat;
    if (page == Page::Function) emblem = Icon::Switch;
    // The emblem box is 64 pixels square, 20 pixels in from the right and 12 up from the bottom.
    const QRectF box(r.right() - 84, r.bottom() - 76, 64, 64);
    if (page == Page::Media) {
        p.setFont(Font(58, false));
        p.setPen(Alpha(colour::kText, 16));
        p.drawText(box, Qt::AlignCenter, QString::fromUtf8("\u266B"));
    } else if (page == Page::Function) {
        p.setFont(Font(58, false));
        p.setPen(Alpha(colour::kText, 16));
        p.drawText(box, Qt::AlignCenter, QString::fromUtf8("\u2699"));
    } else if (emblem == Icon::Record) {
        // A record ring: the macro recorder's sign.
        p.setPen(QPen(Alpha(colour::kText, 16), 5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(6, 6, -6, -6));
        p.setPen(Qt::NoPen);
        p.setBrush(Alpha(colour::kText, 16));
        p.drawEllipse(box.center(), 11, 11);
    } else {
        DrawIcon(p, emblem, box, Alpha(colour::kText, 16));
    }
}

void PaintWell(QPainter& p, const Control& c) {
    const QRectF r = QRectF(c.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    // A well with an icon becomes a round one, with the icon centred at half its width.
    if (c.icon != Icon::None) {
        p.setPen(QPen(QColor(0x2f, 0x34, 0x3b), 1));
        p.setBrush(QColor(0x19, 0x1c, 0x21));
        p.drawEllipse(r);
        const double side = r.width() * 0.5;
        DrawIcon(p, c.icon,
                 QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                 QColor(0x9a, 0xa1, 0xaa));
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0c, 0x0e, 0x11));
    p.drawRoundedRect(r, 4, 4);
    // The edge gradient is dark at the top and light at the bottom, which makes the well look sunk
    // into the panel.
    QLinearGradient edge(r.topLeft(), r.bottomLeft());
    edge.setColorAt(0, QColor(0x05, 0x06, 0x07));
    edge.setColorAt(1, QColor(0x30, 0x35, 0x3c));
    p.setPen(QPen(QBrush(edge), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 4, 4);
}

// ---------------------------------------------------------------- dialogs

void DrawBody(QPainter& p, QSize size) {
    const QRectF all(0, 0, size.width(), size.height());
    const QPainterPath outline = Rounded(all.adjusted(0.5, 0.5, -0.5, -0.5), kWindowRadius);
    p.setPen(Qt::NoPen);
    p.setBrush(Vertical(all, QColor(0x1a, 0x1d, 0x22), QColor(0x0d, 0x0f, 0x12)));
    p.drawPath(outline);
    // A fine diagonal weave, like carbon fibre, barely there.
    p.save();
    p.setClipPath(outline);
    p.setPen(QPen(Alpha(QColor(255, 255, 255), 6), 1));
    // Lines run at 45 degrees every 4 pixels, from (x, height) up to (x + height, 0). Starting x
    // at minus the height lets the lines reach the bottom-left corner.
    for (int x = -size.height(); x < size.width(); x += 4)
        p.drawLine(QPointF(x, size.height()), QPointF(x + size.height(), 0));
    p.restore();
    // Frame: a dark outer line and a faint inner highlight.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x3a, 0x3f, 0x48), 1));
    p.drawPath(outline);
    p.setPen(QPen(Alpha(QColor(255, 255, 255), 12), 1));
    p.drawPath(Rounded(all.adjusted(1.5, 1.5, -1.5, -1.5), kWindowRadius - 1));
    // RGB light along the top edge.
    QImage strip = Layer(p, size);
    {
        QPainter s(&strip);
        // The top light fades in over the first 15% and out over the last 15% of the span between
        // x 40 and width - 40. A blurred copy is drawn under the sharp 2-pixel line.
        QLinearGradient g(QPointF(40, 0), QPointF(size.width() - 40, 0));
        g.setColorAt(0, Alpha(colour::kOrange, 0));
        g.setColorAt(0.15, colour::kOrange);
        g.setColorAt(0.5, QColor(0xff, 0x3d, 0x7f));
        g.setColorAt(0.85, colour::kBlue);
        g.setColorAt(1, Alpha(colour::kBlue, 0));
        s.fillRect(QRectF(40, 1, size.width() - 80, 2), g);
    }
    p.drawImage(0, 0, Blurred(strip, 3));
    p.drawImage(0, 0, strip);
}

// The bar before the title; the program writes the title after it.
void DrawTitleBar(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour::kOrange);
    // Fixed at x 24, y 20, 3 x 20 pixels, just left of kTitleRect, which starts at x 36.
    p.drawRect(QRectF(24, 20, 3, 20));
}

void DrawLogo(QPainter& p) {
    QFont big = Font(27, true, false, true);
    p.setFont(big);
    p.setPen(colour::kText);
    const QRectF box(26, 8, 200, 36);
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, "T740");
    // The second word starts after the width of the first word plus a space, pulled back 4 pixels.
    const double w = QFontMetricsF(big).horizontalAdvance("T740 ");
    p.setPen(colour::kOrange);
    p.drawText(box.adjusted(w - 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, "LMX");
    QFont small = Font(7.5, true);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 2.2);
    p.setFont(small);
    p.setPen(QColor(0x5f, 0x66, 0x70));
    p.drawText(QRectF(28, 42, 400, 12), Qt::AlignLeft | Qt::AlignVCenter,
               "RGB MECHANICAL GAMING KEYBOARD");
}

// The keyboard body, its recessed plate and the RGB light under the keys.
void DrawKeyboardCase(QPainter& p, const Dialog& d) {
    QRect keys;
    // The plate is the union of every key and G-key rectangle. Unplaced keys have Look::Placed, so
    // they are left out.
    for (const Control& c : d.controls)
        if (c.look == Look::KeyCap || c.look == Look::GKey) keys = keys.united(c.rect);
    const QRectF plate = QRectF(keys).adjusted(-7, -7, 7, 7);
    // The body spans the window less 24 pixels on each side. It adds 22 pixels above the plate for
    // the bezel lettering and 12 below.
    const QRectF body(24, plate.top() - 22, d.size.width() - 48, plate.height() + 22 + 12);

    QImage shadow = Layer(p, d.size);
    {
        QPainter s(&shadow);
        s.setRenderHint(QPainter::Antialiasing);
        s.setPen(Qt::NoPen);
        s.setBrush(QColor(0, 0, 0, 200));
        // The shadow is the body shifted 4 pixels down, then blurred with radius 6.
        s.drawRoundedRect(body.translated(0, 4), 14, 14);
    }
    p.drawImage(0, 0, Blurred(shadow, 6));

    p.setPen(QPen(QColor(0x33, 0x37, 0x3f), 1));
    p.setBrush(Vertical(body, QColor(0x23, 0x26, 0x2c), QColor(0x14, 0x16, 0x1a)));
    p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.setPen(QPen(Alpha(QColor(255, 255, 255), 20), 1));
    p.drawLine(QPointF(body.left() + 14, body.top() + 1.5),
               QPointF(body.right() - 14, body.top() + 1.5));

    // Brand and a light bar on the top bezel.
    QFont brand = Font(9, true, false, true);
    brand.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(brand);
    p.setPen(QColor(0x4e, 0x55, 0x5e));
    p.drawText(QRectF(plate.left() + 2, body.top() + 3, 200, 16), Qt::AlignLeft | Qt::AlignVCenter,
               "T740");

    p.setPen(QPen(QColor(0x05, 0x06, 0x07), 1));
    p.setBrush(QColor(0x09, 0x0a, 0x0c));
    p.drawRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);

    // Under-glow: each key throws its colour on the plate; it shows in the
    // gaps between the caps.
    QImage glow = Layer(p, d.size);
    {
        QPainter g(&glow);
        g.setPen(Qt::NoPen);
        for (const Control& c : d.controls) {
            if (c.look != Look::KeyCap && c.look != Look::GKey) continue;
            // t runs from 0 at the plate's left to 1 at its right, mapping the hue from 0.02 to
            // 0.87, so the light sweeps most of the colour wheel from left to right. fmod keeps
            // the hue below 1.
            const double t = (c.rect.center().x() - plate.left()) / plate.width();
            g.setBrush(QColor::fromHsvF(std::fmod(0.02 + t * 0.85, 1.0), 0.85, 1.0));
            g.drawRect(QRectF(c.rect).adjusted(1, 1, -1, -1));
        }
    }
    p.save();
    // Clipped to the plate and drawn at 55% opacity, so the blurred light stays inside the plate.
    p.setClipPath(Rounded(plate.adjusted(1, 1, -1, -1), 6));
    p.setOpacity(0.55);
    p.drawImage(0, 0, Blurred(glow, 4));
    p.restore();
}

void DrawLightingPanel(QPainter& p) {
    // Half-pixel coordinates put the 1-pixel lines on pixel centres. The divider at x 190.5
    // separates the switch column from the rows that start at x 204.
    const QRectF panel(24.5, 102.5, 1031, 129);
    p.setPen(QPen(QColor(0x26, 0x2b, 0x33), 1));
    p.setBrush(colour::kPanel);
    p.drawRoundedRect(panel, 8, 8);
    p.setPen(QPen(QColor(0x26, 0x2b, 0x33), 1));
    p.drawLine(QPointF(190.5, 112), QPointF(190.5, 222));
}

} // namespace

QFont Font(double pixelSize, bool bold, bool condensed, bool italic) {
    QFont f(condensed ? QStringLiteral("DejaVu Sans Condensed") : QStringLiteral("DejaVu Sans"));
    // The pixel size rounds half away from zero and is at least 1: 7.5 becomes 8 and 6.5 becomes
    // 7.
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    f.setBold(bold);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

void DrawDialogBase(QPainter& p, const Dialog& d) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    DrawBody(p, d.size);
    // Main is recognised by its name and gets the logo, the lighting panel and the keyboard case;
    // any other titled dialog gets the title bar.
    if (d.name == "Main") {
        DrawLogo(p);
        DrawLightingPanel(p);
        DrawKeyboardCase(p, d);
    } else if (d.titled) {
        DrawTitleBar(p);
    }
    if (d.name == "Composite") {
        // The foot of the tab row.
        p.setPen(QPen(QColor(0x2a, 0x2e, 0x35), 1));
        p.drawLine(QPointF(20, 108.5), QPointF(d.size.width() - 20, 108.5));
    }
    // Only visible wells outside any page are painted into the base; a well on a page is left for
    // DrawWell.
    for (const Control& c : d.controls)
        if (c.look == Look::Well && !c.hidden && c.page.empty()) PaintWell(p, c);
}

QImage DialogMask(QSize size) {
    QImage mask(size, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    // Hard edges: the shape is every pixel that is not pure white.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(0, 0, size.width(), size.height()), kWindowRadius, kWindowRadius);
    // Ends the painting before the image is converted.
    p.end();
    // Black and white only: one bit a pixel, which the program reads in a
    // fraction of the time of a full-colour picture.
    return mask.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

// Placed and Well draw nothing here: wells come from DrawDialogBase or DrawWell, and placed
// controls draw themselves.
void DrawControl(QPainter& p, const Control& c, State s, Page page) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    switch (c.look) {
    case Look::KeyCap:
    case Look::GKey:
        DrawKeyCap(p, c, s);
        break;
    case Look::LockLed:
        DrawLockLed(p, c, s);
        break;
    case Look::FlipIndicator:
        DrawFlipIndicator(p, c, s);
        break;
    case Look::FlipButton:
        DrawFlipButton(p, c, s);
        break;
    case Look::Pill:
        DrawPill(p, c, s, false);
        break;
    case Look::PillText:
        DrawPill(p, c, s, true);
        break;
    case Look::Tab:
        DrawTab(p, c, s);
        break;
    case Look::Icon:
        DrawRoundIcon(p, c, s);
        break;
    case Look::WindowButton:
        DrawWindowButton(p, c, s);
        break;
    case Look::VersionLabel:
        DrawVersion(p, c);
        break;
    case Look::PagePanel:
        DrawPagePanel(p, c, page);
        break;
    case Look::Title:
        DrawTitle(p, c, page);
        break;
    case Look::Placed:
    case Look::Well:
        break;
    }
    p.restore();
}

void DrawWell(QPainter& p, const Control& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    PaintWell(p, c);
    p.restore();
}

void DrawIcon(QPainter& p, Icon icon, const QRectF& b, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double w = b.width(), h = b.height();
    // Icon coordinates are fractions of the box, through at(). The stroke is a ninth of the width
    // but at least 1.4, so a 16-pixel box gets about 1.78.
    const double stroke = std::max(1.4, w / 9);
    QPen pen(c, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const auto at = [&](double x, double y) { return QPointF(b.left() + x * w, b.top() + y * h); };
    switch (icon) {
    case Icon::Help:
        p.setFont(Font(h * 1.25, true));
        p.setPen(c);
        // The text box is three times the icon box, so the 1.25-times glyph centres on the icon's
        // place with room around it.
        p.drawText(b.adjusted(-w, -h, w, h), Qt::AlignCenter, "?");
        break;
    case Icon::Minimize:
        p.drawLine(at(0.1, 0.75), at(0.9, 0.75));
        break;
    case Icon::Close:
    case Icon::Cancel:
        p.drawLine(at(0.15, 0.15), at(0.85, 0.85));
        p.drawLine(at(0.85, 0.15), at(0.15, 0.85));
        break;
    case Icon::Menu:
        for (double y : {0.2, 0.5, 0.8}) p.drawLine(at(0.1, y), at(0.9, y));
        break;
    case Icon::Profiles:
        for (int i = 0; i < 3; ++i) {
            const double y = 0.15 + i * 0.28;
            p.drawRoundedRect(QRectF(at(0.1 + i * 0.06, y), at(0.9 - i * 0.06, y + 0.16)), 1, 1);
        }
        break;
    case Icon::Link:
        p.drawPolyline(QPolygonF({at(0.55, 0.1), at(0.9, 0.1), at(0.9, 0.45)}));
        p.drawLine(at(0.9, 0.1), at(0.45, 0.55));
        p.drawPolyline(
            QPolygonF({at(0.4, 0.2), at(0.1, 0.2), at(0.1, 0.9), at(0.8, 0.9), at(0.8, 0.6)}));
        break;
    case Icon::Clear:
        // Angles are in sixteenths of a degree: the arc starts at 100 degrees and runs 290,
        // leaving a gap where the filled arrowhead sits.
        p.drawArc(QRectF(at(0.12, 0.12), at(0.88, 0.88)), 100 * 16, 290 * 16);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({at(0.05, 0.05), at(0.5, 0.1), at(0.2, 0.45)}));
        break;
    case Icon::Keyboard: {
        // The keyboard outline uses a thinner pen, 80% of the stroke but at least 1.2.
        pen.setWidthF(std::max(1.2, stroke * 0.8));
        p.setPen(pen);
        p.drawRoundedRect(QRectF(at(0.02, 0.2), at(0.98, 0.8)), w * 0.08, w * 0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const double k = w * 0.09;
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < 5; ++i)
                p.drawRect(QRectF(at(0.14 + i * 0.16, 0.3 + row * 0.17), QSizeF(k, k)));
        // The wide bar under the two rows of five squares stands for the space bar.
        p.drawRect(QRectF(at(0.26, 0.64), QSizeF(w * 0.48, k)));
        break;
    }
    case Icon::Add:
        p.drawLine(at(0.5, 0.1), at(0.5, 0.9));
        p.drawLine(at(0.1, 0.5), at(0.9, 0.5));
        break;
    case Icon::Load:
        p.drawPolyline(QPolygonF({at(0.05, 0.85), at(0.05, 0.15), at(0.4, 0.15), at(0.5, 0.28),
                                  at(0.9, 0.28), at(0.9, 0.45)}));
        p.drawPolygon(QPolygonF({at(0.05, 0.85), at(0.22, 0.45), at(0.98, 0.45), at(0.8, 0.85)}));
        break;
    case Icon::Delete:
        p.drawLine(at(0.1, 0.22), at(0.9, 0.22));
        p.drawLine(at(0.38, 0.08), at(0.62, 0.08));
        p.drawPolyline(QPolygonF({at(0.2, 0.22), at(0.27, 0.92), at(0.73, 0.92), at(0.8, 0.22)}));
        p.drawLine(at(0.5, 0.38), at(0.5, 0.76));
        break;
    case Icon::Globe:
        p.drawEllipse(QRectF(at(0.05, 0.05), at(0.95, 0.95)));
        p.drawEllipse(QRectF(at(0.3, 0.05), at(0.7, 0.95)));
        p.drawLine(at(0.05, 0.5), at(0.95, 0.5));
        break;
    case Icon::Chat:
        p.drawRoundedRect(QRectF(at(0.05, 0.1), at(0.95, 0.7)), w * 0.15, w * 0.15);
        p.drawPolyline(QPolygonF({at(0.3, 0.7), at(0.22, 0.92), at(0.5, 0.7)}));
        break;
    case Icon::Share:
        p.drawLine(at(0.25, 0.5), at(0.75, 0.2));
        p.drawLine(at(0.25, 0.5), at(0.75, 0.8));
        p.setBrush(c);
        for (const QPointF& q : {at(0.22, 0.5), at(0.78, 0.18), at(0.78, 0.82)})
            p.drawEllipse(q, w * 0.11, w * 0.11);
        break;
    case Icon::Left:
        p.drawPolyline(QPolygonF({at(0.75, 0.1), at(0.25, 0.5), at(0.75, 0.9)}));
        break;
    case Icon::Right:
        p.drawPolyline(QPolygonF({at(0.25, 0.1), at(0.75, 0.5), at(0.25, 0.9)}));
        break;
    case Icon::Ok:
        p.drawPolyline(QPolygonF({at(0.1, 0.55), at(0.4, 0.85), at(0.9, 0.2)}));
        break;
    case Icon::Apply:
    case Icon::Backup:
        p.drawLine(at(0.5, 0.05), at(0.5, 0.62));
        p.drawPolyline(QPolygonF({at(0.25, 0.4), at(0.5, 0.65), at(0.75, 0.4)}));
        p.drawPolyline(QPolygonF({at(0.08, 0.7), at(0.08, 0.92), at(0.92, 0.92), at(0.92, 0.7)}));
        break;
    case Icon::Update:
        p.drawLine(at(0.5, 0.65), at(0.5, 0.08));
        p.drawPolyline(QPolygonF({at(0.25, 0.32), at(0.5, 0.07), at(0.75, 0.32)}));
        p.drawPolyline(QPolygonF({at(0.08, 0.7), at(0.08, 0.92), at(0.92, 0.92), at(0.92, 0.7)}));
        break;
    case Icon::Record:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QRectF(at(0.12, 0.12), at(0.88, 0.88)));
        break;
    case Icon::Switch:
        p.drawRoundedRect(QRectF(at(0.05, 0.28), at(0.95, 0.72)), h * 0.22, h * 0.22);
        p.setBrush(c);
        p.drawEllipse(at(0.7, 0.5), w * 0.13, w * 0.13);
        break;
    // These icons draw nothing.
    case Icon::Top:
    case Icon::Up:
    case Icon::Down:
    case Icon::Bottom:
    case Icon::None:
        break;
    }
    p.restore();
}

QImage Layer(const QPainter& p, QSize size) {
    // The layer takes the painter's device pixel ratio, so callers paint it in logical pixels and
    // draw it back at full resolution. Its pixels start transparent.
    const qreal scale = p.device()->devicePixelRatioF();
    QImage layer(size * scale, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(scale);
    layer.fill(Qt::transparent);
    return layer;
}

// Three box-blur passes in each direction, which together come close to a Gaussian blur. Pixels
// outside the image count as transparent, so edges fade out.
QImage Blurred(const QImage& source, int radius) {
    // Premultiplied colour keeps transparent pixels from bleeding their colour into the blur.
    QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(source.devicePixelRatio());
    // The radius is in the picture's units: as soft at every scale.
    radius = int(std::lround(radius * source.devicePixelRatio()));
    // A radius below one pixel returns the converted copy unblurred.
    if (radius < 1) return img;
    const int w = img.width(), h = img.height();
    // Holds one row or column at four channels per pixel. It is copied out first because the
    // results are written back in place.
    std::vector<int> line(std::max(w, h) * 4);
    const auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, count = horizontal ? h : w;
        for (int k = 0; k < count; ++k) {
            const auto px = [&](int i) -> QRgb& {
                return horizontal ? reinterpret_cast<QRgb*>(img.scanLine(k))[i]
                                  : reinterpret_cast<QRgb*>(img.scanLine(i))[k];
            };
            for (int i = 0; i < n; ++i) {
                const QRgb v = px(i);
                line[4 * i] = qAlpha(v), line[4 * i + 1] = qRed(v), line[4 * i + 2] = qGreen(v),
                         line[4 * i + 3] = qBlue(v);
            }
            int sum[4] = {0, 0, 0, 0};
            const int span = 2 * radius + 1;
            // A sliding sum over the window from i - radius to i + radius. The loop starts radius
            // + 1 early, so the sum already holds pixels 0 to radius at i = 0. Each step adds one
            // pixel on the right and drops one on the left. The sum is always divided by the full
            // span, 2 * radius + 1, so near the ends the missing pixels count as zero.
            for (int i = -radius - 1; i < n; ++i) {
                const int add = i + radius, drop = i - radius - 1;
                for (int ch = 0; ch < 4; ++ch) {
                    if (add >= 0 && add < n) sum[ch] += line[4 * add + ch];
                    if (drop >= 0 && drop < n) sum[ch] -= line[4 * drop + ch];
                }
                // qRgba takes red, green, blue, then alpha, while the line buffer stores alpha
                // first.
                if (i >= 0)
                    px(i) = qRgba(sum[1] / span, sum[2] / span, sum[3] / span, sum[0] / span);
            }
        }
    };
    // Each round blurs rows, then columns; three rounds smooth the box shape into a softer
    // falloff.
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    return img;
}

} // namespace skingen
