// The process-wide state that several parts of the application share.
#pragma once

#include "core/device/Commands.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace t740 {

class TextSource;

struct AppContext {
    std::atomic<int> connectionState{0}; // device count last applied; 0 = no keyboard
    std::atomic<int> macroCapacity{0};   // bytes of the keyboard's macro area
    std::atomic<int> currentProfile{-1}; // cached; -1 = not known
    std::atomic<bool> quietStart{false}; // do not open the window when a keyboard is found
    const TextSource* texts = nullptr;

    void SetDefaultKeyMap(const std::array<uint8_t, kKeyMapSize>& matrix) {
        std::lock_guard lock(defaultKeyMapMutex_);
        defaultKeyMap_ = matrix;
    }
    std::array<uint8_t, kKeyMapSize> DefaultKeyMapBytes() const {
        std::lock_guard lock(defaultKeyMapMutex_);
        return defaultKeyMap_;
    }

private:
    mutable std::mutex defaultKeyMapMutex_;
    std::array<uint8_t, kKeyMapSize> defaultKeyMap_{};
};

} // namespace t740
