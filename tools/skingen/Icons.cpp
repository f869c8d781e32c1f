/*
 * Draws the program's icons with QPainter on a fixed 256-unit canvas and writes them out. Each
 * picture is a draw function that DrawOnTile layers over the shared tile. OnTile renders that onto
 * a transparent image of the requested size by scaling the painter, so every size is drawn from
 * vectors instead of being scaled from pixels. AppIcons returns the images in memory, and
 * WriteThemeIcons saves one PNG per theme size plus one SVG through the same drawing code.
 */
#include "Icons.h"

#include "Paint.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QSvgGenerator>
#include <system_error>

namespace skingen {

namespace {

// An 8-unit margin on every side, which leaves a 240-unit square at the 256 size.
const QRectF kTile(8, 8, kIconSize - 16, kIconSize - 16);

// The rounded graphite tile with an orange rim every icon stands on.
void DrawTile(QPainter& p) {
    QLinearGradient body(kTile.topLeft(), kTile.bottomLeft());
    body.setColorAt(0, QColor(0x34, 0x38, 0x40));
    body.setColorAt(1, QColor(0x15, 0x18, 0x1d));
    p.setPen(QPen(colour::kOrange, 8));
    p.setBrush(body);
    // The rect is inset by a further 4 units so that the 8-wide pen, centred on the outline, stays
    // inside kTile.
    p.drawRoundedRect(kTile.adjusted(4, 4, -4, -4), 44, 44);
}

// Three rows of chunky keys over a space bar, lit orange to blue as the
// skin's keyboard is: it still reads as a keyboard at tray size.
void DrawKeyboard(QPainter& p) {
    const QRectF board(40, 70, 176, 116);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0b, 0x0d, 0x10));
    p.drawRoundedRect(board, 14, 14);
    QLinearGradient light(board.topLeft(), board.topRight());
    light.setColorAt(0, colour::kOrange);
    light.setColorAt(0.55, QColor(0xff, 0xc2, 0x3a));
    light.setColorAt(1, colour::kBlue);
    p.setBrush(light);
    // Five keys and four gaps fill the board minus 12 units of margin on each side: (176 - 24 -
    // 32) / 5 = 24 units per key. Each key is 0.62 times as tall as it is wide.
    const double gap = 8, key = (board.width() - 2 * 12 - 4 * gap) / 5;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 5; ++col)
            p.drawRoundedRect(QRectF(board.left() + 12 + col * (key + gap),
                                     board.top() + 12 + row * (key * 0.62 + gap), key, key * 0.62),
                              4, 4);
    // The space bar starts below the three rows, one key in from the left, and spans three keys
    // and the two gaps between them.
    const double rows = 3 * (key * 0.62 + gap);
    p.drawRoundedRect(QRectF(board.left() + 12 + key + gap, board.top() + 12 + rows,
                             3 * key + 2 * gap, key * 0.5),
                      4, 4);
}

void DrawPlay(QPainter& p) {
    QPainterPath triangle;
    triangle.moveTo(92, 66);
    triangle.lineTo(196, 128);
    triangle.lineTo(92, 190);
    triangle.closeSubpath();
    QLinearGradient light(QPointF(92, 66), QPointF(196, 190));
    light.setColorAt(0, colour::kOrange);
    light.setColorAt(1, QColor(0xff, 0xc2, 0x3a));
    p.setPen(QPen(QColor(0xff, 0xc2, 0x3a), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(light);
    p.drawPath(triangle);
}

void DrawOnTile(QPainter& p, void (*draw)(QPainter&)) {
    p.setRenderHint(QPainter::Antialiasing);
    DrawTile(p);
    draw(p);
}

// Scaling maps the 256-unit drawing onto size pixels, for example by 0.0625 at size 16. The image
// is filled transparent first because the tile's rounded corners leave its edges unpainted.
QImage OnTile(void (*draw)(QPainter&), int size = kIconSize) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(double(size) / kIconSize, double(size) / kIconSize);
    DrawOnTile(p, draw);
    return image;
}

} // namespace

std::vector<std::pair<std::string, QImage>> AppIcons() {
    const QImage keyboard = OnTile(DrawKeyboard);
    return {
        {"icon128.png", keyboard}, {"icon141.png", keyboard}, {"icon142.png", OnTile(DrawPlay)}};
}

bool WriteThemeIcons(const std::filesystem::path& theme, const std::string& name,
                     std::string& error) {
    // Errors from creating the folder are ignored here. A failed save below reports the file
    // instead.
    auto folder = [&](const std::string& size) {
        const std::filesystem::path apps = theme / size / "apps";
        std::error_code ec;
        std::filesystem::create_directories(apps, ec);
        return apps;
    };
    for (int size : kThemeIconSizes) {
        const std::string dimension = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path file = folder(dimension) / (name + ".png");
        // Each size is drawn afresh at its own pixel size. The first save that fails stops the
        // loop and names its file in error.
        if (!OnTile(DrawKeyboard, size).save(QString::fromStdString(file.string()), "PNG")) {
            error = "cannot write " + file.string();
            return false;
        }
    }
    const std::filesystem::path svg = folder("scalable") / (name + ".svg");
    QSvgGenerator generator;
    generator.setFileName(QString::fromStdString(svg.string()));
    generator.setSize(QSize(kIconSize, kIconSize));
    generator.setViewBox(QRect(0, 0, kIconSize, kIconSize));
    generator.setTitle(QString::fromStdString(name));
    {
        // QPainter's destructor ends painting at the close of this block, which lets the generator
        // finish the SVG before true is returned.
        QPainter p;
        if (!p.begin(&generator)) {
            error = "cannot write " + svg.string();
            return false;
        }
        DrawOnTile(p, DrawKeyboard);
    }
    return true;
}

} // namespace skingen
