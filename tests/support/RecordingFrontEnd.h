// A front end for core tests: records every call as a line of text.
#pragma once

#include "core/app/FrontEnd.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace t740::fake {

class RecordingFrontEnd : public FrontEnd {
public:
    // Any style other than TopMost is recorded with the "error: " label.
    void ShowMessage(const std::string& text, MessageStyle style) override {
        Record(std::string(style == MessageStyle::TopMost ? "topmost: " : "error: ") + text);
    }
    bool Ask(const std::string& question) override {
        Record("ask: " + question);
        return answer;
    }
    void RefreshKeyButtons() override { Record("refresh"); }
    // The hook runs after the line is recorded, so it already sees "reload" in Calls.
    void ReloadProfile() override {
        Record("reload");
        if (onReload) onReload();
    }
    void KeyboardDetached() override { Record("detached"); }
    void LayerChanged(int layer) override { Record("layer " + std::to_string(layer)); }
    void LightingChangedOnKeyboard() override { Record("lighting"); }
    void ShowTrayIcon(TrayIcon icon) override { Record("tray " + std::to_string(int(icon))); }
    void OpenWindow() override { Record("open"); }
    // Records nothing, unlike every other override.
    void WaitUntilInitialised() override {}

    // Returns a copy taken under the lock, so it can be read while another thread goes on
    // recording.
    std::vector<std::string> Calls() {
        std::lock_guard lock(m_);
        return calls_;
    }
    void Clear() {
        std::lock_guard lock(m_);
        calls_.clear();
    }

    // Returned by every Ask.
    bool answer = false;
    std::function<void()> onReload;

private:
    void Record(std::string line) {
        std::lock_guard lock(m_);
        calls_.push_back(std::move(line));
    }
    std::mutex m_;
    std::vector<std::string> calls_;
};

} // namespace t740::fake
