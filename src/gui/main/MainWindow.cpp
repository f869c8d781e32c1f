#include "gui/main/MainWindow.h"

#include "core/model/ImageModel.h"
#include "core/text/FormatText.h"
#include "core/text/Language.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/device/DeviceJobs.h"
#include "gui/device/DeviceSession.h"
#include "gui/dialogs/AboutDialog.h"
#include "gui/dialogs/FirmwareUpdateDialog.h"
#include "gui/dialogs/ProfileManagerDialog.h"
#include "gui/lighting/LightingPanel.h"
#include "gui/main/ApplyProgress.h"
#include "gui/main/EditorCommands.h"
#include "gui/main/MainCommands.h"
#include "gui/skin/ImageButton.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <cstdio>

namespace t740 {

namespace {

constexpr int kPreviewFirstMs = 100;
constexpr int kPreviewMs = 50;

// The caption style of the buttons that carry a text of the language file.
constexpr Color kCaptionColors[5] = {0xFFFFFF, 0x0082FF, 0x049BFF, 0x7F7F7F, 0xFF6400};
constexpr int kCaptionSize = 10;

} // namespace

MainWindow::MainWindow(const ProgramPaths& paths, DeviceSession& session, const QIcon& appIcon)
    : SkinnedDialog(nullptr, paths.mainSkin, paths.skinFolder), paths_(paths), session_(session),
      profilesSettings_(SettingsKey::AppSection("PROFILES")), appIcon_(appIcon),
      firmwarePrompt_(paths.helpFolder) {
    view_ = new KeyboardView(*this, profilesSettings_);
    previewTimer_.setParent(this);
    previewTimer_.setObjectName(QStringLiteral("previewTimer"));

    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(0);
    connect(&refreshTimer_, &QTimer::timeout, this, &MainWindow::OnRefreshTimer);
    connect(&previewTimer_, &QTimer::timeout, this, &MainWindow::OnPreviewTimer);

    messageSink_ = [this](const QString& text, FrontEnd::MessageStyle style) {
        QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
        box.setWindowIcon(appIcon_);
        if (style == FrontEnd::MessageStyle::TopMost)
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        box.exec();
    };
    questionSink_ = [this](const QString& question) {
        QMessageBox box(QMessageBox::Question, QString(), question,
                        QMessageBox::Yes | QMessageBox::No);
        box.setWindowIcon(appIcon_);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    urlOpener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    exitQuestion_ = [this] {
        QMessageBox box(QMessageBox::Question, QString(), Text(TextKey("MAIN_EXIT_PROMPT")),
                        QMessageBox::NoButton);
        box.setWindowIcon(appIcon_);
        QPushButton* apply =
            box.addButton(Text(TextKey("MAIN_EXIT_APPLY")), QMessageBox::AcceptRole);
        QPushButton* discard =
            box.addButton(Text(TextKey("MAIN_EXIT_DISCARD")), QMessageBox::DestructiveRole);
        QPushButton* stay = box.addButton(Text(TextKey("MAIN_EXIT_STAY")), QMessageBox::RejectRole);
        box.setDefaultButton(stay);
        box.setEscapeButton(stay);
        box.exec();
        return box.clickedButton() == apply ? 0 : box.clickedButton() == discard ? 1 : 2;
    };
    mainCommands_ = new MainCommands(*this, session_, paths_);
    editorCommands_ = new EditorCommands(*this, session_.Context(), paths_, *view_);
    view_->SetEditor([this](const KeyboardView::EditorRequest& r) { editorCommands_->Open(r); });
    ConnectSession();
    ConnectCommands();
}

MainWindow::~MainWindow() {
    // The about box is a window of its own.
    delete about_.data();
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
    connect(this, &MainWindow::languageChanged, c, &MainCommands::OnLanguage);
    connect(this, &MainWindow::languageChanged, editorCommands_, &EditorCommands::OnLanguage);
}

void MainWindow::ConnectSession() {
    // What the core asks from its threads is answered here, on this thread.
    session_.SetMessageSink(
        [this](const QString& t, FrontEnd::MessageStyle s) { ShowMessage(t, s); });
    session_.SetQuestionSink([this](const QString& q) { return Ask(q); });

    DeviceSession* s = &session_;
    connect(s, &DeviceSession::keyButtonsChanged, this, &MainWindow::ShowPrompts);
    connect(s, &DeviceSession::layerChanged, this, &MainWindow::OnLayer);
    connect(s, &DeviceSession::profileReloaded, this, [this](int profile, const LightingState& l) {
        HighlightProfile(profile);
        lighting_ = l;
        if (panel_) panel_->OnProfileReload(l);
        emit lightingRefreshed();
    });
    connect(s, &DeviceSession::detached, this, &MainWindow::OnDetached);
    connect(s, &DeviceSession::openRequested, this, &MainWindow::OpenAndCheckVersion);
    connect(s, &DeviceSession::settingsModifiedChanged, this, &MainWindow::UpdateCommandStates);
    connect(s, &DeviceSession::storeChanged, this, [this] {
        // The colour sets may be new, and the keyboard's lighting with them.
        if (!panel_) return;
        panel_->OnProfileReload(panel_->State());
        panel_->Reread();
    });
    connect(s, &DeviceSession::settled, this, [this] {
        delete shield_;
        shield_ = nullptr;
        OnBusy(session_.Worker().Busy());
    });
    connect(s, &DeviceSession::lightingChangedOnKeyboard, this, [this] { refreshTimer_.start(); });
    connect(s, &DeviceSession::applied, this, &MainWindow::OnApplied);
    connect(s, &DeviceSession::profileSwitched, this, &MainWindow::OnProfileSwitched);
    connect(s, &DeviceSession::lightingChanged, this, [this](const LightingState& l) {
        lighting_ = l;
        if (panel_) panel_->SetState(l);
        emit lightingRefreshed();
    });
    connect(s, &DeviceSession::firmwareChecked, this, [this](const FirmwareCheck& check) {
        if (check.tooLow && !closedForExit_) firmwarePrompt_.Offer();
    });
    connect(s, &DeviceSession::bootSent, this, [this](int result) {
        if (updateDialog_) updateDialog_->OnBootSent(result);
    });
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
    // The program has no web site of its own: without an address in the skin
    // the link leads to the help page that ships with it.
    const std::optional<std::string> link = ReadScreenValue(Skin(), skin::kScreenLink);
    linkText_ = link ? QString::fromStdString(*link) : HelpPage().toString();
    mainCommands_->LayoutWebButtons(Skin());
    view_->LayoutKeyButtons(Skin(), sheets_);
    LayoutCommandButtons();
    view_->ApplyFlip();
    MakeLightingPanel();

    SetToolWindow(true);
    QMetaObject::invokeMethod(this, &MainWindow::OnInit, Qt::QueuedConnection); // UM_INIT
    OnLanguage(CurrentLanguageIndex());                                         // UM_LANG
    UpdatePreviewTimer();
}

ImageButton* MainWindow::PlaceButton(std::string_view key, const SheetSet& sheets) {
    auto* b = new ImageButton(this);
    b->setObjectName(SkinKeyName(key));
    b->setFocusPolicy(Qt::NoFocus);
    PlaceImageButton(*b, Skin(), skin::kButtonSection, key, sheets);
    return b;
}

void MainWindow::LayoutCommandButtons() {
    const SheetRef &normal = sheets_.normal, &hover = sheets_.hover, &pressed = sheets_.pressed,
                   &highlighted = sheets_.highlighted;
    const SheetSet chooser{normal, hover, pressed, normal, highlighted};
    const SheetSet plain{normal, hover, pressed, normal, normal};
    const auto on = [this](ImageButton* b, auto slot) {
        connect(b, &QAbstractButton::clicked, this, slot);
        return b;
    };
    Buttons& b = buttons_;
    for (int n = 0; n < 3; ++n)
        b.profiles[size_t(n)] = on(PlaceButton("FUNC_PROFILE" + std::to_string(n + 1), chooser),
                                   [this, n] { SelectProfile(n); });
    for (int i = 0; i < 4; ++i)
        b.reportRates[size_t(i)] = PlaceButton("FUNC_REPORT" + std::to_string(i + 1), chooser);
    b.defaults = on(PlaceButton("FUNC_DEFAULT", chooser), &MainWindow::RestoreDefaults);
    b.apply = on(PlaceButton("CONTROL2_APPLY", {normal, hover, pressed, highlighted, normal}),
                 &MainWindow::Apply);
    b.menu = on(PlaceButton("CONTROL_MENU", plain), &MainWindow::ShowButtonMenu);
    b.macro = on(PlaceButton("FUNC_MACRO", plain), [this] { editorCommands_->OpenMacroEditor(); });
    b.profileManager = on(PlaceButton("FUNC_PROFILES", plain), &MainWindow::OpenProfileManager);
    b.link = on(PlaceButton("SOLVEN_LINK", {normal, hover, highlighted, normal, normal}),
                &MainWindow::OpenLink);
    b.version = PlaceButton("SOLVEN_VER", {normal, normal, normal, normal, normal});
    b.version->setEnabled(false);
    b.ok = on(PlaceButton("CONTROL_OK", plain), &MainWindow::ApplyAndHide);
    b.cancel = on(PlaceButton("CONTROL_CANCEL", plain), &QWidget::hide);
    b.help = on(PlaceButton("CONTROL_HELP", plain), &MainWindow::Help);
    b.minimize = on(PlaceButton("CONTROL_MINIMIZE", plain), &QWidget::showMinimized);
    b.close = on(PlaceButton("CONTROL_CLOSE", plain), &MainWindow::ExitAsked);
    b.lightingSwitch = PlaceButton("FUNC_SWITCH", chooser);
    b.lightingSwitch->hide();

    reportLabel_ = new QLabel(this);
    reportLabel_->setObjectName(QStringLiteral("CONTROL_UsbStatic"));
    reportLabel_->setStyleSheet("color: #e4e4e4; background: transparent; font-size: 8pt;");
    reportLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PlaceControl(*reportLabel_, Skin(), skin::kButtonSection, "CONTROL_UsbStatic");

    progressPicture_ = new QLabel(this);
    progressPicture_->setObjectName(QStringLiteral("CONTROL_JDTStatic"));
    progress_ = new ApplyProgress(*progressPicture_, SkinFolder(), this);
    MoveControl(*progressPicture_, Skin(), skin::kButtonSection, "CONTROL_JDTStatic");
    UpdateCommandStates();
}

void MainWindow::MakeLightingPanel() {
    jobs_ = std::make_unique<WorkerJobs>(session_.Worker(), *session_.Context().link, *this);
    LightingPanel::Setup setup;
    setup.window = this;
    setup.skin = &Skin();
    setup.skinFolder = SkinFolder();
    setup.storeFolder = session_.Context().storeFolder;
    setup.view = view_;
    setup.jobs = jobs_.get();
    setup.reportRates = buttons_.reportRates;
    panel_ = new LightingPanel(std::move(setup));
    panel_->SetProfileCheck(
        [this](std::function<void(bool)> done) { CheckProfile(std::move(done)); });
    view_->SetPainter([this](int id) { panel_->PaintKey(id); });
    connect(this, &MainWindow::previewTick, panel_, &LightingPanel::OnPreviewTick);
    connect(panel_, &LightingPanel::viewChanged, this, [this](bool on) {
        SetLightingView(on);
        if (on) return;
        ShowPrompts();
        view_->ApplyFlip();
    });
    connect(panel_, &LightingPanel::colorSetsWritten, &session_, &DeviceSession::RememberStore);
    connect(panel_, &LightingPanel::writeFailed, this, [this] {
        ShowMessage(Text(TextKey("MAIN_LIGHTING_FAILED")), FrontEnd::MessageStyle::Error);
    });
}

void MainWindow::CheckProfile(std::function<void(bool)> done) {
    // The view turns on only over a profile the keyboard holds, with the
    // window's pending changes applied or dropped as the user says.
    if (session_.Worker().Busy() || !session_.Connected()) return done(false);
    const int profile = session_.Context().currentProfile.load();
    if (profile < 0) return done(false);
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(&session_, &DeviceSession::profileSwitched, this,
                    [once, done = std::move(done)](bool switched, int, const ApplyResult&) {
                        QObject::disconnect(*once);
                        done(switched);
                    });
    session_.SwitchProfile(profile, PendingChangesAnswer());
}

PendingChanges MainWindow::PendingChangesAnswer() {
    const ProfileManagerDialog* manager = mainCommands_->ProfileManager();
    const bool managerChanged = manager && manager->IsOpen() && manager->IsChanged();
    if (!session_.Context().SettingsModified() && !managerChanged) return PendingChanges::None;
    return Ask(Text(TextKey("PROFILE_SELECT_PROMPT"))) ? PendingChanges::Apply
                                                       : PendingChanges::Discard;
}

void MainWindow::SetToolWindow(bool tool) {
    // A tool window has no taskbar entry; Open makes it an application window.
    Qt::WindowFlags flags = windowFlags() & ~Qt::WindowType_Mask;
    flags |= tool ? Qt::Tool : Qt::Window;
    if (flags == windowFlags()) return;
    const bool shown = isVisible();
    setWindowFlags(flags);
    if (shown) show();
}

QString MainWindow::Text(std::string_view key) const {
    return QString::fromStdString(LookupText(key, languageIndex_));
}

// ---------------------------------------------------------------- what the session reports

void MainWindow::OnInit() {
    if (!session_.Bound() || initDone_) return;
    initDone_ = true;
    emit initialised();
    // A right click on the profile manager button shows the profile menu.
    buttons_.profileManager->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(buttons_.profileManager, &QWidget::customContextMenuRequested, this,
            &MainWindow::ShowProfileMenu);
    RefreshProfileState();
    session_.SetInitialised();
    hide();
}

void MainWindow::OnLanguage(int index) {
    languageIndex_ = index;
    if (about_) about_->OnLanguage(index);
    const Buttons& b = buttons_;
    const std::pair<ImageButton*, std::string_view> tooltips[] = {
        {b.minimize, TextKey("MAIN_MINIMIZE_PROMPT")},
        {b.menu, TextKey("MAIN_MENU_PROMPT")},
        {b.close, TextKey("MAIN_CLOSE_PROMPT")}};
    for (const auto& [button, key] : tooltips)
        if (button) button->SetTooltip(Text(key), true);
    if (reportLabel_)
        reportLabel_->setText(QString::fromStdString(LookupLightText(LightKey("Usb"), index)));
    const std::pair<ImageButton*, std::string_view> captions[] = {
        {b.profiles[0], TextKey("PROFILE_1")},    {b.profiles[1], TextKey("PROFILE_2")},
        {b.profiles[2], TextKey("PROFILE_3")},    {b.macro, TextKey("PROFILE_MACRO")},
        {b.defaults, TextKey("PROFILE_DEFAULT")}, {b.ok, TextKey("PROFILE_OK")},
        {b.cancel, TextKey("PROFILE_CANCLE")},    {b.apply, TextKey("PROFILE_APPLY")}};
    for (const auto& [button, key] : captions) {
        if (!button) continue;
        button->setText(Text(key));
        button->SetCaptionStyle(true, kCaptionSize, QStringLiteral("Arial Unicode MS"),
                                kCaptionColors[0], kCaptionColors[1], kCaptionColors[2],
                                kCaptionColors[3], kCaptionColors[4],
                                ImageButton::kDefaultCaptionFlags);
    }
    setWindowTitle(Text(TextKey("MAIN_CAPTION")));
    if (panel_) panel_->OnLanguage(index);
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
    for (int n = 0; n < 3; ++n)
        if (ImageButton* b = buttons_.profiles[size_t(n)]) b->SetHighlighted(n == profile);
    view_->ApplyFlip();
    const ProfileMenuContent menu = ProfileMenu(session_.Context());
    if (ImageButton* b = buttons_.profileManager) {
        // The button shows its picture only; the caption is kept as its text.
        b->setText(QString::fromStdString(menu.buttonCaption));
        b->SetTooltip(QString::fromStdString(menu.buttonTooltip), true);
    }
}

void MainWindow::RefreshProfileState() {
    HighlightProfile(session_.Context().currentProfile.load());
    ShowPrompts();
}

void MainWindow::OnDetached() {
    if (about_) about_->close();
    editorCommands_->CancelIfOpen();
    // Editors open on the keyboard's data close as if cancelled.
    for (QDialog* d : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (d->isVisible() && d != about_ && d != updateDialog_) d->reject();
    hide();
}

void MainWindow::OnBusy(bool busy) {
    busy = busy || shield_;
    if (busy != progressShown_) {
        progressShown_ = busy;
        if (busy)
            progress_->Begin();
        else
            progress_->End();
    }
    UpdateCommandStates();
}

void MainWindow::UpdateCommandStates() {
    // While a job that changes the whole keyboard runs, nothing starts another.
    const bool idle = !session_.Worker().Busy() && session_.Connected();
    const Buttons& b = buttons_;
    if (b.apply)
        b.apply->setEnabled(idle && session_.Context().SettingsModified() && !closedForExit_);
    for (ImageButton* button :
         {b.profiles[0], b.profiles[1], b.profiles[2], b.defaults, b.ok, b.menu})
        if (button) button->setEnabled(idle);
}

void MainWindow::OnRefreshTimer() {
    // One read at a time: codes that arrive meanwhile are answered by it.
    if (!session_.Connected() || lightingReadPending_) return;
    lightingReadPending_ = true;
    panel_->Reread([this] {
        lightingReadPending_ = false;
        lighting_ = panel_->State();
        emit lightingRefreshed();
    });
}

void MainWindow::SetLightingView(bool on) {
    view_->SetLightingView(on);
    UpdatePreviewTimer();
}

void MainWindow::UpdatePreviewTimer() {
    // Hidden in the tray the program sets no timer at all.
    const bool wanted = isVisible() && view_->LightingView();
    if (!wanted) {
        previewTimer_.stop();
    } else if (!previewTimer_.isActive()) {
        previewTimer_.start(kPreviewFirstMs);
    }
}

void MainWindow::OnPreviewTimer() {
    previewTimer_.setInterval(kPreviewMs);
    if (view_->LightingView()) emit previewTick();
}

// ---------------------------------------------------------------- commands

void MainWindow::OpenAndCheckVersion() {
    if (closedForExit_) return; // an exit came while the request waited
    Open();
    if (session_.Present()) session_.CheckFirmware();
}

void MainWindow::Open() {
    if (!session_.Present()) {
        ShowMessage(Text(TextKey("MAIN_NO_DEVICE_PROMPT")), FrontEnd::MessageStyle::Error);
        return;
    }
    SetToolWindow(false);
    if (openCount_ == 0 && screen()) {
        // The skin places nothing: the first opening takes the middle of the screen.
        QRect r(QPoint(0, 0), size());
        r.moveCenter(screen()->availableGeometry().center());
        move(r.topLeft());
    }
    showNormal();
    raise();
    activateWindow();
    ++openCount_;
    if (!session_.Connected() && !shield_) {
        // The keyboard's first reads still run: the window shows at once but
        // takes no input until they have filled it in.
        shield_ = new QWidget(this);
        shield_->setGeometry(rect());
        shield_->setFocusPolicy(Qt::StrongFocus);
        shield_->show();
        shield_->raise();
        shield_->setFocus();
        OnBusy(true);
    }
    emit opened();
}

void MainWindow::RunUpdateDialog() {
    if (closedForExit_) return;
    if (!updateDialog_) {
        updateDialog_ = new FirmwareUpdateDialog(paths_, this);
        connect(updateDialog_, &FirmwareUpdateDialog::helpRequested, this, &MainWindow::Help);
        // The boot packet is written without a reply, on the device worker.
        connect(updateDialog_, &FirmwareUpdateDialog::bootRequested, &session_,
                &DeviceSession::SendBoot);
    }
    if (updateDialog_->isVisible()) {
        updateDialog_->raise();
        updateDialog_->activateWindow();
        return;
    }
    updateDialog_->open();
}

void MainWindow::About() {
    if (about_) {
        about_->raise();
        return;
    }
    about_ = new AboutDialog(linkText_, appIcon_);
    connect(about_, &AboutDialog::helpRequested, this, &MainWindow::Help);
    about_->OnLanguage(languageIndex_);
    about_->show();
}

QUrl MainWindow::HelpPage() const {
    return QUrl::fromLocalFile(QString::fromStdString((paths_.helpFolder / "index.html").string()));
}

void MainWindow::Help() {
    OpenUrl(HelpPage());
}

void MainWindow::OpenLink() {
    OpenUrl(QUrl(linkText_));
}

void MainWindow::OpenUrl(const QUrl& url) {
    if (urlOpener_(url)) return;
    // No browser or file viewer: say so rather than nothing at all.
    const std::string where =
        url.isLocalFile() ? url.toLocalFile().toStdString() : url.toString().toStdString();
    std::fprintf(stderr, "t740lmx: nothing could open %s\n", where.c_str());
    ShowMessage(QString::fromStdString(
                    FormatText(LookupText(TextKey("MAIN_NO_OPENER"), languageIndex_), where)),
                FrontEnd::MessageStyle::Error);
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
        switch (exitQuestion_ ? exitQuestion_() : 1) {
        case 0:
            Apply();
            break; // Exit waits for it
        case 1:
            session_.Context().SetSettingsModified(false);
            break;
        default:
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
    hide();
    if (about_) delete about_.data();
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
    if (!session_.Worker().Busy()) return hide();
    afterApply_ = [this] { hide(); };
}

void MainWindow::ShowResultMessages(const std::vector<std::string>& messages) {
    for (const std::string& message : messages)
        ShowMessage(QString::fromStdString(message), FrontEnd::MessageStyle::TopMost);
}

void MainWindow::OnApplied(const ApplyResult& result) {
    ShowResultMessages(result.messages);
    if (!result.Ok())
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
    if (editorCommands_->IsOpen()) {
        // The editor holds a record of the profile shown.
        ShowMessage(Text(TextKey("PROFILE_SEELCT_PROMPT2")), FrontEnd::MessageStyle::Error);
        return;
    }
    // The profile's lighting is read first, and the view turned off, even
    // when the keyboard is on that profile already; then the worker switches.
    panel_->ReadProfileLighting(profile, nullptr);
    if (session_.Context().currentProfile.load() == profile) return;
    const PendingChanges changes = PendingChangesAnswer();
    session_.SwitchProfile(profile, changes);
}

void MainWindow::OnProfileSwitched(bool switched, int profile, const ApplyResult& apply) {
    ShowResultMessages(apply.messages);
    if (apply.needed && !apply.Ok())
        ShowMessage(Text(TextKey("MAIN_APPLY_FAILED")), FrontEnd::MessageStyle::TopMost);
    // What the keyboard holds: the new profile, or the one read back after
    // a switch it did not take.
    if (profile >= 0) HighlightProfile(profile);
    ShowPrompts();
    UpdateCommandStates();
    if (!switched)
        ShowMessage(Text(TextKey("PROFILE_SWITCH_FAILED")), FrontEnd::MessageStyle::Error);
    else if (ProfileManagerDialog* manager = mainCommands_->ProfileManager();
             manager && manager->IsOpen() && !manager->IsChanged())
        manager->MarkActiveRow(profile); // the profile manager marks its row
    emit profileSelected(switched);
}

void MainWindow::ShowMessage(const QString& text, FrontEnd::MessageStyle style) {
    if (messageSink_) messageSink_(text, style);
}

bool MainWindow::Ask(const QString& question) {
    return questionSink_ && questionSink_(question);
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
    // Closing the window (Alt+F4, the window manager) only hides it; the
    // program ends through Exit.
    event->ignore();
    hide();
}

void MainWindow::reject() {
    hide();
}

void MainWindow::showEvent(QShowEvent* event) {
    SkinnedDialog::showEvent(event);
    UpdatePreviewTimer();
}

void MainWindow::hideEvent(QHideEvent* event) {
    SkinnedDialog::hideEvent(event);
    UpdatePreviewTimer();
}

} // namespace t740
