// The desktop program as it runs, in-process: the application with its
// device session, tray and main window on the simulated keyboard, with
// messages, questions, links and the run's end caught for the test to look
// at. The window's parts are found as Qt finds them: by type or by the
// skin key each control is named after.
#pragma once

#include "SimHarness.h"
#include "WaitUntil.h"
#include "core/app/AppContext.h"
#include "core/model/KeyMap.h"
#include "core/util/Paths.h"
#include "gui/desktop/Application.h"
#include "gui/desktop/SystemTray.h"
#include "gui/device/DeviceSession.h"
#include "gui/dialogs/AboutDialog.h"
#include "gui/main/KeyboardView.h"
#include "gui/main/MainWindow.h"
#include "gui/skin/ImageButton.h"

#include <QApplication>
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

    // Makes the application and starts it; false when it did not come up
    // with its tray icon.
    bool Launch() {
        Make();
        return Begin();
    }
    void Make() {
        app = std::make_unique<Application>(paths, options);
        window = &app->Window();
        session = &app->Session();
        tray = &app->Tray();
        app->Prompts().SetMessageSink([this](const QString& text, FrontEnd::MessageStyle style) {
            messages.push_back(text.toStdString());
            styles.push_back(style);
            busyBehind.push_back(!Button("FUNC_DEFAULT")->isEnabled());
        });
        app->Prompts().SetQuestionSink([this](const QString& q) {
            questions.push_back(q.toStdString());
            return answer;
        });
        app->Prompts().SetChoiceQuestion([this](const QString& q, const QString&, const QString&) {
            questions.push_back(q.toStdString());
            return writeChanges;
        });
        app->Prompts().SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        app->SetRunEnd([this] { ++runEnds; });
        // The offscreen platform has no tray; a test without one says so.
        tray->SetAvailabilityProbe([this] { return trayAvailable; });
    }
    bool Begin() {
        std::string error;
        if (!app->Start(&error)) return false;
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

    // Connected, the arrival's reads done and the window taking input: the
    // profile, Default and OK buttons are off while a job runs.
    bool Ready() {
        return Settled(1) && Idle() &&
               WaitUntil([this] { return Button("FUNC_PROFILE1")->isEnabled(); });
    }

    void Finish() {
        End();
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

    // The application goes, as at the end of a run.
    void End() {
        app.reset();
        window = nullptr;
        session = nullptr;
        tray = nullptr;
    }

    // The window's parts.
    ImageButton* Button(const char* skinKey) { return window->findChild<ImageButton*>(skinKey); }
    template <class Part> Part* Find(const QString& name = QString()) {
        return window->findChild<Part*>(name);
    }
    KeyboardView& View() { return *Find<KeyboardView>(); }
    // A key, G or Fn button by its number in the key tables.
    ImageButton* KeyButton(int number) { return View().Button(number); }
    // The about box, a window of its own while it is open.
    static AboutDialog* AboutBox() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* about = qobject_cast<AboutDialog*>(w)) return about;
        return nullptr;
    }

    AppContext& Context() { return session->Context(); }
    DeviceLink& Link() { return *Context().link; }
    int Profile() { return Context().currentProfile.load(); }

    std::filesystem::path folder;
    ProgramPaths paths;
    SessionOptions options;
    std::unique_ptr<Application> app;
    MainWindow* window = nullptr;
    DeviceSession* session = nullptr;
    SystemTray* tray = nullptr;
    simtest::Control control{};
    std::vector<std::string> messages;
    std::vector<FrontEnd::MessageStyle> styles;
    // Whether the window was still shown busy (progress picture turning,
    // Default grey) when each message showed.
    std::vector<bool> busyBehind;
    std::vector<std::string> questions;
    std::vector<QUrl> opened;
    bool answer = false;
    // The answer to "Write your changes to the keyboard?": Write, as preselected.
    bool writeChanges = true;
    int runEnds = 0;
    bool trayAvailable = true; // what the tray's probe answers
};

} // namespace t740::guitest
