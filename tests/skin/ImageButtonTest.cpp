/*
 * Tests ImageButton's choice of picture sheet, its hover, click, frame, caption and tooltip
 * behaviour. Every sheet is a plain picture of its own colour, so one grabbed pixel shows which
 * sheet was drawn. A parameterised table fixes the order in which disabled, alternate, pressed,
 * hover and highlighted states override each other. Hover and clicks come from Qt events sent
 * straight to the button. The tooltip tests wait for the real QToolTip and check both its timing
 * and its position near the pointer.
 */
#include "gui/skin/ImageButton.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace t740;
using Sheet = ImageButton::Sheet;

namespace {

// One plain colour per sheet, so a drawn pixel tells which sheet was used.
const QRgb kColours[] = {qRgb(10, 10, 10), qRgb(200, 100, 0), qRgb(200, 150, 0), qRgb(90, 90, 90),
                         qRgb(0, 90, 250), qRgb(0, 200, 0),   qRgb(200, 0, 200)};

// Builds a 64 by 48 sheet filled with the colour kColours gives for that Sheet value.
SheetRef Plain(Sheet s) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(kColours[int(s)]);
    return PictureSheet::FromImage(picture, QSize(64, 48));
}

class ImageButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        button_.setGeometry(10, 10, 30, 20);
        button_.SetSheets(10, 10, Plain(Sheet::Normal), Plain(Sheet::Hover), Plain(Sheet::Pressed),
                          Plain(Sheet::Disabled), Plain(Sheet::Highlighted));
    }
    // The default point (15, 10) is the middle of the 30 by 20 button.
    QRgb Pixel(QPoint at = QPoint(15, 10)) { return button_.grab().toImage().pixel(at); }
    void Hover() {
        // An enter event is what makes the button count as hovered, with no real pointer needed.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&button_, &enter);
    }
    void Mouse(QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&button_, &e);
    }
    ImageButton button_;
};

struct ChoiceCase {
    const char* name;
    bool enabled, alternate;
    int selector;
    bool pressed, hover, highlighted;
    Sheet expected;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class SheetChoice : public ImageButtonTest, public ::testing::WithParamInterface<ChoiceCase> {};

// Alternate sheets are set in every case, and the alternate flag decides whether they take part.
TEST_P(SheetChoice, FirstMatchWins) {
    const ChoiceCase& c = GetParam();
    button_.SetAlternate(Plain(Sheet::AlternateA), Plain(Sheet::AlternateB), c.alternate,
                         c.selector);
    button_.SetHighlighted(c.highlighted);
    if (c.hover) Hover();
    button_.setDown(c.pressed);
    button_.setEnabled(c.enabled);
    EXPECT_EQ(button_.ChosenSheet(), c.expected);
    EXPECT_EQ(Pixel(), kColours[int(c.expected)]);
}

// The table reads as an order of precedence. Disabled beats everything, even alternate and
// highlighted. With the alternate flag on, selector 0 gives AlternateA and selector 2 gives
// AlternateB, over pressed, hover and highlighted. Then pressed beats hover, hover beats
// highlighted and highlighted beats normal.
INSTANTIATE_TEST_SUITE_P(
    Table, SheetChoice,
    ::testing::Values(
        ChoiceCase{"DisabledAndHighlighted", false, false, 0, false, false, true, Sheet::Disabled},
        ChoiceCase{"DisabledAndAlternate", false, true, 1, false, false, false, Sheet::Disabled},
        ChoiceCase{"AlternateA", true, true, 0, true, true, true, Sheet::AlternateA},
        ChoiceCase{"AlternateB", true, true, 2, false, false, false, Sheet::AlternateB},
        ChoiceCase{"PressedOverHover", true, false, 0, true, true, true, Sheet::Pressed},
        ChoiceCase{"HoverOverHighlighted", true, false, 0, false, true, true, Sheet::Hover},
        ChoiceCase{"Highlighted", true, false, 0, false, false, true, Sheet::Highlighted},
        ChoiceCase{"Normal", true, false, 0, false, false, false, Sheet::Normal}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageButtonTest, ADisabledButtonDoesNotHover) {
    button_.setEnabled(false);
    Hover();
    // The button ignores enter while disabled, so no hover sheet can show on a disabled button.
    EXPECT_FALSE(button_.Hovered());
}

TEST_F(ImageButtonTest, NewSheetsClearTheHover) {
    Hover();
    ASSERT_TRUE(button_.Hovered());
    button_.SetSheetList(Plain(Sheet::Normal), Plain(Sheet::Hover), Plain(Sheet::Pressed),
                         Plain(Sheet::Disabled), Plain(Sheet::Highlighted));
    // Replacing the sheets drops the hover, and the next paint uses the normal sheet.
    EXPECT_FALSE(button_.Hovered());
    EXPECT_EQ(Pixel(), kColours[int(Sheet::Normal)]);
}

TEST_F(ImageButtonTest, ADoubleClickIsTwoClicks) {
    int clicks = 0;
    QObject::connect(&button_, &QAbstractButton::clicked, [&] { ++clicks; });
    // What the window system delivers for a double click.
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Qt::NoButton);
    Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Qt::NoButton);
    // The double-click event stands in for the second press, so the button must treat it as a
    // press for the second release to count as a click.
    EXPECT_EQ(clicks, 2);
}

// The frame number is clamped to 100 only when the third argument turns the frame on. With it off,
// 150 is kept as given.
TEST_F(ImageButtonTest, FrameNumberIsClampedTo100WhileOn) {
    button_.SetFrame(0x0000FF, 150, true);
    EXPECT_EQ(button_.FrameNumber(), 100);
    button_.SetFrame(0x0000FF, 60, true);
    EXPECT_EQ(button_.FrameNumber(), 60);
    button_.SetFrame(0x0000FF, 150, false);
    EXPECT_EQ(button_.FrameNumber(), 150);
}

// On a 30 by 20 button the outline covers x 1 to 28 and y 1 to 18, two pixels thick. The outermost
// ring and the inside still show the picture.
TEST_F(ImageButtonTest, FrameIsATwoPixelOutlineInsetByOne) {
    button_.SetFrame(0x00FF00, 0, true); // green, red in the low byte
    const QImage drawn = button_.grab().toImage();
    const QRgb frame = qRgb(0, 255, 0), picture = kColours[int(Sheet::Normal)];
    EXPECT_EQ(drawn.pixel(0, 0), picture);
    EXPECT_EQ(drawn.pixel(1, 1), frame);
    EXPECT_EQ(drawn.pixel(2, 10), frame);
    EXPECT_EQ(drawn.pixel(28, 18), frame);
    EXPECT_EQ(drawn.pixel(29, 19), picture);
    EXPECT_EQ(drawn.pixel(15, 10), picture); // no fill
}

// The flag is true only for the first grab. Highlighted gives false, and so does a frame drawn
// over the normal sheet.
TEST_F(ImageButtonTest, PaintCallbackSaysWhetherTheNormalSheetWasDrawn) {
    std::vector<bool> calls;
    button_.SetPaintCallback(
        [&](ImageButton&, QPainter&, bool normal) { calls.push_back(normal); });
    button_.grab();
    button_.SetHighlighted(true);
    button_.grab();
    button_.SetHighlighted(false);
    button_.SetFrame(0xFF, 0, true);
    button_.grab();
    EXPECT_EQ(calls, (std::vector<bool>{true, false, false}));
}

TEST_F(ImageButtonTest, CaptionTakesTheColourOfTheChosenSheet) {
    // A full block fills its box, so the middle of the button shows the
    // caption's colour exactly.
    button_.resize(60, 40);
    // Full block characters cover their cell, so the pixel at the middle is pure caption colour.
    button_.setText(QString::fromUtf8("\u2588\u2588\u2588"));
    // The colours given are red, green, blue, grey and yellow (red in the low byte). The checks
    // below show that the first is used for normal, the second for hover, the fourth for disabled
    // and the fifth for highlighted, where 0xFFFF00 gives cyan.
    button_.SetCaptionStyle(true, 20, "DejaVu Sans", 0x0000FF, 0x00FF00, 0xFF0000, 0x7F7F7F,
                            0xFFFF00, ImageButton::kDefaultCaptionFlags);
    EXPECT_EQ(Pixel(QPoint(30, 20)), qRgb(255, 0, 0));
    button_.SetHighlighted(true);
    EXPECT_EQ(Pixel(QPoint(30, 20)), qRgb(0, 255, 255));
    Hover();
    EXPECT_EQ(Pixel(QPoint(30, 20)), qRgb(0, 255, 0));
    button_.setEnabled(false);
    EXPECT_EQ(Pixel(QPoint(30, 20)), qRgb(127, 127, 127));
    // With the caption turned off, only the disabled sheet's plain colour is left at the middle.
    button_.SetCaptionStyle(false, 20, "DejaVu Sans", 0, 0, 0, 0, 0, 37);
    EXPECT_EQ(Pixel(QPoint(30, 20)), kColours[int(Sheet::Disabled)]);
}

TEST_F(ImageButtonTest, TooltipShowsAfterItsDelayWhileHovering) {
    button_.SetTooltip("first", true);
    // The false flag is ignored along with the empty text, since the tip stays active below.
    button_.SetTooltip("", false); // an empty text changes nothing
    EXPECT_EQ(button_.Tooltip(), "first");
    EXPECT_TRUE(button_.TooltipActive());
    button_.show();
    Hover();
    // Right after enter the tip must still be waiting out its delay.
    EXPECT_FALSE(QToolTip::isVisible()); // not before the delay
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
    EXPECT_EQ(QToolTip::text(), "first");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button_, &leave);
    EXPECT_FALSE(button_.Hovered());
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));

    button_.SetTooltip("off", false);
    Hover();
    // Waiting twice the delay gives an inactive tip every chance to appear, so none showing means
    // it was never scheduled.
    QTest::qWait(2 * ImageButton::kTooltipDelayMs);
    EXPECT_FALSE(QToolTip::isVisible());
}

// The tip stands by the pointer, from the events' own positions: where the
// desktop does not say where the cursor is (Wayland), QCursor::pos() is not
// the place.
TEST_F(ImageButtonTest, TheTooltipStandsWhereThePointerIs) {
    QWidget window;
    window.setGeometry(400, 300, 200, 100);
    button_.setParent(&window);
    button_.setGeometry(50, 40, 60, 30);
    button_.SetTooltip("here", true);
    window.show();
    // The cursor is parked far away, so a tip placed from QCursor::pos() would fail the distance
    // check.
    QCursor::setPos(0, 0);
    const QPoint at(20, 12);
    QEnterEvent enter(at, at, button_.mapToGlobal(at));
    QApplication::sendEvent(&button_, &enter);
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
    QWidget* tip = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
    ASSERT_NE(tip, nullptr);
    const QPoint pointer = button_.mapToGlobal(at);
    EXPECT_LT((tip->pos() - pointer).manhattanLength(), 60)
        << "the tip is at " << tip->pos().x() << "," << tip->pos().y() << ", the pointer at "
        << pointer.x() << "," << pointer.y();
    QToolTip::hideText();
    // Detaching the button stops the local window from deleting the fixture's button when it is
    // destroyed.
    button_.setParent(nullptr);
}

} // namespace
