/*
 * Names the script backend, locates the packaged KWin script, and records the first call from the
 * desktop's script. On Plasma it asks KWin over the session bus to unload any earlier copy, load
 * main.js under the plugin name, and start scripts once the load has succeeded. Every call is
 * asynchronous, and only the load's reply is watched.
 */
#include "gui/rules/DesktopScriptSource.h"

#include "core/util/Paths.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <cstdio>

namespace t740 {

namespace {
// The same name is both the package folder under kwin and the name KWin knows the script by, so
// unloading and loading refer to the same script.
constexpr const char* kPluginName = "t740lmx-app-profiles";
} // namespace

DesktopScriptSource::DesktopScriptSource(Desktop desktop, QObject* parent)
    : ActiveWindowSource(parent), desktop_(desktop) {
    // GNOME gets nothing here: its extension is enabled by the user.
    if (desktop_ == Desktop::Kde) LoadKWinScript();
}

QString DesktopScriptSource::Name() const {
    return desktop_ == Desktop::Kde ? QStringLiteral("the KWin script")
                                    : QStringLiteral("the GNOME Shell extension");
}

std::filesystem::path DesktopScriptSource::KWinScriptFile() {
    return GetProgramPaths().folder / "kwin" / kPluginName / "contents" / "code" / "main.js";
}

void DesktopScriptSource::Tell(const QString& appId, const QString& title) {
    // Set before the signal and never cleared, so Heard stays true after the first call.
    heard_ = true;
    emit activated(appId, title);
}

void DesktopScriptSource::LoadKWinScript() {
    // A copy left from an earlier run is replaced; then the loaded scripts
    // start. Nothing here waits for KWin.
    const auto call = [bus = QDBusConnection::sessionBus()](const QString& method,
                                                         const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall("org.kde.KWin", "/Scripting",
                                                        "org.kde.kwin.Scripting", method);
        m.setArguments(args);
        return bus.asyncCall(m);
    };
    // The unload's reply is not awaited.
    call("unloadScript", {QString(kPluginName)});
    const QString file = QString::fromStdString(KWinScriptFile().string());
    auto* watcher = new QDBusPendingCallWatcher(call("loadScript", {file, QString(kPluginName)}),
                                                this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [call](QDBusPendingCallWatcher* w) {
                // The watcher deletes itself after the reply; until then it is a child of this
                // source.
                w->deleteLater();
                const QDBusPendingReply<int> reply = *w;
                // A failed load ends here with the reason on stderr, and start is never called.
                if (reply.isError()) {
                    std::fprintf(stderr, "t740lmx: KWin did not load its script: %s\n",
                                 qPrintable(reply.error().message()));
                    return;
                }
                // The lambda holds its own copy of call, with its bus, so it can still be used
                // after LoadKWinScript has returned.
                call("start", {});
            });
}

} // namespace t740
