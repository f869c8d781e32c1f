#include "gui/lighting/PreviewPainter.h"

#include "gui/main/KeyboardView.h"
#include "gui/skin/ImageButton.h"

namespace t740 {

PreviewPainter::PreviewPainter(QWidget& window, const KeyboardView& view)
    : window_(window), view_(view) {}

void PreviewPainter::Tick(const LightingState& state) {
    const PreviewFrame& f = preview_.Tick(PreviewSettings::From(state));
    if (f.action == PreviewFrame::Action::Keep) return;
    // The frames that changed are repainted together, as one rectangle of
    // the window: a hundred small ones cost the window system far more.
    QRect changed;
    for (int slot = 0; slot < kPreviewButtonSlots; ++slot) {
        ImageButton* b = view_.Button(kPreviewFirstButton + slot);
        if (!b) continue;
        const bool on = f.action == PreviewFrame::Action::Paint && f.painted.test(size_t(slot));
        if (f.action == PreviewFrame::Action::Paint && !on) continue; // keeps its frame
        const Color c = on ? f.colors[size_t(slot)] : 0;
        if (b->FrameOn() == on && (!on || b->FrameColor() == c)) continue;
        b->SetFrame(c, 0, on, false);
        changed |= b->geometry();
    }
    if (!changed.isEmpty()) window_.update(changed);
}

} // namespace t740
