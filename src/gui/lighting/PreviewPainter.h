// Draws the lighting preview on the key buttons, one frame a tick of the
// window's preview timer; a layer over the keys shows what changed.
#pragma once

#include "core/lighting/Lighting.h"
#include "core/lighting/Preview.h"

#include <utility>
#include <vector>

class QWidget;

namespace t740 {

class ImageButton;
class KeyboardView;
class PreviewLayer;

class PreviewPainter {
public:
    // The layer is made a child of `window`, over the view's keys.
    PreviewPainter(QWidget& window, const KeyboardView& view);

    // A mode was chosen: the reactive modes start over.
    void MarkRestart() { preview_.MarkRestart(); }
    void Tick(const LightingState& state);

private:
    // Each slot's key, of those the view has.
    std::vector<std::pair<size_t, ImageButton*>> keys_;
    PreviewLayer* layer_ = nullptr; // the window's child
    LightingPreview preview_;
};

} // namespace t740
