/*
 * Wires automatic per-application profile switching into the desktop program. The constructor
 * builds an AutoSwitcher over the session and the rules file, a hidden notice label on the main
 * window kept in place by TopBand, and a tray menu entry. Switcher, session and window signals all
 * lead to Refresh, which rebuilds the tray entry's text, the tooltip detail and the notice from
 * the current state. Start must be called to hand the switcher its front-window source and set it
 * going. The rules window is made on the first OpenWindow and deleted here, because it has no
 * parent.
 */
#include "gui/rules/PerAppProfiles.h"

#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/desktop/SystemTray.h"
#include "gui/device/DeviceSession.h"
#include "gui/main/MainWindow.h"
#include "gui/rules/RulesWindow.h"

#include <QAction>
#include <QMenu>

#include <QEvent>
#include <QLabel>
#include <algorithm>
#include <cstdio>

namespace t740 {

namespace {

// Keeps the notice in the free band at the top of the window it is on,
// between the title and the buttons at the right.
class TopBand : public QObject {
public:
    // Parented to the label, so it is deleted with it; it filters the label's parent, which must
    // already exist when this runs.
    explicit TopBand(QLabel* label) : QObject(label), label_(label) {
        label->parentWidget()->installEventFilter(this);
        Place();
    }
    // Returns false so the host still handles its own resize and show events; the notice is only
    // moved alongside them.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) Place();
        return false;
    }
    void Place() {
        const QWidget* host = label_->parentWidget();
        // Past the program's name, short of the support button.
        const int left = host->width() * 28 / 100, width = host->width() * 41 / 100;
        // The height comes from word wrapping at that width but is never below 24 px; the top sits
        // 8 px down.
        const int height = label_->heightForWidth(width);
        label_->setGeometry(left, 8, width, std::max(height, 24));
        label_->raise();
    }

private:
    QLabel* label_;
};

} // namespace

PerAppProfiles::PerAppProfiles(DeviceSession& session, MainWindow& window, SystemTray& tray,
                               QObject* parent)
    : QObject(parent), session_(session), window_(window), tray_(tray),
      switcher_(session, RulesFilePath()) {
    // Gives the switcher a function that reports, each time it is called, whether the main
    // window's editor and profile manager are open and whether the profile manager has changes.
    switcher_.SetHolds([this] {
        return SwitchHolds{window_.EditorOpen(), window_.ProfileManagerOpen(),
                           window_.ProfileManagerChanged()};
    });
    notice_ = new QLabel(&window_);
    notice_->setObjectName("autoSwitchNotice");
    notice_->setWordWrap(true);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setStyleSheet("QLabel { color: #101010; background: #ff8200; border-radius: 3px; "
                           "padding: 3px 8px; font-weight: bold; }");
    notice_->hide();
    band_ = new TopBand(notice_);

    // Each of these signals leads to Refresh, so the tray, the tooltip and the notice follow the
    // switcher's state, the device's profile, a detach and the language.
    connect(&switcher_, &AutoSwitcher::stateChanged, this, &PerAppProfiles::Refresh);
    connect(&session_, &DeviceSession::profileSwitched, this, &PerAppProfiles::Refresh);
    connect(&session_, &DeviceSession::profileReloaded, this, &PerAppProfiles::Refresh);
    connect(&session_, &DeviceSession::detached, this, &PerAppProfiles::Refresh);
    connect(&window_, &MainWindow::languageChanged, this, &PerAppProfiles::Refresh);
    // A rules window that already exists follows language changes here; one made later gets the
    // current language from OpenWindow.
    connect(&window_, &MainWindow::languageChanged, this, [this](int index) {
        if (RulesWindow* w = Window()) w->OnLanguage(index);
    });

    // The tray's entry, before Exit.
    trayAction_ = new QAction(this);
    trayAction_->setObjectName("appProfilesAction");
    tray_.Menu()->insertAction(tray_.ExitAction(), trayAction_);
    connect(trayAction_, &QAction::triggered, this, &PerAppProfiles::OpenWindow);
    connect(&window_, &MainWindow::appProfilesRequested, this, &PerAppProfiles::OpenWindow);
}

PerAppProfiles::~PerAppProfiles() {
    // The rules window has no parent, so it is deleted here; the QPointer is null if it was
    // already destroyed, and deleting null does nothing.
    delete rulesWindow_.data();
}

RulesWindow* PerAppProfiles::Window() const {
    return static_cast<RulesWindow*>(rulesWindow_.data());
}

void PerAppProfiles::OpenWindow() {
    // Made once; later calls only bring the same window to the front.
    if (!rulesWindow_) {
        auto* w = new RulesWindow(switcher_);
        w->OnLanguage(window_.LanguageIndex());
        rulesWindow_ = w;
    }
    rulesWindow_->show();
    rulesWindow_->raise();
    rulesWindow_->activateWindow();
}

void PerAppProfiles::Start(std::unique_ptr<ActiveWindowSource> source, bool detect) {
    // A given source wins; detection runs only without one and with detect true, so null and false
    // leave the switcher with no source.
    if (!source && detect) source = MakeActiveWindowSource(DetectDesktop());
    if (source) std::fprintf(stderr, "t740lmx: front window followed over %s\n",
                             qPrintable(source->Name()));
    switcher_.SetSource(std::move(source));
    switcher_.Start();
    Refresh();
}

QString PerAppProfiles::Text(std::string_view key) const {
    return QString::fromStdString(LookupText(key, window_.LanguageIndex()));
}

QString PerAppProfiles::Notice() const {
    return switcher_.WaitingKey().empty() ? QString() : Text(switcher_.WaitingKey());
}

QString PerAppProfiles::TrayDetail() const {
    QStringList lines;
    const int profile = session_.Context().currentProfile.load();
    // The profile line needs a connection and a known profile: a stored 0 is shown as profile 1,
    // and a negative value adds no line.
    if (session_.Connected() && profile >= 0)
        lines << QString::fromStdString(FormatText(
            LookupText(TextKey("APP_PROFILES_PROFILE"), window_.LanguageIndex()), profile + 1));
    if (const QString notice = Notice(); !notice.isEmpty()) lines << notice;
    return lines.join('\n');
}

void PerAppProfiles::Refresh() {
    trayAction_->setText(Text(TextKey("APP_PROFILES_MENU")));
    tray_.SetToolTipDetail(TrayDetail());
    const QString notice = Notice();
    notice_->setText(notice);
    notice_->setVisible(!notice.isEmpty());
    // Placed again only when shown, because new text can change the wrapped height.
    if (!notice.isEmpty()) static_cast<TopBand*>(band_)->Place();
}

} // namespace t740
