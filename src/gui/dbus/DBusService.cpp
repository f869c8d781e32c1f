/*
 * Mirrors the keyboard's state onto the session bus and takes calls that change it. Signals from
 * the DeviceSession update cached fields (connected_, profile_, lightingMode_, firmware_), and
 * each real change is announced as a PropertiesChanged signal, plus a named signal for some.
 * Changed sends nothing until Publish has succeeded. Calls that write the keyboard mark their
 * reply as delayed and answer it from the session's completion callback, using copies of the call
 * message and the bus.
 */
#include "gui/dbus/DBusService.h"

#include "core/app/Profiles.h"
#include "core/util/AppId.h"
#include "gui/device/DeviceSession.h"
#include "gui/main/MainWindow.h"
#include "gui/rules/AutoSwitcher.h"
#include "gui/rules/DesktopScriptSource.h"

#include <QDBusMessage>
#include <QPointer>
#include <cstdio>

namespace t740 {

namespace {

// Builds error names as kAppId followed by ".Error." and the given word.
QString ErrorName(const char* what) {
    return QString(kAppId) + ".Error." + what;
}

// Nobody should make this program match patterns against megabytes.
constexpr qsizetype kMaxWindowText = 4096;

} // namespace

DBusService::DBusService(DeviceSession& session, MainWindow& window, AutoSwitcher& switcher,
                         QObject* parent)
    : QObject(parent), session_(session), window_(window), switcher_(switcher),
      connection_(QString()) {
    DeviceSession* s = &session_;
    // A reload after a detach is what marks the keyboard connected and starts the firmware read.
    // Profiles are cached one-based, so profile 0 becomes 1. Comparing against the cache keeps
    // repeated reloads silent.
    connect(s, &DeviceSession::profileReloaded, this, [this](int profile, const LightingState& l) {
        if (!connected_) {
            connected_ = true;
            Changed("Connected", true);
            emit ConnectionChanged(true);
            ReadFirmware();
        }
        if (uint(profile + 1) != profile_) {
            profile_ = uint(profile + 1);
            Changed("ActiveProfile", profile_);
            emit ProfileChanged(profile_);
        }
        if (uint(l.mode) != lightingMode_) {
            lightingMode_ = uint(l.mode);
            Changed("LightingMode", lightingMode_);
        }
    });
    connect(s, &DeviceSession::profileSwitched, this, [this](const SwitchOutcome& outcome) {
        // A negative profile becomes 0, meaning none. That is announced as a property change but
        // never through ProfileChanged.
        const uint profile = outcome.profile >= 0 ? uint(outcome.profile + 1) : 0;
        if (profile == profile_) return;
        profile_ = profile;
        Changed("ActiveProfile", profile_);
        if (profile_) emit ProfileChanged(profile_);
    });
    connect(s, &DeviceSession::lightingChanged, this, [this](const LightingState& l, DeviceResult) {
        if (uint(l.mode) == lightingMode_) return;
        lightingMode_ = uint(l.mode);
        Changed("LightingMode", lightingMode_);
    });
    // The layer has no cache and is read back from the context, so every signal is announced.
    connect(s, &DeviceSession::layerChanged, this, [this](int) {
        Changed("Layer", Layer());
        emit LayerChanged(Layer());
    });
    // Connection and profile are reset here so that the next profileReloaded announces both again.
    connect(s, &DeviceSession::detached, this, [this] {
        if (!connected_) return;
        connected_ = false;
        profile_ = 0;
        Changed("Connected", false);
        Changed("ActiveProfile", profile_);
        emit ConnectionChanged(false);
    });
}

DBusService::~DBusService() {
    // Only a successful Publish registered anything to take back.
    if (published_) {
        connection_.unregisterObject(kPath);
        connection_.unregisterService(kAppId);
    }
}

// The object is registered before the name. If the name is taken, the object is unregistered
// again, so a failed Publish leaves published_ false and Changed silent.
bool DBusService::Publish(QDBusConnection connection) {
    connection_ = connection;
    if (!connection_.isConnected()) {
        std::fprintf(stderr, "t740lmx: no D-Bus session bus; the D-Bus interface is off\n");
        return false;
    }
    if (!connection_.registerObject(kPath, this,
                                    QDBusConnection::ExportAllSlots |
                                        QDBusConnection::ExportAllSignals |
                                        QDBusConnection::ExportAllProperties)) {
        std::fprintf(stderr, "t740lmx: cannot register %s on D-Bus\n", kPath);
        return false;
    }
    if (!connection_.registerService(kAppId)) {
        std::fprintf(stderr, "t740lmx: the D-Bus name %s is taken: %s\n", kAppId,
                     qPrintable(connection_.lastError().message()));
        connection_.unregisterObject(kPath);
        return false;
    }
    published_ = true;
    return true;
}

bool DBusService::Connected() const {
    return session_.Connected();
}

// Reads the live context rather than profile_. For example, currentProfile 2 while connected gives
// 3, and any state while disconnected gives 0.
uint DBusService::ActiveProfile() const {
    const int profile = session_.Context().currentProfile.load();
    return session_.Connected() && profile >= 0 ? uint(profile + 1) : 0;
}

QString DBusService::Layer() const {
    return session_.Context().layer.load() ? QStringLiteral("B") : QStringLiteral("A");
}

void DBusService::Changed(const QString& property, const QVariant& value) {
    if (!published_) return;
    QDBusMessage signal = QDBusMessage::createSignal(kPath, "org.freedesktop.DBus.Properties",
                                                     "PropertiesChanged");
    // The arguments are the interface name, a map holding the one changed property, and an empty
    // list of invalidated properties.
    signal << QString(kAppId) << QVariantMap{{property, value}} << QStringList();
    connection_.send(signal);
}

// Runs as a Part job, which does not make the worker busy. The result is handed back to this
// object on its own thread.
void DBusService::ReadFirmware() {
    // Its own read: the window's firmware check would offer the updater.
    session_.Worker().Post(
        DeviceWorker::Kind::Part, this,
        [context = &session_.Context()] { return CheckFirmware(*context).version; },
        [this](uint16_t version) {
            // The high byte is printed in hex and the low byte as two hex digits, so 0x0105 gives
            // "1.05". A version of 0 gives an empty text.
            const QString text =
                version ? QString::asprintf("%x.%02x", unsigned(version >> 8), version & 0xFFu)
                        : QString();
            if (text == firmware_) return;
            firmware_ = text;
            Changed("FirmwareVersion", firmware_);
        });
}

void DBusService::Fail(const QString& error, const QString& text) {
    // Only meaningful while a bus call is being handled, which each caller checks first.
    sendErrorReply(error, text);
}

void DBusService::SwitchProfile(uint profile) {
    // A call made directly rather than over the bus is ignored, since it has no message to answer.
    if (!calledFromDBus()) return;
    // The bus counts profiles from 1 to 3, and the session counts them from 0 to 2.
    if (profile < 1 || profile > 3)
        return Fail(ErrorName("InvalidArgument"), "the profile is 1, 2 or 3");
    if (!session_.Connected()) return Fail(ErrorName("NoKeyboard"), "no keyboard is connected");
    // The rule of every switch: never under the editor, and never over
    // changes nobody was asked about.
    const SwitchRequest request =
        RequestProfileSwitch(session_.Context(), int(profile - 1),
                             {window_.EditorOpen(), window_.ProfileManagerChanged()});
    if (request.Refused()) return Fail(ErrorName("Refused"), QString::fromStdString(request.refusal));
    // A bus caller cannot answer the question about pending changes, so the switch is refused
    // instead.
    if (!request.question.empty())
        return Fail(ErrorName("Refused"),
                    "the program holds changes not yet applied; apply or undo them first");
    // The delayed reply stops Qt from answering when this slot returns. The copied call and bus
    // let the callback answer once the switch has ended.
    setDelayedReply(true);
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    session_.SwitchProfile(request.profile, PendingChanges::None,
                           [call, bus](const SwitchOutcome& outcome) mutable {
                               bus.send(outcome.switched
                                            ? call.createReply()
                                            : call.createErrorReply(
                                                  ErrorName("Failed"),
                                                  QString::fromStdString(outcome.failure)));
                           });
}

void DBusService::Apply() {
    if (!calledFromDBus()) return;
    if (!session_.Connected()) return Fail(ErrorName("NoKeyboard"), "no keyboard is connected");
    setDelayedReply(true);
    const QDBusMessage call = message();
    QDBusConnection bus = connection();
    session_.Apply([call, bus](const ApplyResult& result) mutable {
        if (result.Ok()) {
            bus.send(call.createReply());
            return;
        }
        // Collects the save error and every message, joined with "; ". When there are none, it
        // says whether the save or the upload failed.
        QStringList why;
        if (!result.saveError.empty()) why << QString::fromStdString(result.saveError);
        for (const std::string& m : result.messages) why << QString::fromStdString(m);
        if (why.isEmpty()) why << (result.saved ? "the keyboard did not take the upload"
                                                : "the changes could not be saved");
        bus.send(call.createErrorReply(ErrorName("Failed"), why.join("; ")));
    });
}

void DBusService::WindowActivated(const QString& appId, const QString& title) {
    // Both texts are cut to kMaxWindowText characters before any matching.
    const QString app = appId.left(kMaxWindowText), text = title.left(kMaxWindowText);
    // The desktop's script is the backend where there is one; a call from
    // anywhere else goes straight to the switcher.
    if (auto* script = qobject_cast<DesktopScriptSource*>(switcher_.Source()))
        script->Tell(app, text);
    else
        switcher_.WindowActivated(app, text);
}

} // namespace t740
