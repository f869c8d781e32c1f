// A slider of six positions drawn as a picture per position: a click or a
// drag moves the thumb to the nearest position, the arrow keys by one.
// Every move is reported, as the keyboard's lighting controls expect.
// Screen readers meet it as a slider of positions 0-5.
#pragma once

#include <QWidget>
#include <functional>

namespace t740 {

class LightingPictures;

class BitmapSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaximum = 5;
    // The picture number of each position: brightness 0-5, speed 10-15.
    BitmapSlider(const LightingPictures& pictures, int firstPicture, QWidget* parent);

    int Position() const { return position_; }
    // Sets the thumb without reporting a move.
    void SetPosition(int position);
    int PictureNumber() const { return first_ + position_; }
    // The position a click at x in the widget chooses.
    int PositionAt(int x) const;
    QSize sizeHint() const override;

signals:
    void moved(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class AccessibleSlider;
    void MoveTo(int position);

    const LightingPictures& pictures_;
    int first_;
    int position_ = 0;
};

} // namespace t740
