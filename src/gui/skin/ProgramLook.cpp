/*
 * Sets the program's look: Fusion under a proxy style that redraws tooltip panels, and one dark
 * palette with an orange highlight for the application and its tooltips. Menus and message boxes
 * get their style sheets only when they are passed to DressMenu or DressMessageBox.
 */
#include "gui/skin/ProgramLook.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>

namespace t740 {

namespace {

// This is set on a single box, so it reaches only that box's labels and buttons; hover and focus
// both take the orange border.
constexpr const char* kMessageBoxStyle = R"(
QMessageBox { background: #16181c; }
QMessageBox QLabel { color: #d8dadd; font-size: 10pt; }
QMessageBox QPushButton { color: #ffffff; background: #2c3037; border: 1px solid #3c424b;
  padding: 5px 18px; min-width: 60px; }
QMessageBox QPushButton:hover, QMessageBox QPushButton:focus { border-color: #ff8200; }
)";

// A selected row takes the same orange and near-black text as the palette's Highlight and
// HighlightedText.
constexpr const char* kMenuStyle = R"(
QMenu { background: #1c1f24; color: #e8eaed; border: 1px solid #3c424b; padding: 4px; }
QMenu::item { padding: 5px 28px 5px 18px; }
QMenu::item:selected { background: #ff8200; color: #101010; }
)";

// Fusion, with tooltips in the skin's colours: the tooltip palette's dark
// panel in its orange line, three pixels clear of the words.
class ProgramStyle : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style, and every element not handled below falls
    // through to it.
    ProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // Only the tooltip panel is drawn here; every other primitive is drawn by Fusion.
        if (element != PE_PanelTipLabel)
            return QProxyStyle::drawPrimitive(element, option, painter, widget);
        // The panel is filled with ToolTipBase, then outlined in Highlight. The rect is cut by one
        // pixel on the right and bottom because a one-pixel outline reaches one pixel past the
        // rect's width and height.
        painter->fillRect(option->rect, option->palette.toolTipBase());
        painter->setPen(option->palette.color(QPalette::Highlight));
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // The tip adds one for the line.
        if (metric == PM_ToolTipLabelFrameWidth) return 3;
        // Every other metric comes from Fusion.
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

// A new palette is built on each call. setColor without a group sets every group, so Active,
// Inactive and Disabled share these colours until the loop below.
QPalette ProgramPalette() {
    const QColor text(0xe8, 0xea, 0xed), dim(0x8a, 0x90, 0x99), off(0x5c, 0x62, 0x6b);
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x16, 0x18, 0x1c));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(0x0e, 0x10, 0x13));
    p.setColor(QPalette::AlternateBase, QColor(0x14, 0x17, 0x1b));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, dim);
    p.setColor(QPalette::Button, QColor(0x2c, 0x30, 0x37));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0xff, 0xff));
    p.setColor(QPalette::Highlight, QColor(0xff, 0x82, 0x00));
    p.setColor(QPalette::HighlightedText, QColor(0x10, 0x10, 0x10));
    p.setColor(QPalette::ToolTipBase, QColor(0x1c, 0x1f, 0x24));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Link, QColor(0x35, 0xa6, 0xff));
    p.setColor(QPalette::Light, QColor(0x3c, 0x42, 0x4b));
    p.setColor(QPalette::Midlight, QColor(0x34, 0x39, 0x41));
    p.setColor(QPalette::Mid, QColor(0x26, 0x29, 0x2e));
    p.setColor(QPalette::Dark, QColor(0x0b, 0x0c, 0x0e));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    // This must come after the all-group settings, or they would overwrite the dimmer disabled
    // text.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, off);
    return p;
}

// The application owns the style it is given. Tooltips are given their own palette with the same
// colours.
void ApplyProgramLook(QApplication& app) {
    // Fusion draws from the palette alone, whatever the desktop's theme.
    app.setStyle(new ProgramStyle);
    app.setPalette(ProgramPalette());
    QToolTip::setPalette(ProgramPalette());
}

// Each menu gets its own style sheet, which reaches only that menu.
void DressMenu(QMenu& menu) {
    menu.setStyleSheet(kMenuStyle);
}

// Each box gets its own style sheet, which reaches only that box.
void DressMessageBox(QMessageBox& box) {
    box.setStyleSheet(kMessageBoxStyle);
}

} // namespace t740
