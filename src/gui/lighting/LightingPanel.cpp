/*
 * Keeps the panel's copy of the keyboard's lighting state and runs the panel's pieces from it.
 * Each change from a control goes through Write, which puts the bytes into the local block at once
 * and posts them to the device worker; a refused write rereads the keyboard. Reads of the keyboard
 * and of the colour set files finish in job callbacks. InOrder holds later steps back while the
 * files are read, so a step queued after a reload sees the reloaded files. RefreshLightingControls
 * brings the switch, the key buttons and the mode's control groups in line with state_.
 */
#include "gui/lighting/LightingPanel.h"

#include "core/lighting/ColorSetFile.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/device/DeviceJobs.h"
#include "gui/lighting/EffectControls.h"
#include "gui/lighting/KeyColoring.h"
#include "gui/lighting/PictureButton.h"
#include "gui/lighting/ReportRateButtons.h"
#include "gui/main/KeyboardView.h"
#include "gui/skin/Accessible.h"

#include <QLabel>
#include <algorithm>
#include <memory>
#include <utility>

namespace t740 {

namespace {

constexpr Color kWhite = MakeColor(255, 255, 255);
// The colour set template in the skin folder is the fourth profile's file.
constexpr int kColorTemplateNumber = 3;

// Copies each field's bytes into the current profile's block, with the profile clamped to 0..2,
// and drops bytes past the block's end. For example, a four-byte field at offset 10 in a 12-byte
// block sets bytes 10 and 11 only.
void ApplyFields(LightingState& s, const std::vector<BlockField>& fields) {
    auto& copy = s.blocks[size_t(std::clamp(s.currentProfile, 0, 2))];
    for (const BlockField& f : fields)
        for (size_t i = 0; i < f.bytes.size() && f.offset + i < copy.size(); ++i)
            copy[f.offset + i] = f.bytes[i];
}

} // namespace

LightingPanel::LightingPanel(Setup setup)
    : QObject(setup.window), setup_(std::move(setup)), pictures_(setup_.skinFolder),
      controls_(*setup_.window, *setup_.skin, pictures_), preview_(*setup_.window, *setup_.view) {
    label_ = controls_.Label("CONTROL_DengStatic");
    switch_ = controls_.Picture("CONTROL_DengStaPic", "dengup.bmp");
    connect(switch_, &QAbstractButton::clicked, this, &LightingPanel::ToggleView);

    // All three pieces write through this one lambda, so every field they change passes through
    // Write and lands in state_ before it is posted.
    const auto write = [this](std::vector<BlockField> fields) { Write(std::move(fields)); };
    effects_ = new EffectControls(controls_, state_, write, this);
    connect(effects_, &EffectControls::modeChosen, this, &LightingPanel::OnModeSelected);
    keys_ = new KeyColoring(controls_, setup_.storeFolder, *setup_.view, *setup_.jobs, state_,
                            write, this);
    connect(keys_, &KeyColoring::colorSetsWritten, this, &LightingPanel::colorSetsWritten);
    connect(keys_, &KeyColoring::writeFailed, this,
            [this](DeviceResult result) { emit writeFailed(result); });
    rates_ = new ReportRateButtons(setup_.reportRates, state_, write, this);
    // An empty control set hides every group, the per-key controls included, until a refresh shows
    // the mode's groups.
    ShowControls({});
}

LightingPanel::~LightingPanel() = default;

void LightingPanel::OnLanguage(int index) {
    label_->setText(QString::fromStdString(LookupLightText(LightKey("Deng"), index)));
    // The switch's pictures leave its words to the program: beside the knob,
    // which stands right when on.
    const auto words = [index](std::string_view key) {
        return QString::fromStdString(LookupText(key, index)).toUpper();
    };
    switch_->SetPictureWords("dengdown.bmp", words(TextKey("LIGHTING_ON")), QRect(6, 3, 27, 22),
                             QColor(0x30, 0x18, 0x00));
    switch_->SetPictureWords("dengup.bmp", words(TextKey("LIGHTING_OFF")), QRect(23, 3, 29, 22),
                             QColor(0x8a, 0x90, 0x99));
    SetAccessibleText(*switch_,
                      QString::fromStdString(LookupText(TextKey("ACC_LIGHTING_VIEW"), index)),
                      QString::fromStdString(LookupText(TextKey("ACC_LIGHTING_VIEW_DESC"), index)));
    effects_->OnLanguage(index);
    keys_->OnLanguage(index);
    rates_->OnLanguage(index);
}

void LightingPanel::InOrder(std::function<void()> step) {
    // While reading_ is set the step waits in waiting_, in arrival order; otherwise it runs at
    // once, inside the caller.
    if (reading_) return waiting_.push_back(std::move(step));
    step();
}

void LightingPanel::ReadingDone() {
    // Cleared first so the waiting steps run. std::exchange hands the queue over and leaves
    // waiting_ empty, so steps queued again while draining go to a fresh list, not the one being
    // walked.
    reading_ = false;
    // A step may read the files again: the ones after it wait once more.
    for (auto& step : std::exchange(waiting_, {})) InOrder(std::move(step));
}

// ---------------------------------------------------------------- writes

void LightingPanel::Write(std::vector<BlockField> fields) {
    // With no fields, no job is posted and the local block stays as it is.
    if (fields.empty()) return;
    // The local block changes before the keyboard answers, so the controls show the new value at
    // once; only the reread below brings back what a refusal kept.
    ApplyFields(state_, fields);
    // The job gets a default state that carries only the current profile, which picks the block.
    // The worker never touches state_ itself.
    LightingState target;
    target.currentProfile = state_.currentProfile;
    setup_.jobs->Post(
        [target, fields = std::move(fields)](DeviceLink& link) mutable {
            return WriteBlockBytes(link, target, std::move(fields));
        },
        [this](DeviceResult result) {
            if (result == kResultOk) return;
            // The controls show what the keyboard holds, not what it refused.
            emit writeFailed(result);
            // Reread queues behind any file read in progress, and its Refresh replaces the bytes
            // applied above with what the keyboard holds.
            Reread();
        });
}

void LightingPanel::WriteViewFlag(bool on) {
    // A flag that cannot be stored only loses the view's state at the next
    // start: nobody is told.
    setup_.jobs->PostFileWork([file = setup_.storeFolder / kLightingViewFile,
                               on] { return WriteLightingViewFlag(file, on); },
                              nullptr);
}

void LightingPanel::Reread(std::function<void()> then) {
    InOrder([this, then = std::move(then)] {
        // The copy is shared between the job, which fills it on the worker, and the callback,
        // which takes it here.
        auto read = std::make_shared<LightingState>(state_);
        setup_.jobs->Post([read, wskb = setup_.storeFolder / kLightingViewFile](
                              DeviceLink& link) { return ReadLightingState(link, *read, wskb); },
                          [this, read, then](DeviceResult result) {
                              // The callback goes through InOrder again, so a refresh that lands
                              // during a file reload waits until the files are in; `then` runs
                              // whether or not the read succeeded.
                              InOrder([this, read, result, then] {
                                  if (result == kResultOk) Refresh(*read);
                                  if (then) then();
                              });
                          });
    });
}

// ---------------------------------------------------------------- state

void LightingPanel::SetState(const LightingState& state) {
    // Queued like the reads, so a state that arrives during a reload does not refresh the controls
    // against files not yet read.
    InOrder([this, state] { Refresh(state); });
}

void LightingPanel::Refresh(const LightingState& state) {
    // The view switch is this panel's own: a read never turns it.
    const bool view = state_.lightingViewOn;
    state_ = state;
    state_.lightingViewOn = view;
    RefreshLightingControls();
}

void LightingPanel::OnProfileReload(const LightingState& state) {
    InOrder([this, state] {
        state_ = state;
        // Set inside the step, so every step queued from here until ReadingDone waits for the
        // files. Unlike Refresh, this state brings its own view flag.
        reading_ = true;
        keys_->ReadFiles([this] {
            if (state_.modeTable.Contains(kPerKeyMode)) {
                keys_->FillSetList();
                keys_->LoadColorSet();
                keys_->RecomputeFollowsBase();
            }
            // With the default chooseSetAgain, the state's colour set is selected again and so
            // written to the keyboard.
            RefreshLightingControls();
            // Called last, so the steps that waited see the refreshed controls and files.
            ReadingDone();
        });
    });
}

void LightingPanel::ReadProfileLighting(int profile, std::function<void()> then) {
    InOrder([this, profile, then = std::move(then)] {
        auto read = std::make_shared<LightingState>(state_);
        // Starts as kResultNoDevice: if no answer was stored by the time the files are in, the
        // lighting counts as unread.
        auto result = std::make_shared<DeviceResult>(kResultNoDevice);
        setup_.jobs->Post([read, wskb = setup_.storeFolder / kLightingViewFile](
                              DeviceLink& link) { return ReadLightingState(link, *read, wskb); },
                          [result](DeviceResult r) { *result = r; });
        // The files are read behind the lighting, and the panel goes on once
        // both are in.
        TakeProfileLighting(read, result, profile, then);
    });
}

void LightingPanel::ShowProfileLighting(const LightingState& read, DeviceResult result) {
    InOrder([this, read, result] {
        // Shared pointers only to fit TakeProfileLighting; with a null `then`, nothing follows.
        TakeProfileLighting(std::make_shared<LightingState>(read),
                            std::make_shared<DeviceResult>(result), read.currentProfile, nullptr);
    });
}

void LightingPanel::TakeProfileLighting(std::shared_ptr<LightingState> read,
                                        std::shared_ptr<DeviceResult> result, int profile,
                                        std::function<void()> then) {
    keys_->ReadFiles([this, read, result, profile, then] {
        // The blocks of all three profiles were read; the one shown is
        // the profile chosen, whichever the keyboard has current.
        read->currentProfile = profile;
        const bool readOk = *result == kResultOk;
        if (readOk) DecodeCurrentBlock(*read, false);
        // A read the keyboard did not answer brings no view flag of its own,
        // and nothing of the keyboard's to choose again.
        if (!readOk) read->lightingViewOn = state_.lightingViewOn;
        state_ = *read;
        if (state_.modeTable.Contains(kPerKeyMode)) {
            keys_->FillSetList();
            keys_->LoadColorSet();
        }
        // chooseSetAgain follows readOk, so after a failed read the set is not written back to the
        // keyboard.
        RefreshLightingControls(readOk);
        // SetViewOff also stores the flag as off in the view file.
        if (state_.lightingViewOn) SetViewOff();
        if (then) then();
    });
}

void LightingPanel::RefreshLightingControls(bool chooseSetAgain) {
    effects_->Show();
    rates_->Show();
    keys_->ShowSetControls();
    // The view; the key buttons follow when it changed with the read.
    const bool on = state_.lightingViewOn;
    switch_->SetPicture(on ? "dengdown.bmp" : "dengup.bmp");
    // Compared against the keyboard view's own flag, so the buttons are cleared and viewChanged is
    // sent only when the view really changes, not on every refresh while it stays on.
    if (on != setup_.view->LightingView()) {
        setup_.view->ClearKeyButtons();
        emit viewChanged(on);
    }
    if (on) {
        ShowControls(ControlsOfMode(state_.mode));
        // Key colours show only in per-key mode. After this, a set index outside 0 to
        // kColorSetCount - 1, such as -1, selects nothing.
        if (state_.mode == kPerKeyMode) keys_->ShowKeyColors();
        // The profile's colour set, chosen again.
        if (chooseSetAgain && state_.colorSet >= 0 && state_.colorSet < kColorSetCount)
            keys_->SelectSet(state_.colorSet);
    } else {
        ShowControls({});
    }
    // The direction follows the mode whether the view is on or off.
    effects_->ShowDirection(state_.mode);
}

void LightingPanel::ShowControls(const ModeControls& controls) {
    effects_->ShowGroups(controls);
    // The per-key controls show exactly when the mode's controls include the per-key group.
    keys_->SetShown(controls.Shows(kPerKeyGroup));
}

// ---------------------------------------------------------------- view

void LightingPanel::ToggleView() {
    // Turning off needs no check; turning on goes through the profile check when one is set.
    if (state_.lightingViewOn) return SetViewOff();
    const auto turnOn = [this](bool ok) {
        // A refused check leaves the view off: on, it would paint keys
        // behind a switch that shows off.
        if (!ok) return;
        state_.lightingViewOn = true;
        WriteViewFlag(true);
        switch_->SetPicture("dengdown.bmp");
        setup_.view->ClearKeyButtons();
        if (state_.mode == kPerKeyMode) keys_->ShowKeyColors();
        ShowControls(ControlsOfMode(state_.mode));
        keys_->ShowBaseColor();
        emit viewChanged(true);
    };
    if (profileCheck_)
        profileCheck_(turnOn);
    else
        turnOn(true);
}

void LightingPanel::SetViewOff() {
    state_.lightingViewOn = false;
    WriteViewFlag(false);
    switch_->SetPicture("dengup.bmp");
    setup_.view->ClearKeyButtons();
    ShowControls({});
    emit viewChanged(false);
}

// ---------------------------------------------------------------- controls

void LightingPanel::OnModeSelected(LightingMode mode) {
    // Cleared first so the old mode's key colours do not stay on the buttons.
    setup_.view->ClearKeyButtons();
    effects_->ShowDirection(mode);
    const ModeControls controls = ControlsOfMode(mode);
    if (controls.Known()) {
        // state_.mode still holds the previous mode when ModeFields reads state_. An unknown mode
        // writes nothing but is still kept as the state's mode below.
        Write(ModeFields(state_, mode));
        if (mode == kPerKeyMode) keys_->ShowKeyColors();
    }
    state_.mode = mode;
    preview_.MarkRestart();
    ShowControls(controls);
}

void LightingPanel::PaintKey(int buttonId) {
    // Checks the mode chosen in the effect controls, not state_.mode.
    if (effects_->SelectedMode() == kPerKeyMode) keys_->Paint(buttonId);
}

void LightingPanel::RestoreDefaultLighting() {
    InOrder([this] {
        // The wave, written with the flag it has now; the block below
        // follows.
        if (effects_->SelectMode(kWaveMode)) OnModeSelected(kWaveMode);
        // What the default block holds.
        state_.brightness = 5;
        state_.speed = 3;
        state_.direction = 0;
        state_.effectColor = kWhite;
        state_.multicolor = true;
        state_.reportRate = 0;
        effects_->ShowRestored();
        rates_->Show();
        // The template's colour sets, shown once copied and read back.
        if (state_.modeTable.Contains(kPerKeyMode)) {
            // Template number 3 names the skin folder's fourth-profile file. Its sets are listed
            // only in the callback, after the worker has copied and reread it.
            keys_->RestoreTemplate(ColorSetFilePath(setup_.skinFolder, kColorTemplateNumber),
                                   [this] {
                                       keys_->FillSetList();
                                       keys_->ReadPresentSet();
                                       keys_->ShowSetControls();
                                   });
            // Sent now, without waiting for the copy.
            keys_->SendLoadPair();
        }
        // Runs at once with the sets the copy still holds; the callback shows them again after the
        // template is in.
        keys_->ShowSetControls();
        // The whole default block at offset 0. Write applies it to state_.blocks before posting,
        // which lets DecodeCurrentBlock read it right after.
        Write({{0,
                std::vector<uint8_t>(kDefaultLightingBlock.begin(), kDefaultLightingBlock.end())}});
        DecodeCurrentBlock(state_, false);
        effects_->ShowColorChoice();
    });
}

// ---------------------------------------------------------------- preview

void LightingPanel::OnPreviewTick() {
    // Ticks of the window's timer do nothing while the view is off.
    if (state_.lightingViewOn) preview_.Tick(state_);
}

} // namespace t740
