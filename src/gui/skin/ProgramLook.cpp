#include "gui/skin/ProgramLook.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace t740 {

namespace {

// Tooltips, message boxes and menus in the skin's colours; the palette does
// the rest.
constexpr const char* kStyle = R"(
QToolTip { color: #e8eaed; background: #1c1f24; border: 1px solid #ff8200; padding: 3px; }
QMessageBox { background: #16181c; }
QMessageBox QLabel { color: #d8dadd; font-size: 10pt; }
QMessageBox QPushButton { color: #ffffff; background: #2c3037; border: 1px solid #3c424b;
  padding: 5px 18px; min-width: 60px; }
QMessageBox QPushButton:hover, QMessageBox QPushButton:focus { border-color: #ff8200; }
QMenu { background: #1c1f24; color: #e8eaed; border: 1px solid #3c424b; padding: 4px; }
QMenu::item { padding: 5px 28px 5px 18px; }
QMenu::item:selected { background: #ff8200; color: #101010; }
)";

} // namespace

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
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, off);
    return p;
}

void ApplyProgramLook(QApplication& app) {
    // Fusion draws from the palette alone, whatever the desktop's theme.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    app.setPalette(ProgramPalette());
    app.setStyleSheet(kStyle);
}

} // namespace t740
