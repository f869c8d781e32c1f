// The desktop program on the session bus, for desktop scripts, shortcuts and
// the helpers of Wayland desktops. What changes the keyboard runs as a job
// on the device worker like any other, and the call is answered when the
// job has ended: with nothing, or with an error that says what failed. The
// interface is described in data/dbus/io.github.t740lmx.T740lmx.xml.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

namespace t740 {

class AutoSwitcher;
class DeviceSession;
class MainWindow;

class DBusService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.t740lmx.T740lmx")
    Q_PROPERTY(bool Connected READ Connected)
    Q_PROPERTY(uint ActiveProfile READ ActiveProfile)
    Q_PROPERTY(QString Layer READ Layer)
    Q_PROPERTY(QString FirmwareVersion READ FirmwareVersion)
    Q_PROPERTY(uint LightingMode READ LightingMode)
public:
    static constexpr const char* kPath = "/io/github/t740lmx/T740lmx";

    DBusService(DeviceSession& session, MainWindow& window, AutoSwitcher& switcher,
                QObject* parent = nullptr);
    ~DBusService() override;

    // Registers the object and takes the name; false, with one line on
    // stderr, when the bus is not there or the name is another's.
    bool Publish(QDBusConnection connection);

    bool Connected() const;
    uint ActiveProfile() const;
    QString Layer() const;
    QString FirmwareVersion() const { return firmware_; }
    uint LightingMode() const { return lightingMode_; }

public slots:
    void SwitchProfile(uint profile);
    void Apply();
    void WindowActivated(const QString& appId, const QString& title);

signals:
    void ProfileChanged(uint profile);
    void LayerChanged(const QString& layer);
    void ConnectionChanged(bool connected);

private:
    void Changed(const QString& property, const QVariant& value);
    void ReadFirmware();
    void Fail(const QString& error, const QString& text);

    DeviceSession& session_;
    MainWindow& window_;
    AutoSwitcher& switcher_;
    QDBusConnection connection_;
    bool published_ = false;
    bool connected_ = false;
    uint profile_ = 0;
    QString firmware_;
    uint lightingMode_ = 0;
};

} // namespace t740
