// What the program does when the keyboard's firmware is too old: it says so
// and offers the maker's updater. OK opens the updater from the help folder
// through the desktop's opener, or says why it cannot; any other answer ends
// the program at once.
#pragma once

#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>

namespace t740 {

// The updater the check offers, a bare file name in the help folder.
inline constexpr const char* kVersionCheckUpdater =
    "-022A-V0104-27T31C_1-RGB-QN42BD-20190622-7261_A1_US_UK_BR.exe";

class FirmwarePrompt {
public:
    explicit FirmwarePrompt(std::filesystem::path helpFolder);

    // Asks, then opens the updater or ends the process.
    void Offer();

    // OK (true) or anything else; a message box without owner unless replaced.
    std::function<bool(const QString& text, const QString& title)> ask;
    // The desktop's opener; false when nothing could open the file.
    std::function<bool(const QUrl&)> open;
    // Why OK opened nothing; a message box without owner unless replaced.
    std::function<void(const QString& text, const QString& title)> tell;
    // Ends the process with this code, skipping the exit sequence.
    std::function<void(int)> endProcess;

private:
    std::filesystem::path helpFolder_;
};

} // namespace t740
