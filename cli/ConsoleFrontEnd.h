// The core's front end on a terminal: messages go to stderr, questions are
// asked there when a person is at the terminal, and answered No otherwise
// unless --yes was given. The window reactions have nothing to show.
#pragma once

#include "core/app/FrontEnd.h"

#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

namespace t740::cli {

class ConsoleFrontEnd : public FrontEnd {
public:
    enum class Answer { No, Yes, AskTerminal };
    ConsoleFrontEnd(std::ostream& err, Answer answer);

    void ShowMessage(const std::string& text, MessageStyle style) override;
    bool Ask(const std::string& question) override;

    void RefreshKeyButtons() override {}
    void ReloadProfile() override {}
    void KeyboardDetached() override {}
    void LayerChanged(int) override {}
    void LightingChangedOnKeyboard() override {}
    void ShowTrayIcon(TrayIcon) override {}
    void OpenWindow() override {}
    void WaitUntilInitialised() override {}

    // Every message shown so far, in order.
    std::vector<std::string> Messages() const;
    // Prints one line to stderr, as messages are.
    void Say(const std::string& text);

private:
    std::ostream& err_;
    Answer answer_;
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

} // namespace t740::cli
