// The progress picture of Apply: ten frames shown one after the other every
// 50 ms while an Apply runs. It shows 100 ms after the start and hides
// 100 ms after the end, so even an Apply with nothing to write shows it
// briefly. The frame carries over from one Apply to the next.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QTimer>
#include <filesystem>
#include <vector>

class QLabel;

namespace t740 {

class ApplyProgress : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 50;
    static constexpr int kShowDelayMs = 100;
    static constexpr int kHideDelayMs = 100;

    // The label is placed by the window; its frames come from the skin.
    ApplyProgress(QLabel& picture, const std::filesystem::path& skinFolder,
                  QObject* parent = nullptr);

    void Begin();
    void End();
    // Begins or ends as `running` turns on or off.
    void SetRunning(bool running);

    bool Animating() const { return frames_.isActive(); }
    int Frame() const { return frame_; }
    const QTimer& FrameTimer() const { return frames_; }

private:
    void Show();
    void Hide();
    void NextFrame();

    QLabel& picture_;
    std::vector<QPixmap> pictures_;
    QTimer frames_;
    QTimer showDelay_;
    QTimer hideDelay_;
    int frame_ = 0;
    bool running_ = false;
};

} // namespace t740
