// The program's D-Bus interface on a private bus, used as a script would:
// gdbus and busctl as child processes, the program in-process on the
// simulated keyboard.
#include "ChildProcess.h"
#include "WindowHarness.h"
#include "core/rules/RulesFile.h"
#include "core/util/AppId.h"
#include "core/util/AtomicFile.h"
#include "gui/dbus/DBusService.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/rules/DesktopScriptSource.h"
#include "gui/rules/PerAppProfiles.h"
#include "gui/rules/RulesWindow.h"

#include <QDBusConnection>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace t740;
using guitest::WaitUntil;

namespace {

// Runs the program's D-Bus service on a private dbus-daemon and calls it through gdbus, busctl and
// node as child processes, while the test thread keeps the program's events handled. SetUp starts
// the daemon, reads its address, connects under a fixed name and publishes the service once the
// simulated keyboard is on profile 1. Declared reduces introspection XML to comparable strings, so
// the installed interface file can be compared with what the live service offers. Tests cover
// properties and signals, refused calls, window activation rules and the shipped desktop scripts,
// each replayed on the bus.
struct Tool {
    bool finished = false;
    int exitCode = -1;
    std::string out, err;
};

// Names and signatures an introspection document declares, as
// "method SwitchProfile u", "property ActiveProfile u read", ...
QSet<QString> Declared(const QByteArray& xml, const QString& interfaceName) {
    QSet<QString> names;
    QXmlStreamReader r(xml);
    bool inside = false;
    QString member, signature;
    while (!r.atEnd()) {
        r.readNext();
        const auto name = r.name();
        // inside is true only between the start and end of the named interface, so the members of
        // other interfaces are skipped.
        if (r.isStartElement() && name == u"interface")
            inside = r.attributes().value("name") == interfaceName;
        if (!inside) continue;
        if (r.isStartElement() && (name == u"method" || name == u"signal")) {
            // The member name is kept until its end element, and the types of its args are added
            // in order between, so a method with two text args becomes "method WindowActivated
            // ss"; in and out args are not told apart.
            member = name.toString() + " " + r.attributes().value("name").toString();
            signature.clear();
        } else if (r.isStartElement() && name == u"arg") {
            signature += r.attributes().value("type").toString();
        } else if (r.isEndElement() && (name == u"method" || name == u"signal")) {
            names.insert(member + " " + signature);
        } else if (r.isStartElement() && name == u"property") {
            // Properties are recorded at their start element, together with their type and access.
            names.insert("property " + r.attributes().value("name").toString() + " " +
                         r.attributes().value("type").toString() + " " +
                         r.attributes().value("access").toString());
        } else if (r.isEndElement() && name == u"interface") {
            inside = false;
        }
    }
    return names;
}

class DBusInterface : public ::testing::Test, public guitest::WindowHarness {
protected:
    void SetUp() override {
        T740_SKIP_CHILDREN_UNDER_TSAN();
        Prepare("dbus", "socket=off");
        bus.setProgram("dbus-daemon");
        // --print-address=1 writes the bus address to standard output for the line read below, and
        // --nofork keeps the daemon a child that terminate can end.
        bus.setArguments({"--session", "--nofork", "--nopidfile", "--print-address=1"});
        bus.start();
        ASSERT_TRUE(bus.waitForStarted()) << "dbus-daemon is not installed";
        ASSERT_TRUE(WaitUntil([&] { return bus.canReadLine(); }, 10000));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, "t740-test-bus"));
        ASSERT_TRUE(connection->isConnected());

        ASSERT_TRUE(Launch());
        ASSERT_TRUE(Settled(1));
        // The service is published only after the keyboard has settled, so the first property
        // reads find it connected.
        ASSERT_TRUE(app->Bus().Publish(*connection));
    }
    void TearDown() override {
        if (app) Finish();
        // The test's connection is closed before the daemon is stopped.
        QDBusConnection::disconnectFromBus("t740-test-bus");
        bus.terminate();
        bus.waitForFinished(3000);
    }

    // A command line tool against the private bus, while the program's
    // events are handled (it answers the tool from this thread).
    Tool Run(const QString& program, QStringList args) {
        QProcess p;
        p.start(program, args);
        Tool t;
        // WaitUntil keeps the program's events handled while polling. Blocking in waitForFinished
        // here would keep the program from answering the tool.
        t.finished = p.waitForStarted(5000) &&
                     WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 15000);
        // On a start failure or timeout, the child is killed and the result keeps finished false,
        // exit code -1 and empty output.
        if (!t.finished) {
            p.kill();
            p.waitForFinished(2000);
            return t;
        }
        t.exitCode = p.exitCode();
        t.out = p.readAllStandardOutput().toStdString();
        t.err = p.readAllStandardError().toStdString();
        return t;
    }
    Tool Gdbus(const QString& method, const QStringList& args = {}) {
        return Run("gdbus", QStringList{"call", "--address", address, "--dest", kAppId,
                                        "--object-path", DBusService::kPath, "--method",
                                        method} +
                                args);
    }
    Tool Property(const QString& name) {
        // busctl prints a value as its type letter followed by the value, such as "u 1".
        return Run("busctl", {"--address=" + address, "get-property", kAppId, DBusService::kPath,
                              kAppId, name});
    }
    int KeyboardProfile() { return control.Memory(T740SIM_REGION_INFO)[10]; }

    QProcess bus;
    QString address;
    std::unique_ptr<QDBusConnection> connection;
};

TEST_F(DBusInterface, PropertiesAndASwitchAnsweredOnceTheKeyboardHasIt) {
    EXPECT_EQ(Property("Connected").out, "b true\n");
    // The property counts profiles from one, while keyboard memory holds 0 for the same profile.
    EXPECT_EQ(Property("ActiveProfile").out, "u 1\n");
    EXPECT_EQ(Property("Layer").out, "s \"A\"\n");
    // The firmware version arrives after connecting, so the property is read only once the service
    // has it.
    ASSERT_TRUE(WaitUntil([&] { return !app->Bus().FirmwareVersion().isEmpty(); }));
    EXPECT_EQ(Property("FirmwareVersion").out, "s \"1.05\"\n");
    EXPECT_NE(Property("LightingMode").out, "u 0\n");

    QProcess monitor;
    monitor.start("gdbus", {"monitor", "--address", address, "--dest", kAppId});
    ASSERT_TRUE(monitor.waitForStarted());
    // A 300 ms turn of the event loop gives the monitor time to subscribe before the call it is
    // meant to see.
    WaitUntil([] { return false; }, 300); // the monitor subscribes

    const Tool call = Gdbus(QString(kAppId) + ".SwitchProfile", {"2"});
    ASSERT_TRUE(call.finished);
    EXPECT_EQ(call.exitCode, 0) << call.err;
    EXPECT_EQ(call.out, "()\n");
    // The answer came after the keyboard's.
    EXPECT_EQ(KeyboardProfile(), 1);
    EXPECT_EQ(Property("ActiveProfile").out, "u 2\n");

    std::string seen;
    // Each read drains the monitor's output, so it is added to seen, and both the ProfileChanged
    // signal and the property change must turn up in it.
    EXPECT_TRUE(WaitUntil([&] {
        seen += monitor.readAllStandardOutput().toStdString();
        return seen.find(".ProfileChanged (uint32 2,)") != std::string::npos &&
               seen.find("'ActiveProfile': <uint32 2>") != std::string::npos;
    })) << seen;

    // The layer key on the keyboard.
    control.pressLayerKey();
    EXPECT_TRUE(WaitUntil([&] {
        seen += monitor.readAllStandardOutput().toStdString();
        return seen.find(".LayerChanged ('B',)") != std::string::npos;
    })) << seen;
    EXPECT_EQ(Property("Layer").out, "s \"B\"\n");

    // Apply with nothing to apply answers at once, and well.
    const Tool apply = Gdbus(QString(kAppId) + ".Apply");
    EXPECT_EQ(apply.exitCode, 0) << apply.err;

    // Unplugged: the property, the signal, and the error that says why.
    control.unplug();
    // Settled(0) waits until the program has seen the keyboard go.
    ASSERT_TRUE(Settled(0));
    EXPECT_EQ(Property("Connected").out, "b false\n");
    EXPECT_TRUE(WaitUntil([&] {
        seen += monitor.readAllStandardOutput().toStdString();
        return seen.find(".ConnectionChanged (false,)") != std::string::npos;
    })) << seen;
    // With no keyboard, both methods fail with the NoKeyboard error name and its message.
    for (const QString& method : {QString(kAppId) + ".SwitchProfile", QString(kAppId) + ".Apply"}) {
        const Tool refused =
            Gdbus(method, method.endsWith("Apply") ? QStringList{} : QStringList{"1"});
        EXPECT_NE(refused.exitCode, 0);
        EXPECT_NE(refused.err.find(std::string(kAppId) + ".Error.NoKeyboard"), std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find("no keyboard is connected"), std::string::npos) << refused.err;
    }
    monitor.kill();
    monitor.waitForFinished();
}

TEST_F(DBusInterface, WrongProfilesAndUnappliedChangesAreRefusedAndNothingSwitches) {
    const Tool wrong = Gdbus(QString(kAppId) + ".SwitchProfile", {"4"});
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_NE(wrong.err.find(".Error.InvalidArgument"), std::string::npos) << wrong.err;

    // With unapplied changes even profile 3 is refused, and the keyboard stays on its first
    // profile.
    Context().SetSettingsModified(true);
    const Tool held = Gdbus(QString(kAppId) + ".SwitchProfile", {"3"});
    EXPECT_NE(held.exitCode, 0);
    EXPECT_NE(held.err.find(".Error.Refused"), std::string::npos) << held.err;
    EXPECT_EQ(KeyboardProfile(), 0);
}

TEST_F(DBusInterface, WindowActivatedFollowsTheRulesAsAnyBackendWould) {
    // What the desktop scripts (KWin, GNOME Shell) call on each activation.
    std::filesystem::create_directories(RulesFilePath().parent_path());
    // The rule matches app ids like org.kde.* whose title matches *Dolphin*: org.kde.dolphin with
    // "Home — Dolphin" matches both, so profile 2, byte 1 in memory, is expected.
    ASSERT_TRUE(WriteFileAtomically(RulesFilePath(), "rule org.kde.* 2 \"*Dolphin*\"\n"));
    app->AppProfiles().Switcher().ReloadRules();
    ASSERT_TRUE(Idle()); // read on the device worker
    const Tool call = Gdbus(QString(kAppId) + ".WindowActivated", {"org.kde.dolphin", "Home — Dolphin"});
    EXPECT_EQ(call.exitCode, 0) << call.err;
    EXPECT_TRUE(WaitUntil([&] { return KeyboardProfile() == 1; }));
}

TEST_F(DBusInterface, TheInstalledDescriptionIsWhatTheProgramOffers) {
    // The installed interface file lies beside the data folder, in dbus-1/interfaces, under the
    // app id.
    QFile file(QString::fromStdString(
        (std::filesystem::path(T740_DATA_DIR).parent_path() / "dbus-1" / "interfaces" /
         (std::string(kAppId) + ".xml"))
            .string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QSet<QString> installed = Declared(file.readAll(), kAppId);
    const Tool live = Run("gdbus", {"introspect", "--address", address, "--dest", kAppId,
                                    "--object-path", DBusService::kPath, "--xml"});
    ASSERT_EQ(live.exitCode, 0) << live.err;
    const QSet<QString> offered = Declared(QByteArray::fromStdString(live.out), kAppId);
    // Equal sets mean that every member in the file is offered and every offered member is in the
    // file.
    EXPECT_EQ(offered, installed);
    EXPECT_TRUE(installed.contains("method SwitchProfile u"));
    EXPECT_TRUE(installed.contains("property ActiveProfile u read"));
    EXPECT_TRUE(installed.contains("signal ProfileChanged u"));
}

// The desktop scripts run in node against stand-ins for KWin and GNOME
// Shell; each D-Bus call they made is then made on the bus as they name it.
struct DesktopScript {
    const char* name;
    const char* shim;
    std::string script;
    const char* plasma; // the KWin variant; empty for GNOME Shell
};

void PrintTo(const DesktopScript& s, std::ostream* out) {
    *out << s.name;
}

// Adds the script parameter to the D-Bus fixture, so each script runs against a freshly published
// service.
class DesktopScripts : public DBusInterface, public ::testing::WithParamInterface<DesktopScript> {};

TEST_P(DesktopScripts, EachCallIsOneTheInterfaceOffersAndTheKeyboardFollows) {
    const DesktopScript& s = GetParam();
    if (QStandardPaths::findExecutable("node").isEmpty()) GTEST_SKIP() << "node is not installed";
    std::filesystem::create_directories(RulesFilePath().parent_path());
    // The games the scripts report are expected to match steam_app_*, which leads to profile 3,
    // byte 2 in memory.
    ASSERT_TRUE(WriteFileAtomically(RulesFilePath(), "rule steam_app_* 3\n"));
    app->AppProfiles().Switcher().ReloadRules();
    ASSERT_TRUE(Idle()); // read on the device worker
    DesktopScriptSource* gnome = nullptr;
    const QString help = QString::fromStdString(LookupText(TextKey("APP_PROFILES_GNOME_HELP"), 0));
    // An empty Plasma version marks the GNOME Shell variant.
    if (!*s.plasma) {
        // Until the extension calls, the rules window says how to enable it.
        auto source = std::make_unique<DesktopScriptSource>(DesktopScriptSource::Desktop::Gnome);
        gnome = source.get();
        app->AppProfiles().Switcher().SetSource(std::move(source));
        app->AppProfiles().OpenWindow();
        EXPECT_TRUE(app->AppProfiles().Window()->findChild<QLabel*>("status")->text().contains(help));
    }

    // node runs the shim, then the shipped script, with the Plasma major version added for the
    // KWin variant.
    QStringList args{QString(T740_SHIM_DIR) + "/" + s.shim,
                     QString(T740_SOURCE_DIR) + "/" + QString::fromStdString(s.script)};
    if (*s.plasma) args << s.plasma;
    const Tool run = Run("node", args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The shim prints the calls it recorded as one JSON array.
    const QJsonArray calls = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).array();
    ASSERT_EQ(calls.size(), 3) << run.out << " (the first window, the game, its new title)";

    QFile file(QString::fromStdString(
        (std::filesystem::path(T740_DATA_DIR).parent_path() / "dbus-1" / "interfaces" /
         (std::string(kAppId) + ".xml"))
            .string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QSet<QString> offered = Declared(file.readAll(), kAppId);
    // Each call starts with destination, path, interface and method. The KWin variant gives its
    // texts from index 4 on, while the GNOME variant gives the signature "(ss)" at index 4 and the
    // texts as an array at index 5.
    for (const QJsonValue& value : calls) {
        const QJsonArray call = value.toArray();
        ASSERT_EQ(call[0].toString(), kAppId);
        ASSERT_EQ(call[1].toString(), DBusService::kPath);
        ASSERT_EQ(call[2].toString(), kAppId);
        QStringList values;
        if (*s.plasma) {
            for (qsizetype i = 4; i < call.size(); ++i) values << call[i].toString();
        } else {
            ASSERT_EQ(call[4].toString(), "(ss)");
            for (const QJsonValue& v : call[5].toArray()) values << v.toString();
        }
        // The method must be declared with one text argument for each value passed, so two values
        // need a method whose signature is "ss".
        ASSERT_TRUE(offered.contains("method " + call[3].toString() + " " +
                                     QString("s").repeated(values.size())))
            << call[3].toString().toStdString() << " with " << values.size() << " texts";
        // The recorded call is replayed on the private bus with gdbus.
        const Tool sent = Gdbus(call[2].toString() + "." + call[3].toString(), values);
        ASSERT_EQ(sent.exitCode, 0) << sent.err;
    }
    EXPECT_TRUE(WaitUntil([&] { return KeyboardProfile() == 2; }));
    // The policy ends up holding the title from the last call, the game's new title.
    EXPECT_EQ(app->AppProfiles().Switcher().Policy().Title(), "Counter-Strike 2 - match");
    if (gnome) {
        // Once the extension has called, the GNOME source reports it was heard and the help text
        // leaves the rules window.
        EXPECT_TRUE(gnome->Heard());
        EXPECT_FALSE(
            app->AppProfiles().Window()->findChild<QLabel*>("status")->text().contains(help));
    }
}

// The same KWin script runs twice, once as Plasma 6 and once as Plasma 5, and the GNOME Shell
// extension runs once.
INSTANTIATE_TEST_SUITE_P(
    Shipped, DesktopScripts,
    ::testing::Values(
        DesktopScript{"KWinPlasma6", "kwin.js", "data/kwin/t740lmx-app-profiles/contents/code/main.js", "6"},
        DesktopScript{"KWinPlasma5", "kwin.js", "data/kwin/t740lmx-app-profiles/contents/code/main.js", "5"},
        DesktopScript{"GnomeShell", "gnome.mjs",
                      "data/gnome-shell/t740lmx-app-profiles@t740lmx.github.io/extension.js", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
