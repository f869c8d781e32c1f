/*
 * Chooses between hiding and minimising the window, and shows the no-keyboard notice only when
 * there is no tray.
 */
#include "gui/main/TrayPresence.h"

#include <QWidget>

namespace t740 {

void TrayPresence::Withdraw() {
    if (available_)
        window_.hide();
    else
        window_.showMinimized();
}

void TrayPresence::ShowNotice(bool noKeyboard, const QString& text) {
    if (noKeyboard && !available_)
        notice_.Show(text);
    else
        notice_.Hide();
}

} // namespace t740
