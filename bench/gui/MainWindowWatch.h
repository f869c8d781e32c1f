// What the window benchmarks watch on the X display (Xvfb will do): the
// program's main window being mapped, and its pixels showing the skin
// (painted). Painted is when three probes show what the skin's pictures hold
// there: the background, a key from the normal sheet and Apply, disabled,
// from the highlighted sheet.
#pragma once

#include "RunProgram.h"
#include "gui/desktop/SingleInstance.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace t740::bench {

using Clock = std::chrono::steady_clock;

// Starts `program --simulate` with its folders under `dir` and this
// environment's display, session bus (where a tray may be: without one the
// window minimises instead of hiding) and simulator settings
// (T740LMX_SIM=timing=1000 gives the keyboard a real line's pace); 0 when it
// cannot start.
inline pid_t StartSimulated(const std::filesystem::path& program,
                            const std::filesystem::path& dir) {
    std::vector<std::string> env = t740::testing::IsolatedEnvironment(dir);
    for (const char* name : {"DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "T740LMX_SIM"})
        if (const char* v = std::getenv(name)) env.push_back(std::string(name) + "=" + v);
    std::vector<std::string> args = {program.string(), "--simulate"};
    std::vector<char*> argp, envp;
    for (auto& a : args) argp.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argp.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argp[0], nullptr, nullptr, argp.data(), envp.data()) != 0) return 0;
    return pid;
}

inline double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline void Summary(const char* what, std::vector<double> values, const char* unit) {
    if (values.empty()) return;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    std::printf("%-24s median %7.1f %s   range %7.1f - %7.1f %s   (%zu runs)\n", what, median, unit,
                values.front(), values.back(), unit, n);
}

// A pixel of the window, in its own coordinates, and the colour it shows.
struct Probe {
    int x = 0, y = 0;
    QRgb rgb = 0;
};

// The probes of the main window, read from the skin in `skins`.
inline std::vector<Probe> MainWindowProbes(const std::filesystem::path& skins) {
    const IniFile skin = IniFile::Load(skins / skin::kMainSkin);
    const auto picture = [&](std::string_view name) {
        QImage image(QString::fromStdString((skins / name).string()));
        if (image.isNull()) {
            std::fprintf(stderr, "bench: cannot read %s\n", (skins / name).c_str());
            std::exit(1);
        }
        return image;
    };
    const QImage background = picture(ReadScreenValue(skin, skin::kScreenMain).value_or(""));
    const QImage normal = picture(skin::kMainSheets[0]);
    const QImage highlighted = picture(skin::kMainSheets[3]);
    // A button shows its sheet one pixel up and left of its own place; the
    // probes keep away from captions.
    const SkinRect key = ReadSkinRect(skin, skin::kButtonSection, "KEY_01E"); // A
    const SkinRect apply = ReadSkinRect(skin, skin::kButtonSection, "CONTROL2_APPLY");
    const int kx = key.x + 6, ky = key.y + 6, ax = apply.x + 4, ay = apply.y + 4;
    return {{640, 20, background.pixel(640, 20)},
            {kx, ky, normal.pixel(kx - 1, ky - 1)},
            {ax, ay, highlighted.pixel(ax - 1, ay - 1)}};
}

class MainWindowWatch {
public:
    MainWindowWatch() : x_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(x_)) {
            std::fprintf(stderr, "bench: no X display\n");
            std::exit(1);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(x_, root_, XCB_CW_EVENT_MASK, &mask);
        protocols_ = Atom("WM_PROTOCOLS");
        deleteWindow_ = Atom("WM_DELETE_WINDOW");
    }
    ~MainWindowWatch() { xcb_disconnect(x_); }

    // Earlier events go.
    void Drain() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(x_)) free(e);
    }

    // The first window mapped that is not a popup: the main window; 0 when
    // the display went away.
    xcb_window_t WaitMapped() {
        while (xcb_generic_event_t* e = xcb_wait_for_event(x_)) {
            xcb_window_t window = 0;
            if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
                if (!map->override_redirect) window = map->window;
            }
            free(e);
            if (window) return window;
        }
        return 0;
    }

    bool WaitUnmapped(xcb_window_t window) {
        while (xcb_generic_event_t* e = xcb_wait_for_event(x_)) {
            const bool gone = (e->response_type & 0x7F) == XCB_UNMAP_NOTIFY &&
                              reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window == window;
            free(e);
            if (gone) return true;
        }
        return false;
    }

    // Closes the window as a window manager does (the window hides itself).
    void Close(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols_;
        message.data.data32[0] = deleteWindow_;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(x_, false, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(x_);
    }

    // Waits until every probe shows its colour; false after `timeoutMs`.
    bool WaitPainted(xcb_window_t window, const std::vector<Probe>& probes, int timeoutMs) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            if (Shows(window, probes)) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }

private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            x_, xcb_intern_atom(x_, false, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : 0;
        free(reply);
        return atom;
    }

    bool Shows(xcb_window_t window, const std::vector<Probe>& probes) {
        xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
            x_, xcb_translate_coordinates(x_, window, root_, 0, 0), nullptr);
        if (!place) return false;
        const int left = place->dst_x, top = place->dst_y;
        free(place);
        for (const Probe& p : probes) {
            xcb_get_image_reply_t* image = xcb_get_image_reply(
                x_,
                xcb_get_image(x_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(left + p.x),
                              int16_t(top + p.y), 1, 1, ~0u),
                nullptr);
            if (!image) return false;
            uint32_t pixel = 0;
            if (xcb_get_image_data_length(image) >= 4)
                std::memcpy(&pixel, xcb_get_image_data(image), 4);
            free(image);
            if ((pixel & 0xFFFFFF) != (p.rgb & 0xFFFFFF)) return false;
        }
        return true;
    }

    xcb_connection_t* x_;
    xcb_window_t root_ = 0;
    xcb_atom_t protocols_ = 0, deleteWindow_ = 0;
};

} // namespace t740::bench
