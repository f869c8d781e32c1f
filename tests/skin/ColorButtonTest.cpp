/*
 * Drives a ColorButton offscreen through its painting, its popup palette and its automatic and
 * other choices. Colours are passed with red in the low byte, so 0x0000FF is red. The fixture
 * sizes the button 60 by 24. Drawn grabs its rendering. Click sends a left press and then a
 * release to any widget, which lets the same helper hit the button and its popup.
 */
#include "gui/skin/ColorButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace t740;

namespace {

class ColorButtonTest : public ::testing::Test {
protected:
    void SetUp() override { button_.resize(60, 24); }
    QImage Drawn() { return button_.grab().toImage(); }
    static void Click(QWidget* w, QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    ColorButton button_;
};

TEST_F(ColorButtonTest, DrawsFrameColourAndDropDownBox) {
    // 0x0000FF is red because colours are passed with red in the low byte.
    button_.SetColor(0x0000FF); // red
    const QImage drawn = Drawn();
    const QRgb red = qRgb(255, 0, 0), box = qRgb(148, 146, 139);
    EXPECT_EQ(drawn.pixel(0, 0), button_.palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(drawn.pixel(59, 23), button_.palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(drawn.pixel(1, 12), red);
    // The middle of 60 pixels is 30, so the colour runs to x 32 and the box starts at x 33.
    EXPECT_EQ(drawn.pixel(32, 12), red); // the colour reaches the middle plus 2
    EXPECT_EQ(drawn.pixel(33, 12), box); // where the box begins
    EXPECT_EQ(drawn.pixel(58, 4), box);
    // The triangle: (right - 11, middle - 2), (right - 5, middle - 2), (right - 8, middle + 1).
    EXPECT_EQ(drawn.pixel(52, 10), qRgb(0, 0, 0));
    EXPECT_EQ(drawn.pixel(52, 14), box);
}

TEST_F(ColorButtonTest, NoColourShowsTheAutomaticColour) {
    button_.EnableAutomaticButton("Automatic", 0xFF0000); // blue
    EXPECT_EQ(button_.GetColor(), ColorButton::kAutomatic);
    // With no colour set, EffectiveColor gives the automatic colour, and that is what is painted.
    EXPECT_EQ(button_.EffectiveColor(), 0xFF0000u);
    EXPECT_EQ(Drawn().pixel(10, 12), qRgb(0, 0, 255));
}

TEST_F(ColorButtonTest, ADisabledButtonShowsNoColour) {
    button_.SetColor(0x0000FF);
    button_.setEnabled(false);
    EXPECT_NE(Drawn().pixel(10, 12), qRgb(255, 0, 0));
}

TEST_F(ColorButtonTest, PopupOffersThePaletteInTenColumns) {
    button_.show();
    Click(&button_, QPoint(10, 10));
    ColorPopup* popup = button_.Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(button_.ColumnsNumber(), 10);
    // Cells 0 to 9 share a row, and cell 10 starts the next row back at the left edge, which is
    // what ten columns means.
    EXPECT_EQ(popup->CellRect(9).top(), popup->CellRect(0).top());
    EXPECT_GT(popup->CellRect(10).top(), popup->CellRect(9).top());
    EXPECT_EQ(popup->CellRect(10).left(), popup->CellRect(0).left());
    EXPECT_TRUE(popup->OtherRect().isNull()); // not asked for

    QSignalSpy chosen(&button_, &ColorButton::ColorChosen);
    Click(popup, popup->CellRect(12).center());
    EXPECT_EQ(chosen.count(), 1);
    // Cell 12 is the third cell of the second row. Picking it sets the colour, emits ColorChosen
    // once and closes the popup.
    EXPECT_EQ(button_.GetColor(), button_.PaletteColors()[12]);
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(ColorButtonTest, ChoosingAutomaticClearsTheColour) {
    button_.EnableAutomaticButton("Automatic", 0x00FF00);
    button_.EnableOtherButton("other");
    button_.SetColor(0x0000FF);
    button_.show();
    button_.OpenPopup();
    ColorPopup* popup = button_.Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->OtherRect().isNull());
    // The automatic entry sits above the cells, and the other entry sits below cell 39, the end of
    // the fourth row.
    EXPECT_GT(popup->CellRect(0).top(), popup->AutomaticRect().bottom());
    EXPECT_GT(popup->OtherRect().top(), popup->CellRect(39).bottom());
    Click(popup, popup->AutomaticRect().center());
    EXPECT_EQ(button_.GetColor(), ColorButton::kAutomatic);
    EXPECT_EQ(button_.EffectiveColor(), 0x00FF00u);
}

TEST_F(ColorButtonTest, LosingTheFocusEndsAPress) {
    button_.show();
    // A press left down when focus is lost would otherwise keep the button drawn pressed.
    button_.setDown(true);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&button_, &out);
    EXPECT_FALSE(button_.isDown());
}

} // namespace
