/*
 * Ties four report rate buttons to the shared LightingState: the button's index is the rate, from
 * 0 to 3. A click highlights that button, stores the rate in the state and sends one
 * ReportRateField through the write callback. Show mirrors the state's rate, and OnLanguage redoes
 * the highlight so the accessible description follows the language. shown_ holds the last
 * highlighted rate and stays -1 until the first highlight.
 */
#include "gui/lighting/ReportRateButtons.h"

#include "core/lighting/LightingControls.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/skin/ImageButton.h"

namespace t740 {

ReportRateButtons::ReportRateButtons(std::array<ImageButton*, 4> buttons, LightingState& state,
                                     Write write, QObject* parent)
    : QObject(parent), buttons_(buttons), state_(state), write_(std::move(write)) {
    // Null entries in the array are skipped here and in Highlight, so a skin without some of the
    // buttons still works for the others.
    for (int i = 0; i < 4; ++i)
        if (ImageButton* b = buttons_[size_t(i)]) {
            b->setEnabled(true);
            connect(b, &QAbstractButton::clicked, this, [this, i] { OnClicked(i); });
        }
}

void ReportRateButtons::Show() {
    // A rate outside 0 to 3 leaves the highlight as it was.
    if (state_.reportRate >= 0 && state_.reportRate <= 3) Highlight(state_.reportRate);
}

void ReportRateButtons::OnLanguage(int index) {
    language_ = index;
    // Nothing is highlighted before the first Show or click, so there is no description to
    // translate.
    if (shown_ >= 0) Highlight(shown_);
}

void ReportRateButtons::Highlight(int rate) {
    shown_ = rate;
    // Looked up once per call; the other buttons get an empty description, so only the chosen one
    // is announced as selected.
    const QString selected = QString::fromStdString(LookupText(TextKey("ACC_SELECTED"), language_));
    for (int i = 0; i < 4; ++i)
        if (ImageButton* b = buttons_[size_t(i)]) {
            b->SetHighlighted(i == rate);
            b->setAccessibleDescription(i == rate ? selected : QString());
        }
}

void ReportRateButtons::OnClicked(int rate) {
    Highlight(rate);
    state_.reportRate = rate;
    // The state is updated before the write, and the write callback gets a vector with a single
    // field.
    write_({ReportRateField(rate)});
}

} // namespace t740
