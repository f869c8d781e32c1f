// The static t740sim in the test's own process, bound without dlopen.
#include "core/device/Commands.h"
#include "core/device/DeviceLink.h"
#include "core/device/Result.h"
#include "sim/Simulator.h"

#include <array>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace t740;

namespace {

// The simulator is linked into this test and attached through its API table, with no library file
// loaded. After Unplug the link counts zero devices and a read fails with kResultNoDevice.
TEST(InProcess, TheStaticSimulatorAnswersThroughItsApiTable) {
    setenv("T740LMX_SIM", "socket=off", 1);
    sim::Instance().Reset(true);
    {
        DeviceLink link;
        const BindResult bound = link.Attach(sim::Api());
        ASSERT_TRUE(bound.ok) << bound.reason;
        EXPECT_EQ(bound.deviceCount, 1);
        std::array<uint8_t, kKeyMapSize> map{};
        map.fill(0x21);
        ASSERT_EQ(WriteKeyMap(link, map, 0), kResultOk);
        EXPECT_EQ(sim::Instance().ReadMemory(sim::Region::KeyMap, 0),
                  std::vector<uint8_t>(map.begin(), map.end()));
        sim::Instance().Unplug();
        EXPECT_EQ(link.DeviceCount(), 0);
        EXPECT_EQ(ReadKeyMap(link, map, 0), kResultNoDevice);
    }
    // The inner scope ends the link first, so End runs with no link attached.
    sim::Instance().End();
}

} // namespace
