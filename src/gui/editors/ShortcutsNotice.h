// The line under the key page's choices that says where the desktop keeps
// its own shortcuts while keys are captured (Super, Alt+Tab and their like
// stay the desktop's on Wayland without the compositor's help).
#pragma once

class QLabel;
class QString;
class QWidget;

namespace t740 {

class ShortcutsNotice {
public:
    // Made with the dialog's other controls, hidden.
    void Make(QWidget& dialog);
    void SetText(const QString& text);
    // In line with the key box it speaks of.
    void Place();
    void Show(bool show);

private:
    QWidget* dialog_ = nullptr;
    QLabel* label_ = nullptr; // the dialog's child
};

} // namespace t740
