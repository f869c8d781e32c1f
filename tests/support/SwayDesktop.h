// A private Wayland desktop for tests: sway on its headless backend, with
// foot terminals of the test's own app ids, focus moved with swaymsg. sway
// refuses to run as root: under root it runs as nobody, in a runtime folder
// of nobody's that root can still reach.
#pragma once

#include "WaitUntil.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <filesystem>
#include <list>
#include <string>
#include <unistd.h>

namespace t740::test {

class SwayDesktop {
public:
    // Why the desktop could not be had; empty once it runs.
    std::string Start(const std::filesystem::path& folder) {
        for (const char* tool : {"sway", "swaymsg", "foot", "setpriv"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return std::string(tool) + " is not installed";
        runtime_ = folder / "wayland";
        std::filesystem::create_directories(runtime_);
        // Leaves only owner read, write and execute (0700) on the runtime folder.
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        // Under root the folder goes to the same uid and gid that Command passes to setpriv.
        if (geteuid() == 0 && chown(runtime_.c_str(), kNobody, kNobody) != 0)
            return "cannot hand the runtime folder to nobody";
        const std::filesystem::path config = runtime_ / "config";
        // An empty file, so sway runs with a configuration of its own that sets nothing.
        FILE* f = std::fopen(config.c_str(), "w");
        if (!f) return "cannot write the sway configuration";
        std::fclose(f);
        sway_.setProcessEnvironment(Environment());
        sway_.setProgram(geteuid() == 0 ? "setpriv" : "sway");
        // Example: without root the arguments are "-c config", since the program is sway itself;
        // under root they are the three setpriv options followed by "sway -c config".
        sway_.setArguments(Command({"sway", "-c", Q(config)}));
        sway_.start();
        // Both the display socket and the IPC socket must exist, since OpenClient needs the first
        // and swaymsg the second.
        if (!Until([&] { return !Socket().empty() && !IpcSocket().empty(); }))
            return "sway did not start: " + sway_.readAllStandardError().toStdString();
        return {};
    }
    ~SwayDesktop() {
        // Clients go before the compositor they are drawn on.
        for (QProcess& p : clients_) Stop(p);
        Stop(sway_);
    }

    // The Wayland display's socket, as an absolute path.
    std::string Socket() const { return Find("wayland-", ""); }

    // A terminal with this app id; true once sway shows it.
    bool OpenClient(const QString& appId) {
        // A list, so references to the QProcesses already started stay valid as more are added.
        QProcess& p = clients_.emplace_back();
        QProcessEnvironment env = Environment();
        // Only the socket's file name, which the client resolves in XDG_RUNTIME_DIR.
        env.insert("WAYLAND_DISPLAY", Q(std::filesystem::path(Socket()).filename()));
        p.setProcessEnvironment(env);
        p.setProgram(geteuid() == 0 ? "setpriv" : "foot");
        // The long sleep keeps the terminal, and so the window, open while the test runs.
        p.setArguments(Command({"foot", "-a", appId, "sh", "-c", "sleep 600"}));
        p.start();
        return Until([&] {
            // Matches the text swaymsg prints for the tree, so it depends on that output's spacing
            // and quoting.
            return Swaymsg({"-t", "get_tree"}).find("\"app_id\": \"" + appId.toStdString() + "\"") !=
                   std::string::npos;
        });
    }
    bool Focus(const QString& appId) {
        // Success is read from swaymsg's reply; no matching window gives a reply without
        // "success": true, hence false.
        return Swaymsg({"[app_id=\"" + appId + "\"] focus"}).find("\"success\": true") !=
               std::string::npos;
    }

private:
    // Matches the ids in Command's setpriv options.
    static constexpr uid_t kNobody = 65534;
    static QString Q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", Q(runtime_));
        env.insert("HOME", Q(runtime_));
        env.insert("WLR_BACKENDS", "headless");
        env.insert("WLR_RENDERER", "pixman");
        env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
        // Removed so sway and its clients do not attach to a display the test process itself runs
        // under.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        return env;
    }
    // The command, run as nobody under root.
    static QStringList Command(QStringList command) {
        if (geteuid() != 0) return command.mid(1);
        return QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + command;
    }
    // Returns the first entry whose name starts with `prefix`, does not contain ".lock" and ends
    // with `suffix`; a missing folder yields no entries, so the result is empty.
    std::string Find(const std::string& prefix, const std::string& suffix) const {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(runtime_, ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(prefix, 0) == 0 && name.find(".lock") == std::string::npos &&
                (suffix.empty() || name.ends_with(suffix)))
                return e.path().string();
        }
        return {};
    }
    std::string IpcSocket() const { return Find("sway-ipc.", ".sock"); }
    // Waits at most five seconds and returns whatever was printed by then.
    std::string Swaymsg(const QStringList& args) const {
        QProcess p;
        QProcessEnvironment env = Environment();
        env.insert("SWAYSOCK", QString::fromStdString(IpcSocket()));
        p.setProcessEnvironment(env);
        p.start("swaymsg", args);
        p.waitForFinished(5000);
        return p.readAllStandardOutput().toStdString();
    }
    // Polls through WaitUntil, so the test's event loop keeps turning between checks.
    template <typename F> static bool Until(F done, int limitMs = 10000) {
        return guitest::WaitUntil(done, limitMs);
    }
    // Gives each process three seconds to exit after terminate before it is killed.
    static void Stop(QProcess& p) {
        p.terminate();
        if (!p.waitForFinished(3000)) p.kill();
        p.waitForFinished(1000);
    }

    std::filesystem::path runtime_;
    QProcess sway_;
    std::list<QProcess> clients_;
};

} // namespace t740::test
