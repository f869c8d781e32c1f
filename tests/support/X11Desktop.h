// A private X desktop for tests: Xvfb on a display number it picks itself,
// a window manager that keeps _NET_ACTIVE_WINDOW, and plain windows of the
// test's own whose class and title it sets. Focus moves with xdotool, as a
// user's desktop would move it.
#pragma once

#include "WaitUntil.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace t740::test {

class X11Desktop {
public:
    // Why the desktop could not be had; empty once it runs.
    std::string Start(const std::filesystem::path& folder) {
        for (const char* tool : {"Xvfb", "openbox", "xdotool"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                return std::string(tool) + " is not installed";
        const std::filesystem::path numberFile = folder / "display";
        // -displayfd: the server takes a free number and writes it when ready.
        server_.start("sh", {"-c", "exec Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>'" +
                                       QString::fromStdString(numberFile.string()) + "'"});
        QElapsedTimer t;
        t.start();
        std::string number;
        while (t.elapsed() < 10000) {
            FILE* f = std::fopen(numberFile.c_str(), "r");
            char line[16] = {};
            if (f) {
                if (std::fgets(line, sizeof line, f)) number = line;
                std::fclose(f);
            }
            if (!number.empty() && number.back() == '\n') break;
            QThread::msleep(10);
        }
        if (number.empty() || number.back() != '\n') return "Xvfb did not start";
        number.pop_back();
        display_ = ":" + number;
        connection_ = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(connection_)) return "cannot connect to " + display_;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString::fromStdString(display_));
        wm_.setProcessEnvironment(env);
        wm_.start("openbox", {"--sm-disable"});
        // The window manager is there once it names itself on the root window.
        if (!Until([&] { return Word(root_, "_NET_SUPPORTING_WM_CHECK") != 0; }))
            return "the window manager did not start";
        return {};
    }
    ~X11Desktop() {
        if (connection_) xcb_disconnect(connection_);
        for (QProcess* p : {&wm_, &server_}) {
            p->terminate();
            if (!p->waitForFinished(3000)) p->kill();
            p->waitForFinished(1000);
        }
    }

    const std::string& Display() const { return display_; }

    // A mapped top-level window of the class and title given; its id once
    // the window manager manages it.
    uint32_t OpenWindow(const std::string& instance, const std::string& wmClass,
                        const std::string& title) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const uint32_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 200, 150, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const std::string classBytes = instance + '\0' + wmClass + '\0';
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, uint32_t(classBytes.size()), classBytes.data());
        SetTitle(window, title);
        // A window mapped while the window manager is still starting can be
        // missed by it: mapped again, it is taken.
        for (int attempt = 0; attempt < 10; ++attempt) {
            xcb_unmap_window(connection_, window);
            xcb_map_window(connection_, window);
            xcb_flush(connection_);
            if (Until([&] { return Managed(window); }, 1000)) break;
        }
        return window;
    }
    void SetTitle(uint32_t window, const std::string& title) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_NAME"),
                            Atom("UTF8_STRING"), 8, uint32_t(title.size()), title.data());
        xcb_flush(connection_);
    }

    // xdotool with these arguments on this display; true when it succeeded.
    bool Xdotool(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString::fromStdString(display_));
        p.setProcessEnvironment(env);
        p.start("xdotool", args);
        return p.waitForFinished(10000) && p.exitCode() == 0;
    }
    bool Activate(uint32_t window) {
        return Xdotool({"windowactivate", "--sync", QString::number(window)});
    }
    uint32_t Active() { return Word(root_, "_NET_ACTIVE_WINDOW"); }

private:
    template <typename F> static bool Until(F done, int limitMs = 10000) {
        return guitest::WaitUntil(done, limitMs);
    }
    uint32_t Atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, uint16_t(std::strlen(name)), name),
            nullptr);
        const uint32_t atom = r ? r->atom : 0;
        std::free(r);
        return atom;
    }
    uint32_t Word(uint32_t window, const char* property, size_t index = 0, size_t* count = nullptr) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, Atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0,
                             4096),
            nullptr);
        uint32_t word = 0;
        const size_t n = r ? size_t(xcb_get_property_value_length(r)) / 4 : 0;
        if (count) *count = n;
        if (r && index < n)
            std::memcpy(&word, static_cast<const char*>(xcb_get_property_value(r)) + 4 * index, 4);
        std::free(r);
        return word;
    }
    bool Managed(uint32_t window) {
        size_t n = 0;
        Word(root_, "_NET_CLIENT_LIST", 0, &n);
        for (size_t i = 0; i < n; ++i)
            if (Word(root_, "_NET_CLIENT_LIST", i) == window) return true;
        return false;
    }

    QProcess server_, wm_;
    std::string display_;
    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
};

} // namespace t740::test
