/*
 * Animates a QLabel through the skin's progress pictures while an Apply runs, using three timers.
 * showDelay_ delays the first appearance, frames_ steps to the next picture, and hideDelay_ delays
 * the hiding. Begin cancels a pending hide and restarts the show delay, End starts the hide delay,
 * and SetRunning calls one of them only when the running state flips.
 */
#include "gui/main/ApplyProgress.h"

#include "gui/skin/PictureSheet.h"
#include "gui/skin/SkinNames.h"

#include <QLabel>

namespace t740 {

ApplyProgress::ApplyProgress(QLabel& picture, const std::filesystem::path& skinFolder,
                             QObject* parent)
    : QObject(parent), picture_(picture) {
    // Pictures are numbered from 1; one that fails to load stays in the list as a null pixmap.
    for (int n = 1; n <= skin::kProgressPictureCount; ++n)
        pictures_.push_back(LoadSkinPixmap(skinFolder / skin::ProgressPicture(n)));
    // The label takes the first picture's device-independent size; if that picture is null, the
    // label keeps its size and gets no pixmap.
    if (!pictures_.front().isNull()) {
        picture_.resize(pictures_.front().deviceIndependentSize().toSize());
        picture_.setPixmap(pictures_.front());
    }
    picture_.hide();
    frames_.setInterval(kFrameMs);
    connect(&frames_, &QTimer::timeout, this, &ApplyProgress::NextFrame);
    showDelay_.setSingleShot(true);
    connect(&showDelay_, &QTimer::timeout, this, &ApplyProgress::Show);
    hideDelay_.setSingleShot(true);
    connect(&hideDelay_, &QTimer::timeout, this, &ApplyProgress::Hide);
}

void ApplyProgress::Begin() {
    hideDelay_.stop();
    // Restarting the show delay during an animation only shows the label again and restarts the
    // frame timer 100 ms later; frame_ is not reset.
    showDelay_.start(kShowDelayMs);
}

void ApplyProgress::End() {
    // The show delay is left running; Hide deals with it if it has not fired yet.
    hideDelay_.start(kHideDelayMs);
}

void ApplyProgress::SetRunning(bool running) {
    // Repeating the same state does nothing, so a caller may pass the running state on every poll.
    if (running == running_) return;
    running_ = running;
    if (running)
        Begin();
    else
        End();
}

void ApplyProgress::Show() {
    picture_.show();
    frames_.start();
}

void ApplyProgress::Hide() {
    // An Apply so short that the picture was not shown yet still shows it.
    if (showDelay_.isActive()) {
        showDelay_.stop();
        Show();
        hideDelay_.start(kFrameMs);
        return;
    }
    frames_.stop();
    picture_.hide();
}

void ApplyProgress::NextFrame() {
    // Wraps around, so with ten pictures frame 9 is followed by frame 0.
    frame_ = (frame_ + 1) % int(pictures_.size());
    picture_.setPixmap(pictures_[size_t(frame_)]);
}

} // namespace t740
