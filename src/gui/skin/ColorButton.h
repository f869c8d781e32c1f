// The main window's colour picker: a flat button showing its colour beside a
// grey drop-down box, opening a popup of colours with an optional automatic
// colour and an "other" button for the colour dialog.
#pragma once

#include "gui/skin/QtColor.h"

#include <QAbstractButton>
#include <QPointer>
#include <vector>

namespace t740 {

class ColorPopup;

class ColorButton : public QAbstractButton {
    Q_OBJECT
public:
    // The colour value of "no colour chosen" and of the automatic choice.
    static constexpr Color kAutomatic = 0xFFFFFFFFu;
    static constexpr Color kBoxColor = 0x8B9294; // RGB(148, 146, 139)

    explicit ColorButton(QWidget* parent = nullptr);
    ~ColorButton() override;

    void SetColor(Color colour);
    // The chosen colour, kAutomatic when none is chosen.
    Color GetColor() const { return colour_; }
    Color GetAutomaticColor() const { return automatic_; }
    // The chosen colour, or the automatic colour when none is chosen.
    Color EffectiveColor() const { return colour_ == kAutomatic ? automatic_ : colour_; }
    void EnableAutomaticButton(const QString& label, Color automatic, bool enable = true);
    void EnableOtherButton(const QString& label, bool enable = true);
    void SetColumnsNumber(int columns);
    int ColumnsNumber() const { return columns_; }
    void SetPaletteColors(std::vector<Color> colours);
    const std::vector<Color>& PaletteColors() const { return palette_; }

    void OpenPopup();
    // The open popup, or null.
    ColorPopup* Popup() const { return popup_; }

    QSize sizeHint() const override;

signals:
    // The user chose a colour (or the automatic colour) in the popup or the
    // colour dialog.
    void ColorChosen();

private:
    friend class ColorPopup;
    void Choose(Color colour);
    void ChooseOther();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    Color colour_ = kAutomatic;
    Color automatic_ = 0;
    bool automaticEnabled_ = false;
    QString automaticLabel_;
    bool otherEnabled_ = false;
    QString otherLabel_;
    int columns_ = 10;
    std::vector<Color> palette_;
    bool hover_ = false;
    QPointer<ColorPopup> popup_;
};

// The popup: an optional automatic row, the palette in rows of the button's
// column count, and an optional "other" row.
class ColorPopup : public QWidget {
    Q_OBJECT
public:
    explicit ColorPopup(ColorButton& owner);

    // Where the palette's cell `index` sits, in the popup's coordinates.
    QRect CellRect(int index) const;
    QRect AutomaticRect() const;
    QRect OtherRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int Hit(QPoint p) const; // cell index, -2 automatic, -3 other, -1 nothing
    int GridTop() const;
    int Rows() const;

    ColorButton& owner_;
    int hot_ = -1;
};

} // namespace t740
