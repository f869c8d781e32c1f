// The top-level collections of a HID report descriptor: which usage page and
// usage each one names and which report ids belong to it. One hidraw node can
// carry several collections; their reports are told apart by report id.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace t740::portmux {

struct HidCollection {
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    std::vector<uint8_t> reportIds; // empty: the collection's reports carry no id byte
};

// Reads the application collections at the outermost level. A descriptor
// that is cut short or malformed yields the collections found before the
// fault; nothing is read past the end.
std::vector<HidCollection> ParseTopLevelCollections(std::span<const uint8_t> descriptor);

} // namespace t740::portmux
