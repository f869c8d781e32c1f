// The process-wide state that the application's operations share, and the
// places they reach: the keyboard, the front end, the texts, the folders.
#pragma once

#include "core/model/KeyMap.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>

namespace t740 {

class DeviceLink;
class FrontEnd;
class TextSource;

struct AppContext {
    std::atomic<int> connectionState{0};    // device count last applied; 0 = no keyboard
    std::atomic<int> macroCapacity{0};      // bytes of the keyboard's macro area
    std::atomic<int> currentProfile{-1};    // cached; -1 = not known
    std::atomic<bool> quietStart{false};    // do not open the window when a keyboard is found
    std::atomic<int> layer{0};              // G-key layer: 0 = A, 1 = B
    std::atomic<bool> verifyUploads{false}; // read each upload back and compare
    // Apply keeps the changes beside the store until the keyboard holds
    // them (the desktop program); otherwise the store takes them first.
    std::atomic<bool> stageChanges{false};
    // The changes span all three profiles (a restore): Apply writes them all.
    std::atomic<bool> allProfilesPending{false};

    DeviceLink* link = nullptr;
    FrontEnd* frontEnd = nullptr;
    const TextSource* texts = nullptr;
    std::filesystem::path storeFolder;   // profile store and colour set files
    std::filesystem::path programFolder; // skins, templates, help

    // The working model holds changes not yet on the keyboard. Each change
    // (set to true) counts, so that an upload can tell an edit made while it
    // ran from the state it uploaded.
    bool SettingsModified() const;
    void SetSettingsModified(bool modified);
    uint64_t ChangeCount() const;
    // Clears the flag unless a change was counted after `count` was taken.
    // True when cleared.
    bool ClearSettingsModified(uint64_t count);

    void SetDefaultKeyMap(const DefaultKeyMap& matrix) {
        std::lock_guard lock(defaultKeyMapMutex_);
        defaultKeyMap_ = matrix;
    }
    DefaultKeyMap GetDefaultKeyMap() const {
        std::lock_guard lock(defaultKeyMapMutex_);
        return defaultKeyMap_;
    }

private:
    void Announce(bool modified);

    mutable std::mutex modifiedMutex_;
    bool modified_ = false;
    uint64_t changeCount_ = 0;
    mutable std::mutex defaultKeyMapMutex_;
    DefaultKeyMap defaultKeyMap_ = BuiltInDefaultKeyMap();
};

} // namespace t740
