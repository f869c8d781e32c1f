/*
 * Drives the lighting preview from a timer tick: each Tick asks LightingPreview for a frame built
 * from the lighting state and sets the preview keys' frames to match. The keys are also handed to
 * a PreviewLayer made a child of the window, which repaints the frames; Flush at the end of each
 * tick asks for that repaint at once. keys_ pairs each key with its slot number, which indexes the
 * frame's painted bits and colours.
 */
#include "gui/lighting/PreviewPainter.h"

#include "gui/lighting/PreviewLayer.h"
#include "gui/main/KeyboardView.h"
#include "gui/skin/ImageButton.h"

namespace t740 {

PreviewPainter::PreviewPainter(QWidget& window, const KeyboardView& view) {
    std::vector<ImageButton*> keys;
    // Slots the view has no button for are skipped, so keys_ can hold fewer entries than there are
    // slots, but each entry keeps its own slot number.
    for (int slot = 0; slot < kPreviewButtonSlots; ++slot) {
        if (ImageButton* b = view.Button(kPreviewFirstButton + slot)) {
            keys_.emplace_back(size_t(slot), b);
            keys.push_back(b);
        }
    }
    layer_ = new PreviewLayer(window, std::move(keys));
}

void PreviewPainter::Tick(const LightingState& state) {
    const PreviewFrame& f = preview_.Tick(PreviewSettings::From(state));
    if (f.action == PreviewFrame::Action::Keep) return;
    // The keys are not repainted: the layer over them draws the frames that
    // changed.
    for (const auto& [slot, b] : keys_) {
        // Keep returns above; Paint turns on only the painted slots; any other action turns every
        // key's frame off with colour 0.
        const bool on = f.action == PreviewFrame::Action::Paint && f.painted.test(slot);
        if (f.action == PreviewFrame::Action::Paint && !on) continue; // keeps its frame
        const Color c = on ? f.colors[slot] : 0;
        // A key whose frame already matches is not touched; a frame that is off and stays off is
        // skipped whatever its colour.
        if (b->FrameOn() == on && (!on || b->FrameColor() == c)) continue;
        b->SetFrame(c, 0, on, false);
    }
    // The frames set above are repainted now, as one request, rather than once the event loop
    // runs.
    layer_->Flush();
}

} // namespace t740
