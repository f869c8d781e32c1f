/*
 * Builds the main window and wires its helpers together. The constructor makes the view, display,
 * help, firmware, command, switching, editor and apply helpers and connects the session's and the
 * commands' signals to handlers on this thread. SetUpControls lays out the skinned controls and
 * the lighting panel, then queues FinishStart so it runs once the event loop turns; FinishStart
 * marks the start done and hides the window. closedForExit_ and initDone_ gate the notice, the
 * command states and any later opening.
 */
#include "gui/main/MainWindow.h"

#include "core/text/Language.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/device/DeviceSession.h"
#include "gui/dialogs/UserPrompts.h"
#include "gui/lighting/LightingPanel.h"
#include "gui/main/ApplyCommands.h"
#include "gui/main/ApplyProgress.h"
#include "gui/main/CommandButtons.h"
#include "gui/main/EditorCommands.h"
#include "gui/main/FirmwareUpdates.h"
#include "gui/main/HelpAndLinks.h"
#include "gui/main/LightingView.h"
#include "gui/main/MainCommands.h"
#include "gui/main/ProfileDisplay.h"
#include "gui/main/ProfileSwitching.h"
#include "gui/skin/ImageButton.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>

namespace t740 {

// The order of construction matters: view_ comes before display_ and editorCommands_, which take
// it, and mainCommands_ comes before switching_.
MainWindow::MainWindow(const ProgramPaths& paths, DeviceSession& session,
                       const UserPrompts& prompts, const QIcon& appIcon)
    : SkinnedDialog(nullptr, paths.mainSkin, paths.skinFolder), paths_(paths), session_(session),
      prompts_(prompts), profilesSettings_(SettingsKey::AppSection("PROFILES")), appIcon_(appIcon),
      opener_(*this), tray_(*this) {
    view_ = new KeyboardView(*this, profilesSettings_);
    display_ = std::make_unique<ProfileDisplay>(session_, *view_);
    help_ = new HelpAndLinks(paths_.helpFolder, prompts_, appIcon_, this);
    firmware_ = new FirmwareUpdates(paths_, session_, *this);
    // The firmware helper's help request goes straight to help_, not through this window.
    connect(firmware_, &FirmwareUpdates::helpRequested, help_, &HelpAndLinks::Help);

    mainCommands_ = new MainCommands(*this, session_, paths_);
    switching_ = new ProfileSwitching(session_, *mainCommands_, prompts_, this);
    editorCommands_ = new EditorCommands(*this, session_.Context(), paths_, *view_);
    view_->SetEditor([this](const KeyboardView::EditorRequest& r) { editorCommands_->Open(r); });
    // The lambda reads the language at each call, so ApplyCommands follows later language changes.
    changes_ = new ApplyCommands(
        session_, prompts_, [this](std::string_view key) { return Text(key); }, this);
    // Button states are brought up to date before applied is emitted, so listeners see the new
    // states.
    connect(changes_, &ApplyCommands::applied, this, [this](bool ok) {
        UpdateCommandStates();
        emit applied(ok);
    });
    // Both wirings run last: their handlers use display_, editorCommands_ and the other helpers
    // made above.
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
    connect(c, &MainCommands::profileStateChanged, this, [this] { display_->Refresh(); });
    // A chosen profile takes the same path as the profile buttons' clicks.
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
    // The answer is the user's pick between writing the changes and showing the keyboard's own.
    session_.SetWriteChangesSink([this](const QString& q) {
        return prompts_.AskChoice(q, Text(TextKey("MAIN_CHANGES_WRITE")),
                                  Text(TextKey("MAIN_CHANGES_SHOW_KEYBOARD")));
    });

    DeviceSession* s = &session_;
    connect(s, &DeviceSession::keyButtonsChanged, this, [this] { display_->ShowPrompts(); });
    connect(s, &DeviceSession::layerChanged, this, [this](int layer) { display_->OnLayer(layer); });
    // Before the lighting's own: the profile shows first.
    connect(s, &DeviceSession::profileReloaded, this, [this](int profile, const LightingState&) {
        display_->HighlightProfile(profile);
        UpdateNotice();
    });
    connect(s, &DeviceSession::detached, this, &MainWindow::OnDetached);
    connect(s, &DeviceSession::openRequested, this, &MainWindow::OpenAndCheckVersion);
    connect(s, &DeviceSession::settingsModifiedChanged, this, &MainWindow::UpdateCommandStates);
    // Once settled, the shield is lifted first, so OnBusy's progress state reflects the worker
    // alone.
    connect(s, &DeviceSession::settled, this, [this] {
        opener_.LiftShield();
        OnBusy(session_.Worker().Busy());
        UpdateNotice();
    });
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
    // Brace initialisation is positional: the entries must stay in the order of the Sheets members
    // that LayoutCommandButtons reads by name.
    sheets_ = {ShownSheet(skin::kMainSheets[0], Need::FirstPaint),
               ShownSheet(skin::kMainSheets[1], Need::Pointer),
               ShownSheet(skin::kMainSheets[2], Need::Pointer),
               ShownSheet(skin::kMainSheets[3], Need::FirstPaint),
               ShownSheet(skin::kMainSheets[4], Need::Drawn)};
    help_->ReadLink(Skin());
    mainCommands_->LayoutWebButtons(Skin());
    view_->LayoutKeyButtons(Skin(), sheets_);
    // Must come before MakeLightingPanel, which reads buttons_->reportRates; both must exist
    // before the tab order is set from the buttons, the view and the panel.
    LayoutCommandButtons();
    view_->ApplyFlip();
    MakeLightingPanel();
    tabOrder_.Set(*buttons_, view_->TabOrder(), panel_->TabOrder());
    buttons_->link->setAccessibleDescription(help_->LinkText());

    opener_.SetToolWindow(true);
    // The rest once the event loop runs, so that the window is laid out first.
    QMetaObject::invokeMethod(this, &MainWindow::FinishStart, Qt::QueuedConnection);
    // Runs after buttons_ and panel_ exist, so both are translated; OnLanguage skips either while
    // it is null.
    OnLanguage(CurrentLanguageIndex());
    lighting_->UpdatePreviewTimer();
}

void MainWindow::LayoutCommandButtons() {
    buttons_ = new CommandButtons(
        *this, Skin(), {sheets_.normal, sheets_.hover, sheets_.pressed, sheets_.highlighted});
    display_->SetButtons(buttons_);
    const CommandButtons& b = *buttons_;
    const auto on = [this](ImageButton* button, auto slot) {
        connect(button, &QAbstractButton::clicked, this, slot);
    };
    // n is captured by value, so the three buttons select profiles 0, 1 and 2.
    for (int n = 0; n < 3; ++n) on(b.profiles[size_t(n)], [this, n] { SelectProfile(n); });
    on(b.defaults, &MainWindow::RestoreDefaults);
    on(b.apply, &MainWindow::Apply);
    on(b.menu, &MainWindow::ShowButtonMenu);
    on(b.macro, [this] { editorCommands_->OpenMacroEditor(); });
    on(b.profileManager, &MainWindow::OpenProfileManager);
    on(b.link, &MainWindow::OpenLink);
    on(b.ok, &MainWindow::ApplyAndHide);
    // Cancel withdraws the window to the tray without applying anything.
    on(b.cancel, [this] { tray_.Withdraw(); });
    on(b.help, &MainWindow::Help);
    on(b.minimize, &QWidget::showMinimized);
    on(b.close, &MainWindow::ExitAsked);

    auto* picture = new QLabel(this);
    // MoveControl places the picture by the same name in the skin's button section.
    picture->setObjectName(QStringLiteral("CONTROL_JDTStatic"));
    progress_ = new ApplyProgress(*picture, SkinFolder(), this);
    MoveControl(*picture, Skin(), skin::kButtonSection, "CONTROL_JDTStatic");
    UpdateCommandStates();
}

bool MainWindow::focusNextPrevChild(bool next) {
    // Tab goes round in the order set up, else as Qt goes.
    return tabOrder_.Move(focusWidget(), next) || SkinnedDialog::focusNextPrevChild(next);
}

void MainWindow::MakeLightingPanel() {
    // Needs buttons_, for its report-rate control, and view_, so both are made first.
    lighting_ =
        new LightingView(session_, {this, &Skin(), SkinFolder(), view_, buttons_->reportRates});
    panel_ = &lighting_->Panel();
    // The panel asks the profile switching whether the current profile may be written, and is
    // answered through done.
    panel_->SetProfileCheck(
        [this](std::function<void(bool)> done) { switching_->CheckCurrent(std::move(done)); });
    connect(lighting_, &LightingView::refreshed, this, &MainWindow::lightingRefreshed);
    // The window's tick drives the panel, whoever emits it.
    connect(lighting_, &LightingView::previewTick, this, &MainWindow::previewTick);
    connect(this, &MainWindow::previewTick, panel_, &LightingPanel::OnPreviewTick);
    // Turning the view off puts the key prompts and the flip indicator back in place of the
    // lighting picture.
    connect(panel_, &LightingPanel::viewChanged, this, [this](bool on) {
        SetLightingView(on);
        if (on) return;
        display_->ShowPrompts();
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
    return switching_->ManagerOpen();
}

bool MainWindow::ProfileManagerChanged() const {
    return switching_->ManagerChanged();
}

QString MainWindow::Text(std::string_view key) const {
    return QString::fromStdString(LookupText(key, languageIndex_));
}

// ---------------------------------------------------------------- what the session reports

void MainWindow::FinishStart() {
    // Without a bound session it returns with initDone_ still false, so a later call can still
    // finish; once done, repeats do nothing.
    if (!session_.Bound() || initDone_) return;
    initDone_ = true;
    emit initialised();
    // A right click on the profile manager button shows the profile menu.
    buttons_->profileManager->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(buttons_->profileManager, &QWidget::customContextMenuRequested, this,
            &MainWindow::ShowProfileMenu);
    display_->Refresh();
    session_.SetInitialised();
    // The start ends with the window hidden; an opening shows it later.
    hide();
}

void MainWindow::OnLanguage(int index) {
    // Stored first: Text, used below and by the helpers, reads this index.
    languageIndex_ = index;
    display_->SetLanguage(index);
    help_->OnLanguage(index);
    if (buttons_) buttons_->Retranslate(index);
    view_->OnLanguage(index);
    setWindowTitle(Text(TextKey("MAIN_CAPTION")));
    if (panel_) panel_->OnLanguage(index);
    tray_.SetNoticeText(Text(TextKey("MAIN_NO_KEYBOARD_NOTICE")));
    // Key names, the prompt texts and the profile manager's button are in
    // the language too.
    display_->Refresh();
    // Emitted last, so listeners find the window's own texts already changed.
    emit languageChanged(index);
}

void MainWindow::OnDetached() {
    help_->CloseAbout();
    // The About box is closed above and the firmware dialog is skipped; every other visible direct
    // child dialog is rejected.
    editorCommands_->CancelIfOpen();
    // Editors open on the keyboard's data close as if cancelled.
    for (QDialog* d : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (d->isVisible() && d != help_->AboutBox() && d != firmware_->Dialog()) d->reject();
    // Without a tray the window stays, and says that the keyboard went.
    if (tray_.Available()) hide();
    UpdateNotice();
}

void MainWindow::OnBusy(bool busy) {
    // The progress picture keeps running while the opener's shield is up, even with the worker
    // idle.
    progress_->SetRunning(busy || opener_.Shielded());
    UpdateCommandStates();
}

void MainWindow::UpdateCommandStates() {
    // The buttons work only when the worker is idle and the keyboard connected; pending settings
    // count as modified only while not closing for exit.
    if (buttons_)
        buttons_->ShowStates(!session_.Worker().Busy() && session_.Connected(),
                             session_.Context().SettingsModified() && !closedForExit_);
}

void MainWindow::SetLightingView(bool on) {
    if (lighting_) lighting_->SetView(on);
}

void MainWindow::OpenAndCheckVersion() {
    if (closedForExit_) return; // an exit came while the request waited
    // With no tray, the window opens even with no keyboard and shows the notice on itself.
    if (!session_.Present() && tray_.Available()) {
        // Another start waits for the answer: the message comes after it.
        QMetaObject::invokeMethod(this, &MainWindow::Open, Qt::QueuedConnection);
        return;
    }
    Open();
    // The firmware check runs only on this direct path and only with a keyboard present.
    if (session_.Present()) session_.CheckFirmware();
}

void MainWindow::Open() {
    // With a tray and no keyboard, the window stays hidden and only the error message shows.
    if (!session_.Present() && tray_.Available()) {
        ShowMessage(Text(TextKey("MAIN_NO_DEVICE_PROMPT")), FrontEnd::MessageStyle::Error);
        return;
    }
    ShowWindowed(false);
}

void MainWindow::OpenMinimised() {
    ShowWindowed(true);
}

void MainWindow::SetTrayAvailable(bool available) {
    tray_.SetAvailable(available);
    UpdateNotice();
}

void MainWindow::UpdateNotice() {
    // The notice shows only after the start finished, while not exiting and with no keyboard
    // present.
    tray_.ShowNotice(!session_.Present() && !closedForExit_ && initDone_,
                     Text(TextKey("MAIN_NO_KEYBOARD_NOTICE")));
}

void MainWindow::ShowWindowed(bool minimised) {
    // Shielded when a keyboard is present but not yet connected; when the opener reports that it
    // raised the shield, the progress runs as if busy.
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
    // exitRequested is emitted only when the pending-changes question allows leaving.
    if (changes_->AnswerBeforeExit()) emit exitRequested();
}

bool MainWindow::RunTransfer(std::function<void()> job, std::function<void()> done) {
    // False means nothing was posted: the worker is busy or the session unbound, and done is never
    // called.
    if (session_.Worker().Busy() || !session_.Bound()) return false;
    session_.Worker().Post(
        DeviceWorker::Kind::Whole, this,
        [this, job = std::move(job)] {
            // The job runs inside ChangingStore; the 0 it returns is ignored by the completion,
            // which skips a null done.
            session_.ChangingStore(job);
            return 0;
        },
        [done = std::move(done)](int) {
            if (done) done();
        });
    return true;
}

void MainWindow::CloseForExit() {
    // Set first, so UpdateCommandStates and UpdateNotice, and any later OpenAndCheckVersion, see
    // the exit.
    closedForExit_ = true;
    firmware_->CloseForExit();
    hide();
    help_->DeleteAbout();
    editorCommands_->CancelIfOpen();
    // Unlike OnDetached, every visible direct child dialog is rejected, with none left open.
    for (QDialog* d : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (d->isVisible()) d->reject();
    UpdateCommandStates();
    // The skin's pictures are released last, after the window and its dialogs are hidden.
    ReleaseSkin();
}

void MainWindow::Apply() {
    changes_->Apply();
}

void MainWindow::ApplyAndHide() {
    changes_->ApplyAndThen([this] { tray_.Withdraw(); });
}

void MainWindow::RestoreDefaults() {
    // The lighting panel is passed in, so its settings go back to defaults with the rest.
    changes_->RestoreDefaults(*panel_);
}

void MainWindow::SelectProfile(int profile) {
    // The switching is told whether an editor is open.
    switching_->Select(profile, editorCommands_->IsOpen(), *lighting_);
}

void MainWindow::ShowSwitchOutcome(const SwitchOutcome& outcome) {
    changes_->ShowResultMessages(outcome.messages);
    // A negative profile leaves the highlight as it is; the prompts and states are refreshed
    // either way.
    if (outcome.profile >= 0) display_->HighlightProfile(outcome.profile);
    display_->ShowPrompts();
    UpdateCommandStates();
    // Concluded only after the display shows the outcome, before profileSelected goes out.
    switching_->Conclude(outcome);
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
    // F1 opens the help and is not passed on.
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
    tray_.Withdraw();
}

void MainWindow::reject() {
    // reject, which QDialog uses to dismiss itself, withdraws the window as Cancel does instead of
    // closing it.
    tray_.Withdraw();
}

void MainWindow::showEvent(QShowEvent* event) {
    SkinnedDialog::showEvent(event);
    // The preview timer is re-checked on show, hide and window-state changes, since it runs only
    // while the view is on and the window shows.
    if (lighting_) lighting_->UpdatePreviewTimer();
}

void MainWindow::hideEvent(QHideEvent* event) {
    SkinnedDialog::hideEvent(event);
    if (lighting_) lighting_->UpdatePreviewTimer();
}

void MainWindow::changeEvent(QEvent* event) {
    SkinnedDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && lighting_) lighting_->UpdatePreviewTimer();
}

} // namespace t740
