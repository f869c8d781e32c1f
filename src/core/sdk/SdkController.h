// A controller as the SDK's clients see it, and its description in the
// layout of each protocol version.
#pragma once

#include "core/sdk/SdkPacket.h"

#include <cstdint>
#include <string>
#include <vector>

namespace t740::sdk {

inline constexpr int32_t kKeyboardType = 5;
inline constexpr int32_t kMatrixZone = 2;
inline constexpr uint32_t kNoLed = 0xFFFFFFFF;

struct Zone {
    std::string name;
    int32_t type = kMatrixZone;
    uint32_t ledCount = 0;
    // Rows by columns of zone-relative LED indices, kNoLed where no key is.
    uint32_t height = 0, width = 0;
    std::vector<uint32_t> map;
};

struct Led {
    std::string name;
    uint32_t value = 0;
};

struct Controller {
    int32_t type = kKeyboardType;
    std::string name, vendor, description, version, serial, location;
    std::vector<Mode> modes;
    int32_t activeMode = 0;
    std::vector<Zone> zones;
    std::vector<Led> leds; // in zone order
    std::vector<Color> colors;
};

// The payload of a controller data reply in layout `version` (0-5; later
// ones are answered in 5). Its first field is its own size.
std::vector<uint8_t> SerializeController(const Controller& c, uint32_t version);

} // namespace t740::sdk
