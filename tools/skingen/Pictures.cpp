/*
 * Draws the lighting panel's pictures as named images at a given device scale. LightingPictures
 * pairs each file name with a drawing function from one of the factories below and hands it to
 * Picture. Picture paints it on an image filled with the panel colour, whose device pixel ratio is
 * the scale, so each drawer works in the picture's own units whatever the scale. Most factories
 * take a chosen flag and share Tile for the rounded face and Ink for the stroke colour. Slider
 * file n has family n/10 and position min(n%10, 5): 14.bmp is family 1 at position 4, and 15.bmp
 * to 19.bmp all put the thumb at position 5.
 */
#include "Pictures.h"

#include "Layout.h"
#include "Paint.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <functional>

namespace skingen {

namespace {

using Draw = std::function<void(QPainter&, const QRectF&)>;

// The image holds size times scale device pixels, but with the pixel ratio set the painter keeps
// the picture's own units: a 30x20 picture at scale 2 is 60x40 pixels, while draw still gets the
// rect 0,0,30,20. RGB32 has no alpha, so the kPanel fill is what shows wherever draw leaves gaps.
QImage Picture(QSize size, int scale, const Draw& draw) {
    QImage image(size * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    image.fill(colour::kPanel);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw(p, QRectF(0, 0, size.width(), size.height()));
    return image;
}

// A chosen picture lights up in orange; the others stay grey.
void Tile(QPainter& p, const QRectF& r, bool chosen) {
    // The 1.5 inset keeps the 1-unit outline inside the picture; at scale 1 a pen centred on x 1.5
    // covers exactly the pixel column from 1 to 2, so the edge stays sharp.
    const QRectF box = r.adjusted(1.5, 1.5, -1.5, -1.5);
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    if (chosen) {
        g.setColorAt(0, QColor(0x4a, 0x2a, 0x0c));
        g.setColorAt(1, QColor(0x2a, 0x18, 0x08));
    } else {
        g.setColorAt(0, QColor(0x24, 0x27, 0x2d));
        g.setColorAt(1, QColor(0x1a, 0x1c, 0x21));
    }
    p.setPen(QPen(chosen ? colour::kOrange : QColor(0x36, 0x3b, 0x43), 1));
    p.setBrush(g);
    p.drawRoundedRect(box, 5, 5);
}

// The unchosen ink has the same value as colour::kTextDim; the chosen one is a lighter orange than
// kOrange, so strokes stand out on the orange-lit tile.
QColor Ink(bool chosen) {
    return chosen ? QColor(0xff, 0xa8, 0x3d) : QColor(0x8a, 0x90, 0x99);
}

// One or two chevrons pointing along (dx, dy).
void Chevron(QPainter& p, QPointF centre, double dx, double dy, double size, const QColor& c) {
    QPen pen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // along runs half the size in the pointing direction and across runs half the size at a right
    // angle, so the polyline goes from one back corner through the tip to the other. For dx 1, dy
    // 0, size 8 the points are centre+(-4,4), centre+(4,0) and centre+(-4,-4), a > shape.
    const QPointF along(dx * size / 2, dy * size / 2), across(-dy * size / 2, dx * size / 2);
    p.drawPolyline(QPolygonF({centre - along + across, centre + along, centre - along - across}));
}

Draw Direction(double dx, double dy, bool chosen) {
    return [=](QPainter& p, const QRectF& r) {
        Tile(p, r, chosen);
        const QPointF c = r.center();
        // The two chevrons sit 3.5 units behind and ahead of the centre along the direction, so
        // the pair is centred on the tile; for dx -1 they are at c+(3.5,0) and c-(3.5,0).
        Chevron(p, c - QPointF(dx * 3.5, dy * 3.5), dx, dy, 8, Ink(chosen));
        Chevron(p, c + QPointF(dx * 3.5, dy * 3.5), dx, dy, 8, Ink(chosen));
    };
}

// Arrows that meet in the middle (inward) or leave it (outward).
Draw Radial(bool inward, bool chosen) {
    return [=](QPainter& p, const QRectF& r) {
        Tile(p, r, chosen);
        const QPointF c = r.center();
        // With inward, d is -1: the left chevron at c-6 points along +x and the right one at c+6
        // along -x, so both aim at the centre dot; outward flips both.
        const double d = inward ? -1 : 1;
        Chevron(p, c + QPointF(-6, 0), -d, 0, 7, Ink(chosen));
        Chevron(p, c + QPointF(6, 0), d, 0, 7, Ink(chosen));
        p.setPen(Qt::NoPen);
        p.setBrush(Ink(chosen));
        p.drawEllipse(c, 1.8, 1.8);
    };
}

// Draws no tile, only a ball of the given colour. Unchosen, the ball is darkened and thinly
// outlined; chosen, it gets a translucent halo of radius 12.5, a brighter fill, a white 2-unit
// ring and a dark check mark.
Draw Choice(const QColor& colour, bool chosen) {
    return [=](QPainter& p, const QRectF& r) {
        const QPointF c = r.center();
        if (chosen) {
            QColor halo = colour;
            halo.setAlpha(70);
            p.setPen(Qt::NoPen);
            p.setBrush(halo);
            p.drawEllipse(c, 12.5, 12.5);
        }
        // Moving the gradient centre 3 units up and left puts the lightest spot toward the top
        // left of the 9-radius ball.
        QRadialGradient g(c - QPointF(3, 3), 12);
        g.setColorAt(0, colour.lighter(chosen ? 150 : 110));
        g.setColorAt(1, chosen ? colour : colour.darker(220));
        p.setBrush(g);
        p.setPen(QPen(chosen ? QColor(255, 255, 255) : QColor(0x3a, 0x3f, 0x47), chosen ? 2 : 1));
        p.drawEllipse(c, 9, 9);
        if (chosen) {
            p.setPen(QPen(QColor(0x10, 0x10, 0x10), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({c + QPointF(-4, 0), c + QPointF(-1, 3), c + QPointF(4, -3)}));
        }
    };
}

QLinearGradient Rainbow(const QRectF& r) {
    QLinearGradient g(r.topLeft(), r.topRight());
    // Seven stops at i/6 take hues 0, 60, ..., 360, and 360 % 360 is 0, so both ends are red and
    // the bar covers the whole hue circle.
    for (int i = 0; i <= 6; ++i) g.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 255, 255));
    return g;
}

Draw Multicolor(bool on) {
    return [=](QPainter& p, const QRectF& r) {
        const QRectF box = r.adjusted(2.5, 4.5, -2.5, -4.5);
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 40));
            p.drawRoundedRect(box.adjusted(-2, -2, 2, 2), 7, 7);
        }
        // The off picture fades only the rainbow to 35 %; opacity is back at 1 before the outline,
        // so the grey edge stays at full strength.
        p.setOpacity(on ? 1.0 : 0.35);
        p.setPen(Qt::NoPen);
        p.setBrush(Rainbow(box));
        p.drawRoundedRect(box, 5, 5);
        p.setOpacity(1.0);
        p.setPen(QPen(on ? QColor(255, 255, 255) : QColor(0x3a, 0x3f, 0x47), on ? 1.5 : 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 5, 5);
    };
}

// Tool 1 paints with the brush colour, tool 2 with the base colour.
Draw Tool(bool base, bool chosen) {
    return [=](QPainter& p, const QRectF& r) {
        Tile(p, r, chosen);
        const QColor ink = Ink(chosen);
        const QPointF c = r.center();
        QPen pen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        // base false draws the brush and base true the bucket; both use the same ink and the
        // 1.8-unit round pen set above.
        if (!base) {
            // A brush: handle and tip.
            p.drawLine(c + QPointF(5, -7), c + QPointF(-1, 1));
            p.setBrush(ink);
            QPainterPath tip;
            tip.moveTo(c + QPointF(-1, 0));
            tip.cubicTo(c + QPointF(-6, 1), c + QPointF(-5, 6), c + QPointF(-8, 7));
            tip.cubicTo(c + QPointF(-3, 8), c + QPointF(2, 6), c + QPointF(1, 2));
            tip.closeSubpath();
            p.drawPath(tip);
        } else {
            // A bucket pouring the base colour.
            p.setBrush(Qt::NoBrush);
            QPolygonF bucket(
                {c + QPointF(-6, -3), c + QPointF(2, -7), c + QPointF(7, 2), c + QPointF(-1, 6)});
            p.drawPolygon(bucket);
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            // The drop sits below and to the right of the bucket's corner at c+(7,2), as if poured
            // from it.
            p.drawEllipse(c + QPointF(8, 6), 2, 2.6);
        }
    };
}

// Slider picture: six stops, lit up to the thumb.
Draw Slider(int family, int position) {
    return [=](QPainter& p, const QRectF& r) {
        const QColor accents[] = {colour::kAmber, QColor(0x35, 0xc6, 0xff),
                                  QColor(0xd0, 0x4d, 0xff)};
        // family must be 0, 1 or 2, the size of accents; LightingPictures passes n/10 for n up to
        // 25, which stays in that range.
        const QColor accent = accents[family];
        const double left = 10, right = r.width() - 10, y = r.center().y();
        // Six stops split the track, 10 units in from each side, into five steps: for a width of
        // 120, left is 10, right 110 and step 20, and position 4 puts the thumb at 90.
        const double step = (right - left) / 5;
        const double thumb = left + step * position;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x0b, 0x0c, 0x0f));
        p.drawRoundedRect(QRectF(left - 3, y - 3, right - left + 6, 6), 3, 3);
        QLinearGradient fill(QPointF(left, 0), QPointF(right, 0));
        fill.setColorAt(0, accent.darker(250));
        // Family 0 fades from dark amber to a pale cream at the right end; the other two end in a
        // lighter shade of their own accent.
        fill.setColorAt(1, family == 0 ? QColor(0xff, 0xf0, 0xc8) : accent.lighter(140));
        p.setBrush(fill);
        // The lit fill runs from the groove's left end to 3 units past the thumb, so even position
        // 0 shows a 6-unit nub under the knob.
        p.drawRoundedRect(QRectF(left - 3, y - 3, thumb - left + 6, 6), 3, 3);
        for (int i = 0; i <= 5; ++i) {
            // Stops at or before the thumb lie on the lit fill and get a translucent dark dot;
            // later stops, on the bare groove, get a grey dot.
            p.setBrush(i <= position ? QColor(0x10, 0x10, 0x10, 120) : QColor(0x3a, 0x3f, 0x47));
            p.drawEllipse(QPointF(left + step * i, y), 1.3, 1.3);
        }
        QColor halo = accent;
        halo.setAlpha(60);
        p.setBrush(halo);
        p.drawEllipse(QPointF(thumb, y), 9.5, 9.5);
        QRadialGradient knob(QPointF(thumb - 2, y - 2), 8);
        knob.setColorAt(0, QColor(0xff, 0xff, 0xff));
        knob.setColorAt(1, QColor(0xc4, 0xc9, 0xd0));
        p.setBrush(knob);
        p.setPen(QPen(accent, 1.5));
        p.drawEllipse(QPointF(thumb, y), 6.5, 6.5);
    };
}

// Progress frame n of 10: a comet running along ten segments.
Draw Progress(int frame) {
    return [=](QPainter& p, const QRectF& r) {
        // Ten segments and nine gaps of 2 share the width: for 200 units each segment is (200 -
        // 18) / 10 = 18.2 wide.
        const double gap = 2, w = (r.width() - 9 * gap) / 10;
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 10; ++i) {
            const QRectF segment(i * (w + gap), 1, w, r.height() - 2);
            p.setBrush(QColor(0x23, 0x26, 0x2c));
            p.drawRoundedRect(segment, 2, 2);
            // behind counts how far segment i trails the head, wrapped into 0 to 9. The +10 keeps
            // the remainder non-negative when i is past frame, so at frame 0 the tail wraps onto
            // segments 9, 8 and 7.
            const int behind = (frame - i + 10) % 10;
            if (behind < 4) {
                QColor c = colour::kOrange;
                // The head and its three trailing segments get alpha 1, 0.73, 0.46 and 0.19; the
                // rest show only the dark segment.
                c.setAlphaF(1.0 - behind * 0.27);
                p.setBrush(c);
                p.drawRoundedRect(segment, 2, 2);
            }
        }
    };
}

Draw Preset(const QColor& c) {
    return [=](QPainter& p, const QRectF& r) {
        p.setPen(QPen(QColor(0x3a, 0x3f, 0x47), 1));
        p.setBrush(c);
        // The half-unit inset centres the 1-unit pen on pixel centres at scale 1 and keeps it
        // inside the picture.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    };
}

Draw Switch(bool on) {
    return [=](QPainter& p, const QRectF& r) {
        const QRectF track = r.adjusted(2.5, 3.5, -2.5, -3.5);
        // A corner radius of half the track height makes both ends fully round.
        const double radius = track.height() / 2;
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xff, 0x82, 0x00, 50));
            p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
        }
        QLinearGradient g(track.topLeft(), track.topRight());
        g.setColorAt(0, on ? QColor(0xff, 0x6a, 0x00) : QColor(0x1d, 0x20, 0x25));
        g.setColorAt(1, on ? QColor(0xff, 0xb0, 0x30) : QColor(0x25, 0x28, 0x2e));
        p.setPen(QPen(on ? colour::kOrange : QColor(0x3a, 0x3f, 0x47), 1));
        p.setBrush(g);
        p.drawRoundedRect(track, radius, radius);
        // On puts the knob at the right end and off puts it at the left, each one radius in so it
        // fills the rounded end; the knob is drawn 2.5 units smaller than that radius.
        const QPointF knob(on ? track.right() - radius : track.left() + radius, track.center().y());
        QRadialGradient k(knob - QPointF(2, 2), radius);
        k.setColorAt(0, QColor(255, 255, 255));
        k.setColorAt(1, on ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x8a, 0x90, 0x99));
        p.setPen(Qt::NoPen);
        p.setBrush(k);
        p.drawEllipse(knob, radius - 2.5, radius - 2.5);
        // The words beside the knob come from the program, in the user's
        // language.
    };
}

} // namespace

std::vector<std::pair<std::string, QImage>> LightingPictures(int scale) {
    std::vector<std::pair<std::string, QImage>> out;
    const auto add = [&](std::string name, QSize size, const Draw& draw) {
        out.emplace_back(std::move(name), Picture(size, scale, draw));
    };
    // dengup is drawn as the off switch and dengdown as the on one.
    add("dengup.bmp", kSwitchSize, Switch(false));
    add("dengdown.bmp", kSwitchSize, Switch(true));
    // The first pass adds the unchosen set and the second adds the chosen set under its down
    // names; each pair differs only in the chosen flag.
    for (bool chosen : {false, true}) {
        const std::string s = chosen ? "down.bmp" : "up.bmp";
        add("left" + s, kDirectionSize, Direction(-1, 0, chosen));
        add("right" + s, kDirectionSize, Direction(1, 0, chosen));
        add("up" + s, kDirectionSize, Direction(0, -1, chosen));
        add("down" + s, kDirectionSize, Direction(0, 1, chosen));
        add(chosen ? "julongdown.bmp" : "julong.bmp", kDirectionSize, Radial(true, chosen));
        add(chosen ? "kuosandown.bmp" : "kuosan.bmp", kDirectionSize, Radial(false, chosen));
        add(chosen ? "user1down.bmp" : "user1up.bmp", kToolSize, Tool(false, chosen));
        add(chosen ? "user2down.bmp" : "user2up.bmp", kToolSize, Tool(true, chosen));
        add(chosen ? "sjsdown.bmp" : "sjsup.bmp", kMulticolorSize, Multicolor(chosen));
    }
    const std::pair<const char*, QColor> choices[] = {{"hong", QColor(0xff, 0x2a, 0x2a)},
                                                      {"huang", QColor(0xff, 0xd0, 0x1a)},
                                                      {"lv", QColor(0x2a, 0xe0, 0x4a)},
                                                      {"lan", QColor(0x2a, 0x6a, 0xff)}};
    // Each colour gets a plain picture and an ok picture drawn as chosen, for example hong.bmp and
    // hongok.bmp.
    for (const auto& [name, c] : choices) {
        add(std::string(name) + ".bmp", kChoiceSize, Choice(c, false));
        add(std::string(name) + "ok.bmp", kChoiceSize, Choice(c, true));
    }
    // 0-5 brightness, 10-15 speed; the numbers between them and after are
    // spare pictures in the same manner.
    for (int n = 0; n <= 25; ++n)
        add(std::to_string(n) + ".bmp", kSliderSize, Slider(n / 10, std::min(n % 10, 5)));
    // jdt1.bmp to jdt10.bmp hold frames 0 to 9, so jdt1 has its head on the first segment.
    for (int n = 1; n <= 10; ++n)
        add("jdt" + std::to_string(n) + ".bmp", kProgressSize, Progress(n - 1));
    const QColor presets[] = {{0xff, 0x20, 0x20}, {0xff, 0x80, 0x00}, {0xff, 0xe0, 0x00},
                              {0x20, 0xe0, 0x40}, {0x00, 0xe0, 0xe0}, {0x20, 0x60, 0xff},
                              {0xa0, 0x40, 0xff}, {0xff, 0xff, 0xff}};
    // Color1.bmp to Color8.bmp take the presets in the order listed.
    for (int n = 0; n < 8; ++n)
        add("Color" + std::to_string(n + 1) + ".bmp", kPresetSize, Preset(presets[n]));
    return out;
}

} // namespace skingen
