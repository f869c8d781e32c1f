// A responder for FakePortmux that keeps parameter, information and key
// colour memory the way the keyboard does, for tests of code that reads
// back what it wrote.
#pragma once

#include "FakePortmux.h"

#include <array>
#include <mutex>
#include <vector>

namespace t740::fake {

struct MemoryKeyboard {
    std::mutex m;
    std::array<uint8_t, 44> info{};
    std::array<uint8_t, 512> params{};
    std::array<uint8_t, 4 * 512> colors{};
    std::array<uint8_t, 3 * 512> keyMaps{};
    std::array<uint8_t, 420> defaultKeyMap{};
    std::vector<uint8_t> macros = std::vector<uint8_t>(8192);
    bool failInfo = false;

    Responder AsResponder() {
        return [this](const Packet& r) { return Answer(r); };
    }
    Packet Answer(const Packet& r);
};

} // namespace t740::fake
