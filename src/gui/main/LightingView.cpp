/*
 * Builds the lighting panel over the keyboard picture, feeds it what the device session reads and
 * runs two timers for it. The panel gets its own job runner on the session's worker, and the
 * keyboard picture's painter is pointed at the panel, so a click in the lighting view paints a key
 * there. Session signals either hand a read state to the panel or, for a change made on the
 * keyboard itself, start a zero-delay single-shot refresh that re-reads at most once at a time.
 * ShowProfile with `switching` sets a flag that the next lightingChanged consumes, so that one
 * read is shown as the profile's lighting. The preview timer runs only while the window is
 * visible, not minimised and in the lighting view.
 */
#include "gui/main/LightingView.h"

#include "gui/device/DeviceJobs.h"
#include "gui/device/DeviceSession.h"
#include "gui/lighting/LightingPanel.h"
#include "gui/main/KeyboardView.h"

#include <QWidget>
#include <utility>

namespace t740 {

namespace {

constexpr int kPreviewFirstMs = 100;
constexpr int kPreviewMs = 50;

} // namespace

LightingView::LightingView(DeviceSession& session, const Parts& parts)
    : QObject(parts.window), session_(session), window_(*parts.window), view_(*parts.view) {
    // The panel's writes go through this runner, so it is made before the panel's setup is filled
    // in.
    jobs_ = std::make_unique<WorkerJobs>(session_.Worker(), *session_.Context().link, window_);
    LightingPanel::Setup setup;
    setup.window = parts.window;
    setup.skin = parts.skin;
    setup.skinFolder = parts.skinFolder;
    setup.storeFolder = session_.Context().storeFolder;
    setup.view = parts.view;
    setup.jobs = jobs_.get();
    setup.reportRates = parts.reportRates;
    panel_ = new LightingPanel(std::move(setup));
    // The lambda captures this, so the painter reaches the panel that is assigned on the line
    // before.
    view_.SetPainter([this](int id) { panel_->PaintKey(id); });
    connect(panel_, &LightingPanel::colorSetsWritten, &session_, &DeviceSession::RememberStore);

    // With a zero interval the timeout comes on the next pass of the event loop. Several changes
    // reported in one pass restart the timer and so end in a single read.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(0);
    connect(&refreshTimer_, &QTimer::timeout, this, &LightingView::OnRefreshTimer);
    previewTimer_.setParent(this);
    previewTimer_.setObjectName(QStringLiteral("previewTimer"));
    connect(&previewTimer_, &QTimer::timeout, this, &LightingView::OnPreviewTimer);

    DeviceSession* s = &session_;
    connect(s, &DeviceSession::profileReloaded, this, [this](int, const LightingState& l) {
        panel_->OnProfileReload(l);
        emit refreshed();
    });
    connect(s, &DeviceSession::storeChanged, this, [this] {
        // The colour sets may be new, and the keyboard's lighting with them.
        panel_->OnProfileReload(panel_->State());
        panel_->Reread();
    });
    connect(s, &DeviceSession::lightingChangedOnKeyboard, this, [this] { refreshTimer_.start(); });
    connect(s, &DeviceSession::lightingChanged, this,
            [this](const LightingState& l, DeviceResult read) {
                // A profile button's switch: the one read of the profile's
                // lighting is the switch's.
                if (std::exchange(profileClicked_, false))
                    panel_->ShowProfileLighting(l, read);
                else
                    panel_->SetState(l);
                emit refreshed();
            });
}

LightingView::~LightingView() = default;

void LightingView::ShowProfile(int profile, bool switching) {
    if (switching)
        profileClicked_ = true;
    else
        panel_->ReadProfileLighting(profile, nullptr);
}

void LightingView::OnRefreshTimer() {
    // One read at a time: codes that arrive meanwhile are answered by it.
    if (!session_.Connected() || readPending_) return;
    readPending_ = true;
    // The flag is cleared only in the completion callback, so a read that never calls back blocks
    // later refreshes.
    panel_->Reread([this] {
        readPending_ = false;
        emit refreshed();
    });
}

void LightingView::SetView(bool on) {
    view_.SetLightingView(on);
    UpdatePreviewTimer();
}

void LightingView::UpdatePreviewTimer() {
    // Hidden in the tray, or minimised (where there is no tray to hide in),
    // the program sets no timer at all.
    const bool wanted = window_.isVisible() && !window_.isMinimized() && view_.LightingView();
    if (!wanted) {
        previewTimer_.stop();
    } else if (!previewTimer_.isActive()) {
        previewTimer_.start(kPreviewFirstMs);
    }
}

void LightingView::OnPreviewTimer() {
    // The first tick comes after 100 ms. From then on the interval is 50 ms, and it is set again
    // on every tick.
    previewTimer_.setInterval(kPreviewMs);
    if (view_.LightingView()) emit previewTick();
}

} // namespace t740
