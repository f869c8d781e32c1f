/*
 * Runs the program's main window: it binds the device link, lays out the skin's buttons, the
 * keyboard view and the lighting panel, keeps a tray icon, and sends every button and menu action
 * through OnCommand. OnInitDialog binds and builds the window, queues OnInit to create the tray,
 * and only then starts the device notifications. Apply runs on a thread of its own; a queued call
 * back on the window's thread ends the progress picture, runs the completion and then any exit
 * that waited. context_ is shared with those threads, while initMutex_ and initChanged_ let other
 * threads wait until OnInit has run. Shutdown tears things down in a fixed order: the gate, the
 * notifications, the threads, the jobs and finally the link.
 */
#include "gui/main/CBrisvaneDlg.h"

#include "core/app/Notifications.h"
#include "core/app/Profiles.h"
#include "core/app/Sync.h"
#include "core/device/Commands.h"
#include "core/model/ImageModel.h"
#include "core/text/FormatText.h"
#include "core/text/Language.h"
#include "core/text/TextKeys.h"
#include "gui/app/InstanceServer.h"
#include "gui/app/SingleInstance.h"
#include "gui/dialogs/CBrisvane_DlgProfile.h"
#include "gui/dialogs/CBrisvane_DlgUpdate.h"
#include "gui/lighting/DeviceJobs.h"
#include "gui/lighting/LightingPanel.h"
#include "gui/main/ApplyProgress.h"
#include "gui/main/CAboutDlg.h"
#include "gui/main/ControlIds.h"
#include "gui/main/EditorCommands.h"
#include "gui/main/MainCommands.h"
#include "gui/main/MainFrontEnd.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <chrono>
#include <cstdio>

namespace t740 {

namespace {

// The preview timer fires first after 100 ms and then every 50 ms.
constexpr int kPreviewFirstMs = 100;
constexpr int kPreviewMs = 50;
// The longest time, 10 s, that an open request waits for the device notifications to become idle.
constexpr int kSettleLimitMs = 10000;

// The caption style of the buttons that carry a text of the language file.
constexpr ColorRef kCaptionColors[5] = {0xFFFFFF, 0x0082FF, 0x049BFF, 0x7F7F7F, 0xFF6400};
constexpr int kCaptionSize = 10;

// Maps a tray state to an index in trayIcons_; any state other than connected or playing uses
// picture 0, which is also the application icon.
int TrayIndex(TrayIcon icon) {
    switch (icon) {
    case TrayIcon::Connected:
        return 1;
    case TrayIcon::Playing:
        return 2;
    default:
        return 0;
    }
}

QIcon LoadIcon(const std::filesystem::path& skinFolder, int resource) {
    return QIcon(QString::fromStdString((skinFolder / skin::IconPicture(resource)).string()));
}

// Empties a model's macros and strings and resets its image to a default ProfileImage.
void FreeModel(ImageModel& model) {
    model.FreeMacros();
    model.strings.ClearAll();
    model.image = ProfileImage{};
}

} // namespace

// Builds only in-memory parts and the callables that ShowMessage, Ask, OpenUrl, ExitAsked and Exit
// call through; nothing touches the device until OnInitDialog.
CBrisvaneDlg::CBrisvaneDlg(MainOptions options)
    : CBaseDialog(kTemplateId, nullptr, options.paths.mainSkin, options.paths.skinFolder),
      options_(std::move(options)), link_(std::make_unique<DeviceLink>()),
      frontEnd_(std::make_unique<MainFrontEnd>(*this)),
      profilesSettings_(SettingsKey::AppSection("PROFILES")),
      firmwarePrompt_(options_.paths.helpFolder) {
    for (int i = 0; i < 3; ++i)
        trayIcons_[i] = LoadIcon(options_.paths.skinFolder, skin::kIconResources[i]);
    appIcon_ = trayIcons_[0];
    view_ = new KeyboardView(*this, profilesSettings_);

    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(0);
    connect(&refreshTimer_, &QTimer::timeout, this, &CBrisvaneDlg::OnRefreshTimer);
    connect(&previewTimer_, &QTimer::timeout, this, &CBrisvaneDlg::OnPreviewTimer);

    messageSink_ = [this](const QString& text, FrontEnd::MessageStyle style) {
        QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok);
        box.setWindowIcon(appIcon_);
        // A TopMost message stays above other windows; each message box is modal, so this call
        // returns only once the user closes it.
        if (style == FrontEnd::MessageStyle::TopMost)
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        box.exec();
    };
    questionSink_ = [this](const QString& question) {
        QMessageBox box(QMessageBox::Question, QString(), question,
                        QMessageBox::Yes | QMessageBox::No);
        box.setWindowIcon(appIcon_);
        // No is the default button, so pressing Enter declines.
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    urlOpener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    exitQuestion_ = [this] {
        const int index = languageIndex_;
        const auto text = [index](std::string_view key) {
            return QString::fromStdString(LookupText(key, index));
        };
        QMessageBox box(QMessageBox::Question, QString(), text(TextKey("MAIN_EXIT_PROMPT")),
                        QMessageBox::NoButton);
        box.setWindowIcon(appIcon_);
        QPushButton* apply =
            box.addButton(text(TextKey("MAIN_EXIT_APPLY")), QMessageBox::AcceptRole);
        QPushButton* discard =
            box.addButton(text(TextKey("MAIN_EXIT_DISCARD")), QMessageBox::DestructiveRole);
        QPushButton* stay = box.addButton(text(TextKey("MAIN_EXIT_STAY")), QMessageBox::RejectRole);
        box.setDefaultButton(stay);
        box.setEscapeButton(stay);
        box.exec();
        // Returns 0 for apply, 1 for discard and 2 for anything else; Escape and closing the box
        // both count as stay, because stay is the escape button.
        return box.clickedButton() == apply ? 0 : box.clickedButton() == discard ? 1 : 2;
    };
    mainCommands_ = new MainCommands(*this);
    editorCommands_ = new EditorCommands(*this);
    view_->SetEditor([this](const KeyboardView::EditorRequest& r) { editorCommands_->Open(r); });
    // Called last in Exit to end the application's event loop.
    runEnd_ = [] { QCoreApplication::quit(); };
}

CBrisvaneDlg::~CBrisvaneDlg() {
    Shutdown();
}

void CBrisvaneDlg::Shutdown() {
    frontEnd_->Shutdown();
    // Wakes any thread in WaitUntilInitialised, whose wait also ends once the front end reports
    // shutting down.
    initChanged_.notify_all();
    // A thread may be waiting for this one right now: let it through.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits at most 10 s; processEvents lets calls queued on this thread run, so the threads
    // waiting on them can return.
    while (frontEnd_->CallsUnderWay() > 0 && std::chrono::steady_clock::now() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    // No report is passed on from now on, nor is one still on its way; only
    // then may the notifications go, and the link after them.
    if (gate_) gate_->Close();
    notifications_.reset();
    // The threads are joined before the jobs and the link go, because their work reads
    // context_.link.
    if (applyThread_.joinable()) applyThread_.join();
    if (bootThread_.joinable()) bootThread_.join();
    if (versionThread_.joinable()) versionThread_.join();
    jobs_.reset(); // its jobs use the link
    link_->SetEventSink(nullptr);
    link_.reset(new DeviceLink); // lets the library's readers go
    // With the link cleared, Start, Apply and RunTransfer all treat the program as unbound.
    context_.link = nullptr;
}

// Initialise runs only on the first call; after that, the result depends only on whether the bind
// gave a link, and bindError_ is copied out when a string is passed.
bool CBrisvaneDlg::Start(std::string* error) {
    if (!started_) {
        started_ = true;
        Initialise();
    }
    if (context_.link) return true;
    if (error) *error = bindError_;
    return false;
}

void CBrisvaneDlg::SetInstance(InstanceLock* lock, InstanceServer* server) {
    instanceLock_ = lock;
    instanceServer_ = server;
}

void CBrisvaneDlg::OnInitDialog() {
    CBaseDialog::OnInitDialog();
    setWindowIcon(appIcon_);

    initDone_ = false;
    context_.frontEnd = frontEnd_.get();
    context_.texts = &texts_;
    // -1 means no profile is known yet.
    context_.currentProfile = -1;
    context_.storeFolder = options_.storeFolder;
    context_.programFolder = options_.paths.folder;
    context_.quietStart = options_.quietStart;

    if (options_.timing) link_->SetTiming(*options_.timing);
    const BindResult bound = link_->Bind(options_.transportLibrary);
    if (!bound.ok) {
        bindError_ = bound.reason;
        // A failed bind leaves context_.link null and builds nothing more, so Start returns
        // bindError_ and OnInit does nothing.
        return;
    }
    context_.link = link_.get();

    InstallBlankModel();
    // Installing the blank model is not a user change, so the modified flag is cleared after it.
    context_.SetSettingsModified(false);

    sheets_ = {LoadSheet(skin::kMainSheets[0]), LoadSheet(skin::kMainSheets[1]),
               LoadSheet(skin::kMainSheets[2]), LoadSheet(skin::kMainSheets[3]),
               LoadSheet(skin::kMainSheets[4])};
    // The program has no web site of its own: without an address in the skin
    // the link leads to the help page that ships with it.
    const std::optional<std::string> link = ReadScreenValue(Skin(), skin::kScreenLink);
    link_text_ = link ? QString::fromStdString(*link) : HelpPage().toString();
    view_->LayoutKeyButtons(Skin(), sheets_);
    LayoutCommandButtons();
    mainCommands_->LayoutWebButtons();
    view_->ApplyFlip();
    MakeLightingPanel();

    SetToolWindow(true);
    // Queued, so OnInit runs after this returns and the window is fully built.
    QMetaObject::invokeMethod(this, &CBrisvaneDlg::OnInit, Qt::QueuedConnection); // UM_INIT
    OnLanguage(CurrentLanguageIndex());                                           // UM_LANG
    UpdatePreviewTimer();

    // The keyboard is followed once the window is laid out, so that a profile
    // read from it is never overwritten by the blank model above. The count
    // is asked again: a change since binding is not missed.
    notifications_ = std::make_unique<DeviceNotifications>(*link_, context_, *frontEnd_);
    gate_ = std::make_unique<EventGate>(*notifications_);
    link_->SetEventSink(gate_.get());
    // The gate becomes the event sink before Start, so every report from the first one on passes
    // through the gate.
    notifications_->Start(link_->DeviceCount());
}

// The id is both the object name and what OnCommand receives on a click; the button is stored in
// commands_ under that id, replacing any earlier entry.
CPngButton* CBrisvaneDlg::PlaceButton(int id, std::string_view key, const SheetSet& sheets) {
    auto* b = new CPngButton(this);
    b->setObjectName(QString::number(id));
    b->setFocusPolicy(Qt::NoFocus);
    PlaceImageButton(*b, Skin(), skin::kButtonSection, key, sheets);
    connect(b, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    commands_[id] = b;
    return b;
}

void CBrisvaneDlg::LayoutCommandButtons() {
    const SheetRef &normal = sheets_.normal, &hover = sheets_.hover, &pressed = sheets_.pressed,
                   &highlighted = sheets_.highlighted;
    // The two sets differ only in their last sheet: choosers use the highlighted sheet there, so
    // SetHighlighted shows on them and not on plain buttons.
    const SheetSet chooser{normal, hover, pressed, normal, highlighted};
    const SheetSet plain{normal, hover, pressed, normal, normal};

    for (int n = 0; n < 3; ++n)
        PlaceButton(ids::kProfile1 + n, "FUNC_PROFILE" + std::to_string(n + 1), chooser);
    const int reportIds[] = {ids::kReport1, 1168, 1169, 1170};
    for (int i = 0; i < 4; ++i)
        PlaceButton(reportIds[i], "FUNC_REPORT" + std::to_string(i + 1), chooser);
    PlaceButton(ids::kDefault, "FUNC_DEFAULT", chooser);
    PlaceButton(ids::kApply, "CONTROL2_APPLY", {normal, hover, pressed, highlighted, normal});
    PlaceButton(ids::kMenu, "CONTROL_MENU", plain);
    PlaceButton(ids::kMacro, "FUNC_MACRO", plain);
    PlaceButton(ids::kProfiles, "FUNC_PROFILES", plain);
    PlaceButton(ids::kLink, "SOLVEN_LINK", {normal, hover, highlighted, normal, normal});
    PlaceButton(ids::kVersion, "SOLVEN_VER", {normal, normal, normal, normal, normal})
        ->setEnabled(false);
    PlaceButton(ids::kOk, "CONTROL_OK", plain);
    PlaceButton(ids::kCancel, "CONTROL_CANCEL", plain);
    PlaceButton(ids::kHelp, "CONTROL_HELP", plain);
    PlaceButton(ids::kMinimize, "CONTROL_MINIMIZE", plain);
    PlaceButton(ids::kClose, "CONTROL_CLOSE", plain);
    PlaceButton(ids::kSwitch, "FUNC_SWITCH", chooser)->hide();

    // Apply starts enabled only if the settings are already modified.
    commands_[ids::kApply]->setEnabled(context_.SettingsModified());

    reportLabel_ = new QLabel(this);
    reportLabel_->setObjectName(QString::number(ids::kReportStatic));
    reportLabel_->setStyleSheet("color: #e4e4e4; background: transparent; font-size: 8pt;");
    reportLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PlaceControl(*reportLabel_, Skin(), skin::kButtonSection, "CONTROL_UsbStatic");

    progressPicture_ = new QLabel(this);
    progressPicture_->setObjectName(QString::number(ids::kProgress));
    // Created here because the label must exist first; RunTransfer uses progress_, so this layout
    // must come before any Apply.
    progress_ = std::make_unique<ApplyProgress>(*progressPicture_, SkinFolder());
    MoveControl(*progressPicture_, Skin(), skin::kButtonSection, "CONTROL_JDTStatic");
}

void CBrisvaneDlg::MakeLightingPanel() {
    // The jobs take the bound link, so this runs only after a successful bind in OnInitDialog.
    jobs_ = std::make_unique<JobThread>(*link_, *this);
    LightingPanel::Setup setup;
    setup.window = this;
    setup.skin = &Skin();
    setup.skinFolder = SkinFolder();
    setup.storeFolder = context_.storeFolder;
    setup.view = view_;
    setup.jobs = jobs_.get();
    for (int i = 0; i < 4; ++i)
        setup.reportRates[size_t(i)] = commands_[lighting_ids::kReportRates[i]];
    panel_ = new LightingPanel(std::move(setup));
    view_->SetPainter([this](int id) { panel_->PaintKey(id); });
    connect(this, &CBrisvaneDlg::previewTick, panel_, &LightingPanel::OnPreviewTick);
    // Leaving the lighting view brings back the key prompts and the flip that the lighting view
    // replaced.
    connect(panel_, &LightingPanel::viewChanged, this, [this](bool on) {
        SetLightingView(on);
        if (on) return;
        ShowPrompts(CollectPrompts());
        view_->ApplyFlip();
    });
}

// Command buttons are looked up first, then the keyboard view's buttons.
CPngButton* CBrisvaneDlg::Control(int id) const {
    if (const auto it = commands_.find(id); it != commands_.end()) return it->second;
    return view_->Button(id);
}

void CBrisvaneDlg::SetToolWindow(bool tool) {
    // A tool window has no taskbar entry; Open makes it an application window.
    Qt::WindowFlags flags = windowFlags() & ~Qt::WindowType_Mask;
    flags |= tool ? Qt::Tool : Qt::Window;
    // setWindowFlags hides a shown window, so it is skipped when nothing changes and followed by
    // show() when the window was visible.
    if (flags == windowFlags()) return;
    const bool shown = isVisible();
    setWindowFlags(flags);
    if (shown) show();
}

// ---------------------------------------------------------------- messages

void CBrisvaneDlg::OnInit() {
    // Runs once, and only with a bound link.
    if (!context_.link || initDone_) return;
    CreateTray();
    const ProfileMenuContent menu = ProfileMenu(context_);
    if (CPngButton* b = Control(ids::kProfiles)) {
        b->setText(QString::fromStdString(menu.buttonCaption));
        b->SetTooltip(QString::fromStdString(menu.buttonTooltip), true);
        // A right click shows the profile menu, as command 1009 does.
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QWidget::customContextMenuRequested, this,
                [this] { OnCommand(command::kProfileMenu); });
    }
    {
        // The flag is set under the mutex and the notify comes after, so a waiter that checked the
        // flag before can't miss the wake-up.
        std::lock_guard lock(initMutex_);
        initDone_ = true;
    }
    initChanged_.notify_all();
    // The program starts in the tray, with its window hidden.
    hide();
}

void CBrisvaneDlg::WaitUntilInitialised() {
    std::unique_lock lock(initMutex_);
    initChanged_.wait(lock, [this] { return initDone_.load() || frontEnd_->ShuttingDown(); });
}

void CBrisvaneDlg::CreateTray() {
    // The tray icon is still created, so the menu and tooltip exist if a tray appears later.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        std::fprintf(stderr, "t740lmx: the desktop shows no tray icons; start t740lmx again "
                             "to open its window\n");
    tray_ = new QSystemTrayIcon(trayIcons_[TrayIndex(trayIcon_)], this);
    trayMenu_ = new QMenu(this);
    QAction* open = trayMenu_->addAction(QString());
    QAction* about = trayMenu_->addAction(QString());
    trayMenu_->addMenu(mainCommands_->LanguageMenu(trayMenu_));
    QAction* exit = trayMenu_->addAction(QString());
    trayMenu_->setDefaultAction(open);
    QFont bold = open->font(); // a styled menu does not embolden the default item itself
    bold.setBold(true);
    open->setFont(bold);
    connect(open, &QAction::triggered, this, [this] { OnCommand(ids::kOpen); });
    connect(about, &QAction::triggered, this, [this] { OnCommand(ids::kAbout); });
    connect(exit, &QAction::triggered, this, [this] { OnCommand(ids::kExit); });
    // The items take their texts each time the menu opens.
    connect(trayMenu_, &QMenu::aboutToShow, this, [this, open, about, exit] {
        const int index = languageIndex_;
        open->setText(QString::fromStdString(LookupText(TextKey("MENU_11"), index)));
        about->setText(QString::fromStdString(LookupText(TextKey("MENU_22"), index)));
        exit->setText(QString::fromStdString(LookupText(TextKey("MENU_33"), index)));
    });
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // A double click on the tray icon opens the window, the same as the menu's default item.
        if (r == QSystemTrayIcon::DoubleClick) OnCommand(ids::kOpen);
    });
    tray_->setToolTip(
        QString::fromStdString(LookupText(TextKey("KEYBOARD_TRAY_DESC"), languageIndex_)));
    tray_->show();
}

void CBrisvaneDlg::SetTrayIcon(TrayIcon icon) {
    // Before the tray exists, the state is only stored; CreateTray picks it up.
    if (icon == trayIcon_) return;
    trayIcon_ = icon;
    if (tray_) tray_->setIcon(trayIcons_[TrayIndex(icon)]);
}

void CBrisvaneDlg::OnLanguage(int index) {
    // Stored first, because CollectPrompts, the tray menu and the exit question all read
    // languageIndex_.
    languageIndex_ = index;
    const auto text = [index](std::string_view key) {
        return QString::fromStdString(LookupText(key, index));
    };
    if (about_) about_->OnLanguage(index);
    emit languageChanged(index);
    const std::pair<int, std::string_view> tooltips[] = {
        {ids::kMinimize, TextKey("MAIN_MINIMIZE_PROMPT")},
        {ids::kMenu, TextKey("MAIN_MENU_PROMPT")},
        {ids::kClose, TextKey("MAIN_CLOSE_PROMPT")}};
    for (const auto& [id, key] : tooltips)
        if (CPngButton* b = Control(id)) b->SetTooltip(text(key), true);
    if (reportLabel_)
        reportLabel_->setText(QString::fromStdString(LookupLightText(LightKey("Usb"), index)));
    const std::pair<int, std::string_view> captions[] = {
        {ids::kProfile1, TextKey("PROFILE_1")},      {ids::kProfile1 + 1, TextKey("PROFILE_2")},
        {ids::kProfile1 + 2, TextKey("PROFILE_3")},  {ids::kMacro, TextKey("PROFILE_MACRO")},
        {ids::kDefault, TextKey("PROFILE_DEFAULT")}, {ids::kOk, TextKey("PROFILE_OK")},
        {ids::kCancel, TextKey("PROFILE_CANCLE")},   {ids::kApply, TextKey("PROFILE_APPLY")}};
    for (const auto& [id, key] : captions) {
        CPngButton* b = Control(id);
        if (!b) continue;
        b->setText(text(key));
        // Every captioned button gets the same style each time the language changes.
        b->SetCaptionStyle(true, kCaptionSize, QStringLiteral("Arial Unicode MS"),
                           kCaptionColors[0], kCaptionColors[1], kCaptionColors[2],
                           kCaptionColors[3], kCaptionColors[4], CPngButton::kDefaultCaptionFlags);
    }
    setWindowTitle(text(TextKey("MAIN_CAPTION")));
    if (tray_) tray_->setToolTip(text(TextKey("KEYBOARD_TRAY_DESC")));
    if (panel_) panel_->OnLanguage(index);
    // Key names and the prompt texts are in the language too.
    ShowPrompts(CollectPrompts());
}

KeyPrompts CBrisvaneDlg::CollectPrompts() {
    // The working model is read under ModelLock, so a transfer thread can't change it during the
    // collection.
    std::lock_guard lock(ModelLock());
    const LanguageTexts texts(languageIndex_);
    const int profile = context_.currentProfile.load(); // never the keyboard, under the lock
    // A nonzero layer means layer B.
    const GLayer layer = context_.layer ? GLayer::B : GLayer::A;
    return CollectKeyPrompts(WorkingModel(), profile, layer, texts);
}

void CBrisvaneDlg::ShowPrompts(const KeyPrompts& prompts) {
    view_->ApplyPrompts(prompts);
}

void CBrisvaneDlg::OnLayer(int layer, const KeyPrompts& prompts) {
    view_->SetLayer(layer ? GLayer::B : GLayer::A);
    view_->ApplyGPrompts(prompts);
}

void CBrisvaneDlg::OnProfileReloaded(int profile, const LightingState& lighting) {
    for (int n = 0; n < 3; ++n)
        if (CPngButton* b = Control(ids::kProfile1 + n)) b->SetHighlighted(n == profile);
    view_->ApplyFlip();
    const ProfileMenuContent menu = ProfileMenu(context_);
    if (CPngButton* b = Control(ids::kProfiles)) {
        b->setText(QString::fromStdString(menu.buttonCaption));
        b->SetTooltip(QString::fromStdString(menu.buttonTooltip), true);
    }
    lighting_ = lighting;
    // panel_ must exist, so this may be called only after MakeLightingPanel.
    panel_->OnProfileReload(lighting);
    emit lightingRefreshed();
}

void CBrisvaneDlg::OnDetached() {
    if (about_) about_->close();
    editorCommands_->CancelIfOpen();
    // Editors open on the keyboard's data close as if cancelled.
    for (QDialog* d : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (d->isVisible() && d != about_ && d != updateDlg_) d->reject();
    hide();
}

void CBrisvaneDlg::StartRefreshTimer() {
    // A single-shot timer with a zero interval, so several calls before the event loop runs lead
    // to only one refresh.
    refreshTimer_.start();
}

void CBrisvaneDlg::OnRefreshTimer() {
    refreshTimer_.stop();
    // Without a link or a device, nothing is reread.
    if (!context_.link || link_->DeviceCount() == 0) return;
    panel_->Reread([this] {
        // Runs once the reread is done and copies the panel's state as the window's lighting.
        lighting_ = panel_->State();
        emit lightingRefreshed();
    });
}

void CBrisvaneDlg::SetLightingView(bool on) {
    view_->SetLightingView(on);
    UpdatePreviewTimer();
}

void CBrisvaneDlg::UpdatePreviewTimer() {
    // Hidden in the tray the program sets no timer at all.
    const bool wanted = isVisible() && view_->LightingView();
    if (!wanted) {
        previewTimer_.stop();
    } else if (!previewTimer_.isActive()) {
        previewTimer_.start(kPreviewFirstMs);
    }
}

void CBrisvaneDlg::OnPreviewTimer() {
    // The first timeout comes after 100 ms; from then on the interval is 50 ms.
    previewTimer_.setInterval(kPreviewMs);
    // The view is checked again, because it can leave lighting between a timeout and the next
    // UpdatePreviewTimer.
    if (view_->LightingView()) emit previewTick();
}

// ---------------------------------------------------------------- commands

void CBrisvaneDlg::OnCommand(int id) {
    switch (id) {
    case ids::kOpen:
        return Open();
    case ids::kAbout:
        return About();
    case ids::kExit:
    case ids::kExitAlso:
    case ids::kClose:
        return ExitAsked();
    case ids::kMenu:
        return mainCommands_->ShowButtonMenu();
    case ids::kProfiles:
        return mainCommands_->OpenProfileManager();
    case ids::kMacro:
        return editorCommands_->OpenMacroEditor();
    case command::kProfileMenu:
        return mainCommands_->ShowProfileMenu();
    case ids::kMinimize:
        return showMinimized();
    case ids::kHelp:
        return Help();
    case ids::kLink:
        return OpenLink();
    case ids::kApply:
        return Apply();
    case ids::kOk:
        // If Apply started nothing (no link, or a transfer already running), the window hides now;
        // otherwise it hides once OnApplyDone runs afterApply_.
        Apply();
        if (!Applying()) return hide();
        afterApply_ = [this] { hide(); };
        return;
    case ids::kCancel:
        return hide();
    case ids::kDefault:
        return RestoreDefaults();
    case ids::kFirmwareUpdate:
        return RunUpdateDialog();
    case ids::kProfile1:
    case ids::kProfile1 + 1:
    case ids::kProfile1 + 2: {
        const int n = id - ids::kProfile1;
        // The profile's lighting first, then the switch.
        panel_->ReadProfileLighting(n, [this, n] {
            if (GetCurrentProfile(context_) == n) return;
            if (SwitchProfile(context_, n) != SwitchResult::Switched) return;
            RefreshProfileState();
        });
        return;
    }
    default:
        return;
    }
}

bool CBrisvaneDlg::OnOpenRequest(uint32_t guard) {
    // A wrong guard gets false, and nothing else happens.
    if (guard != kOpenGuard) return false;
    // A start right after this one's must not be told there is no keyboard
    // before this one has looked: the request waits for the keyboard's count
    // to be applied, with the window answering meanwhile.
    QElapsedTimer waited;
    waited.start();
    // Processing events while waiting keeps the window answering and lets the notifications
    // finish; after 10 s the window opens anyway.
    while (notifications_ && !notifications_->Idle() && waited.elapsed() < kSettleLimitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    OpenAndCheckVersion();
    return true;
}

bool CBrisvaneDlg::OnKillRequest(uint32_t guard) {
    if (guard != kKillGuard) return false;
    Exit();
    return true;
}

void CBrisvaneDlg::OpenAndCheckVersion() {
    if (exitSequenceRan_) return; // an exit came while the request waited
    Open();
    CheckFirmwareVersion();
}

void CBrisvaneDlg::Open() {
    // With connection state 0 the user is told there is no keyboard, and the window stays hidden.
    if (context_.connectionState.load() == 0) {
        ShowMessage(
            QString::fromStdString(LookupText(TextKey("MAIN_NO_DEVICE_PROMPT"), languageIndex_)),
            FrontEnd::MessageStyle::Error);
        return;
    }
    // Leaving tool-window mode gives the window a taskbar entry.
    SetToolWindow(false);
    // Only the first opening centres the window on its screen; later openings keep where the user
    // left it.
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
    emit opened();
}

void CBrisvaneDlg::CheckFirmwareVersion() {
    // Only one version check runs at a time: while the thread is joinable, a second call returns.
    if (context_.connectionState.load() == 0 || versionThread_.joinable()) return;
    // The version is read off the window's thread; the offer comes back to it.
    versionThread_ = std::thread([this] {
        const bool tooLow = CheckFirmware(context_).tooLow;
        QMetaObject::invokeMethod(
            this,
            [this, tooLow] {
                // The thread posts this call as its last step, so the join returns at once and
                // lets a later check start a new thread.
                if (versionThread_.joinable()) versionThread_.join();
                // No update is offered once the exit sequence has run.
                if (tooLow && !exitSequenceRan_) firmwarePrompt_.Offer();
            },
            Qt::QueuedConnection);
    });
}

bool CBrisvaneDlg::OnFirmwareUpdateRequest(uint32_t guard) {
    if (guard != kFirmwareUpdateGuard) return false;
    // Queued, so the request is answered before the dialog opens.
    QMetaObject::invokeMethod(this, &CBrisvaneDlg::RunUpdateDialog, Qt::QueuedConnection);
    return true;
}

void CBrisvaneDlg::RunUpdateDialog() {
    if (exitSequenceRan_) return;
    // The dialog and its connections are made once and then reused.
    if (!updateDlg_) {
        updateDlg_ = new CBrisvane_DlgUpdate(options_.paths, this);
        connect(updateDlg_, &CBrisvane_DlgUpdate::helpRequested, this, &CBrisvaneDlg::Help);
        connect(updateDlg_, &CBrisvane_DlgUpdate::bootRequested, this, [this] {
            // The boot packet is written without a reply, off the window's thread.
            if (bootThread_.joinable()) bootThread_.join();
            bootThread_ = std::thread([this] {
                // Without a link, 0 is reported as the result.
                const int result = context_.link ? SendBootPacket(*context_.link) : 0;
                QMetaObject::invokeMethod(
                    updateDlg_, [this, result] { updateDlg_->OnBootSent(result); },
                    Qt::QueuedConnection);
            });
        });
    }
    if (updateDlg_->isVisible()) {
        updateDlg_->raise();
        updateDlg_->activateWindow();
        return;
    }
    updateDlg_->open();
}

void CBrisvaneDlg::About() {
    // Only one about box exists at a time; a second request raises it.
    if (about_) {
        about_->raise();
        return;
    }
    about_ = new CAboutDlg(link_text_, appIcon_);
    connect(about_, &CAboutDlg::helpRequested, this, &CBrisvaneDlg::Help);
    about_->OnLanguage(languageIndex_);
    about_->show();
}

QUrl CBrisvaneDlg::HelpPage() const {
    return QUrl::fromLocalFile(
        QString::fromStdString((options_.paths.helpFolder / "index.html").string()));
}

void CBrisvaneDlg::Help() {
    OpenUrl(HelpPage());
}

void CBrisvaneDlg::OpenLink() {
    OpenUrl(QUrl(link_text_));
}

void CBrisvaneDlg::OpenUrl(const QUrl& url) {
    // The opener's failure is written to stderr and shown to the user, with the local path or the
    // address.
    if (urlOpener_(url)) return;
    // No browser or file viewer: say so rather than nothing at all.
    const std::string where =
        url.isLocalFile() ? url.toLocalFile().toStdString() : url.toString().toStdString();
    std::fprintf(stderr, "t740lmx: nothing could open %s\n", where.c_str());
    ShowMessage(QString::fromStdString(
                    FormatText(LookupText(TextKey("MAIN_NO_OPENER"), languageIndex_), where)),
                FrontEnd::MessageStyle::Error);
}

void CBrisvaneDlg::ExitAsked() {
    // While Applying() is true, no question is asked and Exit waits for the transfer.
    if (context_.SettingsModified() && !Applying()) {
        // Without an exit question the changes are discarded (1); any answer other than apply or
        // discard cancels the exit.
        switch (exitQuestion_ ? exitQuestion_() : 1) {
        case 0:
            Apply();
            break; // Exit waits for it
        case 1:
            context_.SetSettingsModified(false);
            break;
        default:
            return;
        }
    }
    Exit();
}

void CBrisvaneDlg::RefreshProfileState() {
    const int profile = context_.currentProfile.load();
    for (int n = 0; n < 3; ++n)
        if (CPngButton* b = Control(ids::kProfile1 + n)) b->SetHighlighted(n == profile);
    ShowPrompts(CollectPrompts());
    view_->ApplyFlip();
    const ProfileMenuContent menu = ProfileMenu(context_);
    if (CPngButton* b = Control(ids::kProfiles)) {
        // The button shows its picture only; the caption is kept as its text.
        b->setText(QString::fromStdString(menu.buttonCaption));
        b->SetTooltip(QString::fromStdString(menu.buttonTooltip), true);
    }
}

void CBrisvaneDlg::Exit() {
    if (Applying()) {
        // The transfer's completion calls Exit again once it clears exitPending_.
        exitPending_ = true; // once the keyboard has the changes
        return;
    }
    hide();
    // The front end stops before waiters are woken, so WaitUntilInitialised returns even if OnInit
    // never ran.
    frontEnd_->Shutdown();
    initChanged_.notify_all();
    RunExitSequence();
    ReleaseSkin();
    emit exited();
    runEnd_();
}

void CBrisvaneDlg::RunExitSequence() {
    if (about_) delete about_.data();
    editorCommands_->CancelIfOpen();
    for (QDialog* d : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (d->isVisible()) d->reject();
    if (instanceServer_) instanceServer_->Stop();
    if (instanceLock_) instanceLock_->Release();
    if (tray_) {
        tray_->hide();
        delete tray_;
        tray_ = nullptr;
    }
    context_.SetSettingsModified(false);
    // The modified flag is cleared and Apply is disabled, so nothing can start a new write during
    // the exit.
    if (CPngButton* apply = Control(ids::kApply)) apply->setEnabled(false);
    {
        // Each model is freed under its own lock.
        std::lock_guard lock(ModelLock());
        FreeModel(WorkingModel());
    }
    {
        std::lock_guard lock(UploadLock());
        FreeModel(UploadModel());
    }
    // Set last; the open, version and update paths check it and do nothing afterwards.
    exitSequenceRan_ = true;
}

void CBrisvaneDlg::Apply() {
    if (!context_.link) return;
    auto result = std::make_shared<ApplyResult>();
    // The result is shared between the job on the transfer thread and the completion on the
    // window's thread; the completion is posted only after the job returns, so it reads a finished
    // result. With nothing modified, the job leaves the default result.
    RunTransfer(
        [this, result] {
            if (context_.SettingsModified()) *result = t740::Apply(context_);
        },
        [this, result] { OnApplyDone(*result); });
}

bool CBrisvaneDlg::RunTransfer(std::function<void()> job, std::function<void()> done) {
    // Returns false without starting anything while Applying() is true or without a link.
    if (Applying() || !context_.link) return false;
    progress_->Begin();
    // The menu button stays disabled until the transfer ends.
    if (CPngButton* menu = Control(ids::kMenu)) menu->setEnabled(false);
    transferDone_ = std::move(done);
    // The transfer runs on a thread of its own, so the window answers and
    // the progress picture turns meanwhile.
    applyThread_ = std::thread([this, job = std::move(job)] {
        // Another program's transfer (t740ctl) ends first: the core's
        // transfers wait for it, and fail when it keeps the keyboard too long.
        job();
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The thread has finished its job when this queued call runs, so the join is short
                // and leaves applyThread_ free for the next transfer.
                if (applyThread_.joinable()) applyThread_.join();
                progress_->End();
                if (CPngButton* menu = Control(ids::kMenu)) menu->setEnabled(true);
                // The completion is moved out before it runs, so it can start another transfer.
                if (auto done = std::move(transferDone_)) done();
                // An exit asked during the transfer runs now, after the completion has shown its
                // messages.
                if (exitPending_) {
                    exitPending_ = false;
                    Exit();
                }
            },
            Qt::QueuedConnection);
    });
    return true;
}

void CBrisvaneDlg::ApplyAndWait() {
    Apply();
    // If nothing started, returning here keeps the local loop from waiting for an applied signal
    // that never comes.
    if (!Applying()) return;
    QEventLoop loop;
    connect(this, &CBrisvaneDlg::applied, &loop, &QEventLoop::quit);
    // The nested loop keeps the window answering until OnApplyDone emits applied.
    loop.exec();
}

void CBrisvaneDlg::OnApplyDone(const ApplyResult& result) {
    for (const std::string& message : result.messages)
        ShowMessage(QString::fromStdString(message), FrontEnd::MessageStyle::TopMost);
    // A failed result adds a general failure message after the result's own messages.
    if (!result.Ok())
        ShowMessage(
            QString::fromStdString(LookupText(TextKey("MAIN_APPLY_FAILED"), languageIndex_)),
            FrontEnd::MessageStyle::TopMost);
    emit applied(result.Ok());
    // The same move-then-clear as in ApplyCommands: the continuation runs once and may store a new
    // one.
    if (auto then = std::move(afterApply_)) {
        afterApply_ = nullptr;
        then();
    }
}

void CBrisvaneDlg::RestoreDefaults() {
    if (!Ask(QString::fromStdString(LookupText(TextKey("MAIN_PROMPT_DEFAULT"), languageIndex_))))
        return;
    // If restoring the assignments fails, neither the lighting nor Apply is touched.
    if (!RestoreDefaultAssignments(context_)) return;
    if (panel_->ViewOn()) panel_->RestoreDefaultLighting();
    Apply();
}

void CBrisvaneDlg::ShowMessage(const QString& text, FrontEnd::MessageStyle style) {
    if (messageSink_) messageSink_(text, style);
}

bool CBrisvaneDlg::Ask(const QString& question) {
    // Without a question sink the answer is always No.
    return questionSink_ && questionSink_(question);
}

// ---------------------------------------------------------------- events

void CBrisvaneDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        Help();
        return;
    }
    CBaseDialog::keyPressEvent(event); // Enter and Escape do nothing there
}

void CBrisvaneDlg::closeEvent(QCloseEvent* event) {
    // Closing the window (Alt+F4, the window manager) only hides it; the
    // program ends through Exit.
    event->ignore();
    hide();
}

// Escape and any other reject only hide the window, as closing does.
void CBrisvaneDlg::reject() {
    hide();
}

void CBrisvaneDlg::showEvent(QShowEvent* event) {
    CBaseDialog::showEvent(event);
    // The preview timer follows the window's visibility, so it runs only while the window is
    // shown.
    UpdatePreviewTimer();
}

void CBrisvaneDlg::hideEvent(QHideEvent* event) {
    CBaseDialog::hideEvent(event);
    UpdatePreviewTimer();
}

} // namespace t740
