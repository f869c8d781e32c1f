#include "gui/main/MainWindow.h"

#include "core/model/ImageModel.h"
#include "core/text/Language.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/device/DeviceSession.h"
#include "gui/dialogs/ProfileManagerDialog.h"
#include "gui/dialogs/UserPrompts.h"
#include "gui/lighting/LightingPanel.h"
#include "gui/main/ApplyProgress.h"
#include "gui/main/CommandButtons.h"
#include "gui/main/EditorCommands.h"
#include "gui/main/FirmwareUpdates.h"
#include "gui/main/HelpAndLinks.h"
#include "gui/main/LightingView.h"
#include "gui/main/MainCommands.h"
#include "gui/main/ProfileSwitching.h"
#include "gui/skin/Accessible.h"
#include "gui/skin/ImageButton.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>

namespace t740 {

MainWindow::MainWindow(const ProgramPaths& paths, DeviceSession& session,
                       const UserPrompts& prompts, const QIcon& appIcon)
    : SkinnedDialog(nullptr, paths.mainSkin, paths.skinFolder), paths_(paths), session_(session),
      prompts_(prompts), profilesSettings_(SettingsKey::AppSection("PROFILES")), appIcon_(appIcon),
      opener_(*this), notice_(*this) {
    view_ = new KeyboardView(*this, profilesSettings_);
    help_ = new HelpAndLinks(paths_.helpFolder, prompts_, appIcon_, this);
    firmware_ = new FirmwareUpdates(paths_, session_, *this);
    connect(firmware_, &FirmwareUpdates::helpRequested, help_, &HelpAndLinks::Help);

    mainCommands_ = new MainCommands(*this, session_, paths_);
    switching_ = new ProfileSwitching(
        session_, *mainCommands_, [this](const QString& q) { return Ask(q); }, this);
    editorCommands_ = new EditorCommands(*this, session_.Context(), paths_, *view_);
    view_->SetEditor([this](const KeyboardView::EditorRequest& r) { editorCommands_->Open(r); });
    ConnectSession();
    ConnectCommands();
}

MainWindow::~MainWindow() = default;

FirmwarePrompt& MainWindow::VersionPrompt() {
    return firmware_->VersionPrompt();
}

void MainWindow::SetFileChooser(FileChooser chooser) {
    mainCommands_->SetFileChooser(std::move(chooser));
}

void MainWindow::ConnectCommands() {
    MainCommands* c = mainCommands_;
    connect(c, &MainCommands::profileStateChanged, this, &MainWindow::RefreshProfileState);
    connect(c, &MainCommands::profileChosen, this, &MainWindow::SelectProfile);
    connect(c, &MainCommands::aboutRequested, this, &MainWindow::About);
    connect(c, &MainCommands::exitRequested, this, &MainWindow::ExitAsked);
    connect(c, &MainCommands::helpRequested, this, &MainWindow::Help);
    connect(c, &MainCommands::appProfilesRequested, this, &MainWindow::appProfilesRequested);
    connect(this, &MainWindow::languageChanged, c, &MainCommands::OnLanguage);
    connect(this, &MainWindow::languageChanged, editorCommands_, &EditorCommands::OnLanguage);
}

void MainWindow::ConnectSession() {
    // What the core asks from its threads is answered here, on this thread.
    session_.SetMessageSink(
        [this](const QString& t, FrontEnd::MessageStyle s) { ShowMessage(t, s); });
    session_.SetQuestionSink([this](const QString& q) { return Ask(q); });
    session_.SetWriteChangesSink([this](const QString& q) {
        return prompts_.AskChoice(q, Text(TextKey("MAIN_CHANGES_WRITE")),
                                  Text(TextKey("MAIN_CHANGES_SHOW_KEYBOARD")));
    });

    DeviceSession* s = &session_;
    connect(s, &DeviceSession::keyButtonsChanged, this, &MainWindow::ShowPrompts);
    connect(s, &DeviceSession::layerChanged, this, &MainWindow::OnLayer);
    // Before the lighting's own: the profile shows first.
    connect(s, &DeviceSession::profileReloaded, this, [this](int profile, const LightingState&) {
        HighlightProfile(profile);
        UpdateNotice();
    });
    connect(s, &DeviceSession::detached, this, &MainWindow::OnDetached);
    connect(s, &DeviceSession::openRequested, this, &MainWindow::OpenAndCheckVersion);
    connect(s, &DeviceSession::settingsModifiedChanged, this, &MainWindow::UpdateCommandStates);
    connect(s, &DeviceSession::settled, this, [this] {
        opener_.LiftShield();
        OnBusy(session_.Worker().Busy());
        UpdateNotice();
    });
    connect(s, &DeviceSession::applied, this, &MainWindow::OnApplied);
    connect(s, &DeviceSession::profileSwitched, this, &MainWindow::ShowSwitchOutcome);
    connect(&s->Worker(), &DeviceWorker::busyChanged, this, &MainWindow::OnBusy);
}

void MainWindow::SetUpControls() {
    SkinnedDialog::SetUpControls();
    setWindowIcon(appIcon_);

    // The first paint shows the normal and highlighted sheets: they are
    // decoded beside the layout below. The hover and pressed sheets follow the
    // pointer onto the window; the flip indicator's other picture waits for
    // Flip. All of them go while the window stays hidden.
    using Need = SheetNeed;
    sheets_ = {ShownSheet(skin::kMainSheets[0], Need::FirstPaint),
               ShownSheet(skin::kMainSheets[1], Need::Pointer),
               ShownSheet(skin::kMainSheets[2], Need::Pointer),
               ShownSheet(skin::kMainSheets[3], Need::FirstPaint),
               ShownSheet(skin::kMainSheets[4], Need::Drawn)};
    help_->ReadLink(Skin());
    mainCommands_->LayoutWebButtons(Skin());
    view_->LayoutKeyButtons(Skin(), sheets_);
    LayoutCommandButtons();
    view_->ApplyFlip();
    MakeLightingPanel();
    SetTabOrder();

    opener_.SetToolWindow(true);
    // The rest once the event loop runs, so that the window is laid out first.
    QMetaObject::invokeMethod(this, &MainWindow::FinishStart, Qt::QueuedConnection);
    OnLanguage(CurrentLanguageIndex());
    lighting_->UpdatePreviewTimer();
}

void MainWindow::LayoutCommandButtons() {
    buttons_ = new CommandButtons(
        *this, Skin(), {sheets_.normal, sheets_.hover, sheets_.pressed, sheets_.highlighted});
    const CommandButtons& b = *buttons_;
    const auto on = [this](ImageButton* button, auto slot) {
        connect(button, &QAbstractButton::clicked, this, slot);
    };
    for (int n = 0; n < 3; ++n) on(b.profiles[size_t(n)], [this, n] { SelectProfile(n); });
    on(b.defaults, &MainWindow::RestoreDefaults);
    on(b.apply, &MainWindow::Apply);
    on(b.menu, &MainWindow::ShowButtonMenu);
    on(b.macro, [this] { editorCommands_->OpenMacroEditor(); });
    on(b.profileManager, &MainWindow::OpenProfileManager);
    on(b.link, &MainWindow::OpenLink);
    on(b.ok, &MainWindow::ApplyAndHide);
    on(b.cancel, &MainWindow::Withdraw);
    on(b.help, &MainWindow::Help);
    on(b.minimize, &QWidget::showMinimized);
    on(b.close, &MainWindow::ExitAsked);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("CONTROL_JDTStatic"));
    progress_ = new ApplyProgress(*picture, SkinFolder(), this);
    MoveControl(*picture, Skin(), skin::kButtonSection, "CONTROL_JDTStatic");
    UpdateCommandStates();
}

void MainWindow::SetTabOrder() {
    // The profiles, the keyboard, the commands under it, the lighting, and
    // the window's own buttons last.
    const CommandButtons& b = *buttons_;
    std::vector<QWidget*>& order = tabOrder_;
    order.assign(b.profiles.begin(), b.profiles.end());
    const std::vector<QWidget*> keys = view_->TabOrder();
    order.insert(order.end(), keys.begin(), keys.end());
    for (QWidget* w : {b.macro, b.profileManager, b.defaults, b.apply, b.ok, b.cancel})
        order.push_back(w);
    const std::vector<QWidget*> lighting = panel_->TabOrder();
    order.insert(order.end(), lighting.begin(), lighting.end());
    order.insert(order.end(), b.reportRates.begin(), b.reportRates.end());
    for (QWidget* w : {b.link, b.help, b.menu, b.minimize, b.close}) order.push_back(w);
    b.link->setAccessibleDescription(help_->LinkText());
}

bool MainWindow::focusNextPrevChild(bool next) {
    QWidget* current = focusWidget();
    QWidget* to = current ? NextInOrder(tabOrder_, current, next) : nullptr;
    // With nothing focused yet Tab starts at the first control, Shift+Tab at the last.
    if (!current && !tabOrder_.empty())
        to = NextInOrder(tabOrder_, next ? tabOrder_.back() : tabOrder_.front(), next);
    if (!to) return SkinnedDialog::focusNextPrevChild(next);
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void MainWindow::MakeLightingPanel() {
    lighting_ =
        new LightingView(session_, {this, &Skin(), SkinFolder(), view_, buttons_->reportRates});
    panel_ = &lighting_->Panel();
    panel_->SetProfileCheck(
        [this](std::function<void(bool)> done) { switching_->CheckCurrent(std::move(done)); });
    connect(lighting_, &LightingView::refreshed, this, &MainWindow::lightingRefreshed);
    // The window's tick drives the panel, whoever emits it.
    connect(lighting_, &LightingView::previewTick, this, &MainWindow::previewTick);
    connect(this, &MainWindow::previewTick, panel_, &LightingPanel::OnPreviewTick);
    connect(panel_, &LightingPanel::viewChanged, this, [this](bool on) {
        SetLightingView(on);
        if (on) return;
        ShowPrompts();
        view_->ApplyFlip();
    });
    connect(panel_, &LightingPanel::writeFailed, this, [this] {
        ShowMessage(Text(TextKey("MAIN_LIGHTING_FAILED")), FrontEnd::MessageStyle::Error);
    });
}

bool MainWindow::EditorOpen() const {
    return editorCommands_->IsOpen();
}

bool MainWindow::ProfileManagerOpen() const {
    const ProfileManagerDialog* manager = mainCommands_->ProfileManager();
    return manager && manager->IsOpen();
}

bool MainWindow::ProfileManagerChanged() const {
    return ProfileManagerOpen() && mainCommands_->ProfileManager()->IsChanged();
}

QString MainWindow::Text(std::string_view key) const {
    return QString::fromStdString(LookupText(key, languageIndex_));
}

// ---------------------------------------------------------------- what the session reports

void MainWindow::FinishStart() {
    if (!session_.Bound() || initDone_) return;
    initDone_ = true;
    emit initialised();
    // A right click on the profile manager button shows the profile menu.
    buttons_->profileManager->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(buttons_->profileManager, &QWidget::customContextMenuRequested, this,
            &MainWindow::ShowProfileMenu);
    RefreshProfileState();
    session_.SetInitialised();
    hide();
}

void MainWindow::OnLanguage(int index) {
    languageIndex_ = index;
    help_->OnLanguage(index);
    if (buttons_) buttons_->Retranslate(index);
    view_->OnLanguage(index);
    setWindowTitle(Text(TextKey("MAIN_CAPTION")));
    if (panel_) panel_->OnLanguage(index);
    notice_.SetText(Text(TextKey("MAIN_NO_KEYBOARD_NOTICE")));
    // Key names and the prompt texts are in the language too.
    ShowPrompts();
    emit languageChanged(index);
}

void MainWindow::ShowPrompts() {
    // ModelLock is never held across the keyboard's I/O: this wait is short.
    KeyPrompts prompts;
    {
        std::lock_guard lock(ModelLock());
        const AppContext& context = session_.Context();
        const GLayer layer = context.layer ? GLayer::B : GLayer::A;
        prompts = CollectKeyPrompts(WorkingModel(), context.currentProfile.load(), layer,
                                    LanguageTexts(languageIndex_));
    }
    view_->ApplyPrompts(prompts);
}

void MainWindow::OnLayer(int layer) {
    view_->SetLayer(layer ? GLayer::B : GLayer::A);
    ShowPrompts();
}

void MainWindow::HighlightProfile(int profile) {
    view_->ApplyFlip();
    const ProfileMenuContent menu = ProfileMenu(session_.Context());
    if (buttons_)
        buttons_->ShowProfile(profile, QString::fromStdString(menu.buttonCaption),
                              QString::fromStdString(menu.buttonTooltip));
}

void MainWindow::RefreshProfileState() {
    HighlightProfile(session_.Context().currentProfile.load());
    ShowPrompts();
}

void MainWindow::OnDetached() {
    help_->CloseAbout();
    editorCommands_->CancelIfOpen();
    // Editors open on the keyboard's data close as if cancelled.
    for (QDialog* d : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (d->isVisible() && d != help_->AboutBox() && d != firmware_->Dialog()) d->reject();
    // Without a tray the window stays, and says that the keyboard went.
    if (trayAvailable_) hide();
    UpdateNotice();
}

void MainWindow::OnBusy(bool busy) {
    progress_->SetRunning(busy || opener_.Shielded());
    UpdateCommandStates();
}

void MainWindow::UpdateCommandStates() {
    if (buttons_)
        buttons_->ShowStates(!session_.Worker().Busy() && session_.Connected(),
                             session_.Context().SettingsModified() && !closedForExit_);
}

void MainWindow::SetLightingView(bool on) {
    if (lighting_) lighting_->SetView(on);
}

void MainWindow::OpenAndCheckVersion() {
    if (closedForExit_) return; // an exit came while the request waited
    if (!session_.Present() && trayAvailable_) {
        // Another start waits for the answer: the message comes after it.
        QMetaObject::invokeMethod(this, &MainWindow::Open, Qt::QueuedConnection);
        return;
    }
    Open();
    if (session_.Present()) session_.CheckFirmware();
}

void MainWindow::Open() {
    if (!session_.Present() && trayAvailable_) {
        ShowMessage(Text(TextKey("MAIN_NO_DEVICE_PROMPT")), FrontEnd::MessageStyle::Error);
        return;
    }
    ShowWindowed(false);
}

void MainWindow::OpenMinimised() {
    ShowWindowed(true);
}

void MainWindow::SetTrayAvailable(bool available) {
    trayAvailable_ = available;
    UpdateNotice();
}

void MainWindow::Withdraw() {
    if (trayAvailable_)
        hide();
    else
        showMinimized();
}

void MainWindow::UpdateNotice() {
    if (!session_.Present() && !trayAvailable_ && !closedForExit_ && initDone_)
        notice_.Show(Text(TextKey("MAIN_NO_KEYBOARD_NOTICE")));
    else
        notice_.Hide();
}

void MainWindow::ShowWindowed(bool minimised) {
    const bool shielded = session_.Present() && !session_.Connected();
    if (opener_.Open(shielded, minimised)) OnBusy(true);
    UpdateNotice();
    emit opened();
}

void MainWindow::RunUpdateDialog() {
    firmware_->RunUpdateDialog();
}

void MainWindow::About() {
    help_->About();
}

void MainWindow::Help() {
    help_->Help();
}

void MainWindow::OpenLink() {
    help_->OpenLink();
}

void MainWindow::OpenUrl(const QUrl& url) {
    help_->OpenUrl(url);
}

void MainWindow::ShowButtonMenu() {
    mainCommands_->ShowButtonMenu();
}

void MainWindow::ShowProfileMenu() {
    mainCommands_->ShowProfileMenu();
}

void MainWindow::OpenProfileManager() {
    mainCommands_->OpenProfileManager();
}

void MainWindow::ExitAsked() {
    if (session_.Context().SettingsModified() && !session_.Worker().Busy()) {
        switch (prompts_.AskExit(
            {Text(TextKey("MAIN_EXIT_PROMPT")), Text(TextKey("MAIN_EXIT_APPLY")),
             Text(TextKey("MAIN_EXIT_DISCARD")), Text(TextKey("MAIN_EXIT_STAY"))})) {
        case UserPrompts::ExitChoice::Apply:
            Apply();
            break; // the exit waits for it
        case UserPrompts::ExitChoice::Discard:
            // The store is what the keyboard holds once the staged changes go.
            DropStagedChanges(session_.Context());
            session_.Context().SetSettingsModified(false);
            break;
        case UserPrompts::ExitChoice::Stay:
            return;
        }
    }
    emit exitRequested();
}

bool MainWindow::RunTransfer(std::function<void()> job, std::function<void()> done) {
    if (session_.Worker().Busy() || !session_.Bound()) return false;
    session_.Worker().Post(
        DeviceWorker::Kind::Whole, this,
        [this, job = std::move(job)] {
            session_.ChangingStore(job);
            return 0;
        },
        [done = std::move(done)](int) {
            if (done) done();
        });
    return true;
}

void MainWindow::CloseForExit() {
    closedForExit_ = true;
    firmware_->CloseForExit();
    hide();
    help_->DeleteAbout();
    editorCommands_->CancelIfOpen();
    for (QDialog* d : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (d->isVisible()) d->reject();
    UpdateCommandStates();
    ReleaseSkin();
}

void MainWindow::Apply() {
    if (session_.Worker().Busy() || !session_.Connected()) return;
    session_.Apply();
}

void MainWindow::ApplyAndHide() {
    if (session_.Worker().Busy()) return;
    Apply();
    if (!session_.Worker().Busy()) return Withdraw();
    afterApply_ = [this] { Withdraw(); };
}

void MainWindow::ShowResultMessages(const std::vector<std::string>& messages) {
    for (const std::string& message : messages)
        ShowMessage(QString::fromStdString(message), FrontEnd::MessageStyle::TopMost);
}

void MainWindow::OnApplied(const ApplyResult& result) {
    ShowResultMessages(result.messages);
    // Macros too large were said already, with what to do.
    if (!result.Ok() && result.macroOverflow == 0)
        ShowMessage(Text(TextKey("MAIN_APPLY_FAILED")), FrontEnd::MessageStyle::TopMost);
    UpdateCommandStates();
    emit applied(result.Ok());
    if (auto then = std::move(afterApply_)) {
        afterApply_ = nullptr;
        then();
    }
}

void MainWindow::RestoreDefaults() {
    if (session_.Worker().Busy() || !session_.Connected()) return;
    if (!Ask(Text(TextKey("MAIN_PROMPT_DEFAULT")))) return;
    // The worker runs the lighting's writes first, then the assignments'.
    if (panel_->ViewOn()) panel_->RestoreDefaultLighting();
    session_.RestoreDefaults();
}

void MainWindow::SelectProfile(int profile) {
    if (session_.Worker().Busy() || !session_.Connected()) return;
    const SwitchRequest request = switching_->Request(profile, editorCommands_->IsOpen());
    if (request.Refused()) {
        ShowMessage(QString::fromStdString(request.refusal), FrontEnd::MessageStyle::Error);
        return;
    }
    // The profile's lighting is shown again, and the view turned off, even
    // when the keyboard is on that profile already; a switch reads it once.
    const bool switching = session_.Context().currentProfile.load() != request.profile;
    lighting_->ShowProfile(request.profile, switching);
    if (!switching) return;
    switching_->Switch(request);
}

void MainWindow::ShowSwitchOutcome(const SwitchOutcome& outcome) {
    ShowResultMessages(outcome.messages);
    if (outcome.profile >= 0) HighlightProfile(outcome.profile);
    ShowPrompts();
    UpdateCommandStates();
    if (!outcome.switched)
        ShowMessage(QString::fromStdString(outcome.failure), FrontEnd::MessageStyle::Error);
    else if (ProfileManagerDialog* manager = mainCommands_->ProfileManager();
             manager && manager->IsOpen() && !manager->IsChanged())
        manager->MarkActiveRow(outcome.profile); // the profile manager marks its row
    emit profileSelected(outcome.switched);
}

void MainWindow::ShowMessage(const QString& text, FrontEnd::MessageStyle style) {
    prompts_.ShowMessage(text, style);
}

bool MainWindow::Ask(const QString& question) {
    return prompts_.Ask(question);
}

// ---------------------------------------------------------------- events

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        Help();
        return;
    }
    SkinnedDialog::keyPressEvent(event); // Enter and Escape do nothing there
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the window (Alt+F4, the window manager) only hides it (or
    // minimises it, with no tray to come back from); the program ends
    // through Exit.
    event->ignore();
    Withdraw();
}

void MainWindow::reject() {
    Withdraw();
}

void MainWindow::showEvent(QShowEvent* event) {
    SkinnedDialog::showEvent(event);
    if (lighting_) lighting_->UpdatePreviewTimer();
}

void MainWindow::hideEvent(QHideEvent* event) {
    SkinnedDialog::hideEvent(event);
    if (lighting_) lighting_->UpdatePreviewTimer();
}

} // namespace t740
