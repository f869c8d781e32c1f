// The main window's colour picker: a flat button showing its colour beside a
// grey drop-down box, opening a popup of colours with an optional automatic
// colour and an "other" button for the colour dialog.
#pragma once

#include "gui/skin/ColorRef.h"

#include <QAbstractButton>
#include <QPointer>
#include <vector>

namespace t740 {

class ColorPopup;

class CSkinColorBtn : public QAbstractButton {
    Q_OBJECT
public:
    // The colour value of "no colour chosen" and of the automatic choice.
    static constexpr ColorRef kAutomatic = 0xFFFFFFFFu;
    static constexpr ColorRef kBoxColor = 0x8B9294; // RGB(148, 146, 139)

    explicit CSkinColorBtn(QWidget* parent = nullptr);
    ~CSkinColorBtn() override;

    void SetColor(ColorRef colour);
    // The chosen colour, kAutomatic when none is chosen.
    ColorRef GetColor() const { return colour_; }
    ColorRef GetAutomaticColor() const { return automatic_; }
    // The chosen colour, or the automatic colour when none is chosen.
    ColorRef EffectiveColor() const { return colour_ == kAutomatic ? automatic_ : colour_; }
    void EnableAutomaticButton(const QString& label, ColorRef automatic, bool enable = true);
    void EnableOtherButton(const QString& label, bool enable = true);
    void SetColumnsNumber(int columns);
    int ColumnsNumber() const { return columns_; }
    void SetPaletteColors(std::vector<ColorRef> colours);
    const std::vector<ColorRef>& PaletteColors() const { return palette_; }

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
    void Choose(ColorRef colour);
    void ChooseOther();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    ColorRef colour_ = kAutomatic;
    ColorRef automatic_ = 0;
    bool automaticEnabled_ = false;
    QString automaticLabel_;
    bool otherEnabled_ = false;
    QString otherLabel_;
    int columns_ = 10;
    std::vector<ColorRef> palette_;
    bool hover_ = false;
    QPointer<ColorPopup> popup_;
};

// The popup: an optional automatic row, the palette in rows of the button's
// column count, and an optional "other" row.
class ColorPopup : public QWidget {
    Q_OBJECT
public:
    explicit ColorPopup(CSkinColorBtn& owner);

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

    CSkinColorBtn& owner_;
    int hot_ = -1;
};

} // namespace t740
