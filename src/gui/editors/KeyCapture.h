// The keyboard captured for the key editor while it takes keys: Super,
// Menu, Print and Alt+Tab then reach the dialog instead of the desktop. The
// grab is asked for again while the desktop refuses it, the compositor
// hands its shortcuts over where it offers that, the notice says where it
// does not, and a watch on the focus follows the key box. A window of the
// dialog's own (a message, the key picker) lets the keyboard go meanwhile.
#pragma once

#include "gui/editors/ShortcutsInhibitor.h"

#include <QMetaObject>
#include <functional>

class QWidget;

namespace t740 {

class ShortcutsNotice;

class KeyCapture {
public:
    // `wanted`: whether the dialog takes keys now, were it shown and alone.
    KeyCapture(QWidget& dialog, ShortcutsNotice& notice, std::function<bool()> wanted);

    // From the dialog's start: focus changes update the capture.
    void WatchFocus();
    // Before the dialog's children go: their focus changes find no editor,
    // and the keyboard goes back.
    void Stop();
    void Update();
    bool Captured() const { return captured_; }
    // The dialog closed.
    void Release();

    template <typename F> auto Nested(F&& f) {
        ++nested_;
        Update();
        struct Leave {
            KeyCapture* self;
            ~Leave() {
                --self->nested_;
                self->Update();
            }
        } leave{this};
        return f();
    }

private:
    QWidget& dialog_;
    ShortcutsNotice& notice_;
    std::function<bool()> wanted_;
    ShortcutsInhibitor inhibitor_;
    QMetaObject::Connection focusWatch_;
    int nested_ = 0;
    bool captured_ = false;
    int grabRetries_ = 0;
};

} // namespace t740
