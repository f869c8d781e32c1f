#include "gui/desktop/SystemTray.h"

#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/skin/PictureFile.h"
#include "gui/skin/ProgramLook.h"
#include "gui/skin/SkinNames.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <cstdio>

namespace t740 {

namespace {

int PictureIndex(TrayIcon icon) {
    switch (icon) {
    case TrayIcon::Connected:
        return 1;
    case TrayIcon::Playing:
        return 2;
    default:
        return 0;
    }
}

// The tray and the window's frame show the icon at 16 to 64 pixels (a tray
// is sent nothing larger): the skin's 256-pixel picture is kept at those
// sizes only, a twentieth of its memory.
QIcon TrayPicture(const std::filesystem::path& file) {
    const QImage picture = ReadPicture(file);
    QIcon icon;
    if (picture.isNull()) return icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        icon.addPixmap(QPixmap::fromImage(
            picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    return icon;
}

} // namespace

SystemTray::SystemTray(const std::filesystem::path& skinFolder, QObject* parent) : QObject(parent) {
    for (int i = 0; i < 3; ++i)
        pictures_[i] = TrayPicture(skinFolder / skin::IconPicture(skin::kIconResources[i]));
    menu_ = new QMenu;
    DressMenu(*menu_);
    open_ = menu_->addAction(QString());
    about_ = menu_->addAction(QString());
    exit_ = menu_->addAction(QString());
    menu_->setDefaultAction(open_);
    QFont bold = open_->font(); // a styled menu does not embolden the default item itself
    bold.setBold(true);
    open_->setFont(bold);
    connect(open_, &QAction::triggered, this, &SystemTray::openRequested);
    connect(about_, &QAction::triggered, this, &SystemTray::aboutRequested);
    connect(exit_, &QAction::triggered, this, &SystemTray::exitRequested);
    // The items take their texts each time the menu opens.
    connect(menu_, &QMenu::aboutToShow, this, &SystemTray::Retranslate);
    SetAvailabilityProbe(nullptr);
    WatchTrayHost();
}

void SystemTray::SetAvailabilityProbe(std::function<bool()> probe) {
    probe_ = probe ? std::move(probe) : [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    available_ = probe_();
}

void SystemTray::Recheck() {
    const bool now = probe_();
    if (now == available_) return;
    available_ = now;
    emit availabilityChanged(now);
}

void SystemTray::WatchTrayHost() {
    // Trays of today's desktops are StatusNotifierItem hosts behind this
    // name; one that comes or goes (an extension switched off) is seen at
    // once, without looking again and again.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    auto* watcher = new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"), bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &SystemTray::Recheck);
}

SystemTray::~SystemTray() {
    Remove();
    delete menu_;
}

void SystemTray::Show() {
    if (icon_) return;
    if (!available_)
        std::fprintf(stderr, "t740lmx: the desktop shows no tray icons; the window stays on "
                             "the taskbar instead\n");
    icon_ = new QSystemTrayIcon(pictures_[PictureIndex(shown_)], this);
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // Trays over StatusNotifierItem send a single click (Activate) only.
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            emit openRequested();
    });
    Retranslate();
    icon_->show();
}

void SystemTray::Remove() {
    if (!icon_) return;
    icon_->hide();
    delete icon_;
    icon_ = nullptr;
}

void SystemTray::SetIcon(TrayIcon icon) {
    if (icon == shown_) return;
    shown_ = icon;
    if (icon_) icon_->setIcon(pictures_[PictureIndex(icon)]);
}

void SystemTray::SetLanguage(int index) {
    language_ = index;
    Retranslate();
}

void SystemTray::Retranslate() {
    const auto text = [this](std::string_view key) {
        return QString::fromStdString(LookupText(key, language_));
    };
    open_->setText(text(TextKey("MENU_11")));
    about_->setText(text(TextKey("MENU_22")));
    exit_->setText(text(TextKey("MENU_33")));
    if (icon_) icon_->setToolTip(ToolTip());
}

void SystemTray::SetToolTipDetail(const QString& detail) {
    if (detail == detail_) return;
    detail_ = detail;
    if (icon_) icon_->setToolTip(ToolTip());
}

QString SystemTray::ToolTip() const {
    const QString name = QString::fromStdString(LookupText(TextKey("KEYBOARD_TRAY_DESC"), language_));
    return detail_.isEmpty() ? name : name + '\n' + detail_;
}

} // namespace t740
