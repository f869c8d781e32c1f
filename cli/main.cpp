// t740ctl: the keyboard from the command line. For now it binds the
// transport and reports what it finds.
#include "core/device/Commands.h"
#include "core/device/DeviceLink.h"
#include "core/device/Result.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    bool simulate = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--simulate", 10) == 0) simulate = true;
    t740::DeviceLink link;
    const t740::BindResult bound = link.Bind(t740::TransportLibraryFile(simulate));
    if (!bound.ok) {
        std::fprintf(stderr, "t740ctl: %s\n", bound.reason.c_str());
        return 2;
    }
    std::printf("keyboards: %d\n", bound.deviceCount);
    if (bound.deviceCount == 0) return 2;
    std::array<uint8_t, t740::kInfoBlockSize> info{};
    const int r = t740::ReadInfoBlock(link, info);
    if (r != t740::kResultOk) {
        std::fprintf(stderr, "t740ctl: reading the information block failed: %s (%d)\n",
                     t740::DeviceResultName(r), r);
        return 3;
    }
    std::printf("firmware: %u.%02u\ncurrent profile: %u\n", info[9], info[8], info[10]);
    return 0;
}
