// The four report rate buttons: the window places them, this highlights the
// keyboard's rate and writes the one clicked.
#pragma once

#include "core/lighting/Lighting.h"

#include <QObject>
#include <array>
#include <functional>
#include <vector>

namespace t740 {

class ImageButton;

class ReportRateButtons : public QObject {
    Q_OBJECT
public:
    using Write = std::function<void(std::vector<BlockField>)>;

    ReportRateButtons(std::array<ImageButton*, 4> buttons, LightingState& state, Write write,
                      QObject* parent);
    // Highlights the state's rate; a rate past the buttons changes nothing.
    void Show();
    // The chosen rate is described as such in the language.
    void OnLanguage(int index);

private:
    void Highlight(int rate);
    void OnClicked(int rate);

    std::array<ImageButton*, 4> buttons_;
    LightingState& state_;
    Write write_;
    int language_ = 0;
    int shown_ = -1;
};

} // namespace t740
