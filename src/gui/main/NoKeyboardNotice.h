// The notice over the keyboard picture while no keyboard is there, on a
// desktop without a tray, where the window stays open: it says so, and
// takes the clicks of keys that have nothing to edit meanwhile.
#pragma once

class QLabel;
class QString;
class QWidget;

namespace t740 {

class NoKeyboardNotice {
public:
    explicit NoKeyboardNotice(QWidget& window) : window_(window) {}

    void Show(const QString& text);
    void Hide();
    void SetText(const QString& text);

private:
    QWidget& window_;
    QLabel* label_ = nullptr; // the window's child, made at the first showing
};

} // namespace t740
