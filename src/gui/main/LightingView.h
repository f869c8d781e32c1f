// The lighting side of the main window: it makes the lighting panel over the
// keyboard picture, hands it what the device session reads, re-reads the
// lighting when the keyboard's own lighting key changed it, and runs the
// preview timer while the lighting view shows in a visible window.
#pragma once

#include "core/device/Result.h"
#include "core/lighting/Lighting.h"
#include "core/util/IniFile.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <filesystem>
#include <memory>

class QWidget;

namespace t740 {

class DeviceJobs;
class DeviceSession;
class ImageButton;
class KeyboardView;
class LightingPanel;

class LightingView : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QWidget* window = nullptr; // the panel's controls are its children
        const IniFile* skin = nullptr;
        std::filesystem::path skinFolder;
        KeyboardView* view = nullptr;
        std::array<ImageButton*, 4> reportRates{};
    };
    LightingView(DeviceSession& session, const Parts& parts);
    ~LightingView() override;

    LightingPanel& Panel() { return *panel_; }
    // A profile button: the profile's lighting shows and the view turns off.
    // With `switching` the switch's own read brings it; else it is read.
    void ShowProfile(int profile, bool switching);
    // The lighting view flag of the keyboard picture, and the preview with it.
    void SetView(bool on);
    // The window was shown or hidden: hidden, no timer runs at all.
    void UpdatePreviewTimer();

signals:
    // The lighting was read again and the panel shows it.
    void refreshed();
    // One step of the preview, every 50 ms while it runs.
    void previewTick();

private:
    void OnRefreshTimer();
    void OnPreviewTimer();

    DeviceSession& session_;
    QWidget& window_;
    KeyboardView& view_;
    std::unique_ptr<DeviceJobs> jobs_; // the panel's writes, on the session's worker
    LightingPanel* panel_ = nullptr;
    QTimer refreshTimer_;
    QTimer previewTimer_;
    bool readPending_ = false;
    bool profileClicked_ = false; // the switch under way is a profile button's
};

} // namespace t740
