// Binds the simulated keyboard as a program would and prints the key map of
// profile 1 in hex: a second run for the persistence test.
#include "core/device/Commands.h"
#include "core/device/DeviceLink.h"
#include "core/device/Result.h"

#include <array>
#include <cstdio>

int main() {
    t740::DeviceLink link;
    const t740::BindResult bound = link.Bind(t740::kSimulatorLibrary);
    if (!bound.ok || bound.deviceCount != 1) return 2;
    std::array<uint8_t, t740::kKeyMapSize> map{};
    if (t740::ReadKeyMap(link, map, 1) != t740::kResultOk) return 3;
    for (uint8_t b : map) std::printf("%02x", b);
    std::printf("\n");
    return 0;
}
