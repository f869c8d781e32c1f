// The desktop program as it runs, in-process: its device session, tray and
// main window on the simulated keyboard, with messages, questions, links
// and the run's end caught for the test to look at.
#pragma once

#include "SimHarness.h"
#include "WaitUntil.h"
#include "core/app/AppContext.h"
#include "core/model/KeyMap.h"
#include "core/util/Paths.h"
#include "gui/desktop/SystemTray.h"
#include "gui/device/DeviceSession.h"
#include "gui/main/ControlIds.h"
#include "gui/main/MainWindow.h"

#include <QUrl>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace t740::guitest {

class WindowHarness {
public:
    // A folder of its own for the store, settings and sockets, and the
    // simulator's settings; English texts.
    void Prepare(const std::string& name, const std::string& simSettings) {
        using namespace std::chrono_literals;
        folder = std::filesystem::temp_directory_path() /
                 ("t740-" + name + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "run");
        std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
        setenv("LC_ALL", "C", 1);
        setenv("T740LMX_SIM", simSettings.c_str(), 1);
        unsetenv("T740LMX_SIM_STATE");
        paths = ProgramPaths::In(T740_DATA_DIR);
        options.storeFolder = folder / "store";
        options.programFolder = paths.folder;
        options.transportLibrary = kSimulatorLibrary;
        options.timing = ExchangeTiming{200ms, 10ms, 201ms};
    }

    // Makes the three parts and starts the window; false when it did not
    // come up with its tray icon.
    bool Launch() {
        Make();
        return Begin();
    }
    void Make() {
        session = std::make_unique<DeviceSession>(options);
        tray = std::make_unique<SystemTray>(paths.skinFolder);
        window = std::make_unique<MainWindow>(paths, *session, *tray);
        window->SetMessageSink([this](const QString& text, FrontEnd::MessageStyle style) {
            messages.push_back(text.toStdString());
            styles.push_back(style);
            busyBehind.push_back(!window->Control(ids::kDefault)->isEnabled());
        });
        window->SetQuestionSink([this](const QString& q) {
            questions.push_back(q.toStdString());
            return answer;
        });
        window->SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        window->SetRunEnd([this] { ++runEnds; });
    }
    bool Begin() {
        std::string error;
        if (!window->Start(&error)) return false;
        control = simtest::Control::Find();
        return control.plug && control.unplug && control.pressLayerKey &&
               WaitUntil([this] { return tray->Shown(); });
    }

    // Waits until the window applied the keyboard's count `count`.
    bool Settled(int count) {
        return WaitUntil([this, count] {
            const TrayIcon icon = count ? TrayIcon::Connected : TrayIcon::Disconnected;
            return Context().connectionState == count && tray->Icon() == icon;
        });
    }

    // Waits until every device job posted so far ran and handed back its result.
    bool Idle() {
        const bool idle = WaitUntil([this] { return session->Worker().Idle(); });
        QCoreApplication::processEvents();
        return idle;
    }

    void Finish() {
        window.reset();
        tray.reset();
        session.reset();
        control.Renew();
        std::filesystem::remove_all(folder);
    }

    // The record the keyboard holds for `row` of `profile`.
    KeyAssignment OnKeyboard(int profile, KeyRow row) {
        const std::vector<uint8_t> bytes = control.Memory(T740SIM_REGION_KEYMAP, profile);
        EXPECT_EQ(bytes.size(), kDeviceKeyMapSize);
        AssignmentTable table{};
        DecodeKeyMap(ReadDeviceKeyMap(
                         std::span<const uint8_t, kDeviceKeyMapSize>(bytes.data(), bytes.size())),
                     Context().GetDefaultKeyMap(), table);
        return table[row];
    }

    AppContext& Context() { return session->Context(); }
    DeviceLink& Link() { return *Context().link; }
    int Profile() { return Context().currentProfile.load(); }

    std::filesystem::path folder;
    ProgramPaths paths;
    SessionOptions options;
    std::unique_ptr<DeviceSession> session;
    std::unique_ptr<SystemTray> tray;
    std::unique_ptr<MainWindow> window;
    simtest::Control control{};
    std::vector<std::string> messages;
    std::vector<FrontEnd::MessageStyle> styles;
    // Whether the window was still shown busy (progress picture turning,
    // Default grey) when each message showed.
    std::vector<bool> busyBehind;
    std::vector<std::string> questions;
    std::vector<QUrl> opened;
    bool answer = false;
    int runEnds = 0;
};

} // namespace t740::guitest
