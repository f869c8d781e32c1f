// Draws the lighting preview on the key buttons, one frame a tick of the
// window's preview timer.
#pragma once

#include "core/lighting/Lighting.h"
#include "core/lighting/Preview.h"

class QWidget;

namespace t740 {

class KeyboardView;

class PreviewPainter {
public:
    PreviewPainter(QWidget& window, const KeyboardView& view);

    // A mode was chosen: the reactive modes start over.
    void MarkRestart() { preview_.MarkRestart(); }
    void Tick(const LightingState& state);

private:
    QWidget& window_;
    const KeyboardView& view_;
    LightingPreview preview_;
};

} // namespace t740
