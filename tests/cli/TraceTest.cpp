// The --trace line format, which people paste into bug reports.
#include "cli/PacketTrace.h"
#include "core/device/Packet.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace t740;
using namespace t740::cli;
using Direction = PacketObserver::Direction;

namespace {

// The expected hex is built from the request's own bytes, so only the separators and the decoded
// comment after two spaces are fixed by hand.
TEST(Trace, CtrlLinesAreDirectionHexAndComment) {
    const Packet request = MakeRequest(CMD_WRITE_KEYMAP, 56, 0x0238);
    const std::string line =
        TraceLine(kTagCtrl, Direction::ToDevice, request.data(), request.size());
    std::string hex;
    for (size_t i = 0; i < request.size(); ++i) {
        char b[4];
        std::snprintf(b, sizeof b, i ? " %02x" : "%02x", request[i]);
        hex += b;
    }
    EXPECT_EQ(line, "> " + hex + "  CMD_WRITE_KEYMAP len=56 addr=0x0238 status=0x00");
    EXPECT_EQ(line.rfind("> 04 ", 0), 0u);

    // A reply is the same packet with the status set to 0xFF. It starts with "<", and the status
    // is printed as lower-case hex.
    Packet reply = request;
    reply[packet::kStatus] = 0xFF;
    const std::string back = TraceLine(kTagCtrl, Direction::FromDevice, reply.data(), reply.size());
    EXPECT_EQ(back.rfind("< 04 ", 0), 0u);
    EXPECT_NE(back.find("  CMD_WRITE_KEYMAP len=56 addr=0x0238 status=0xff"), std::string::npos);
}

// LED and CONS lines begin with their interface name. A CTRL packet whose first byte is 1 rather
// than 4 gets hex only, with no decoded comment.
TEST(Trace, OtherInterfacesStartWithTheirNameAndHaveNoComment) {
    const uint8_t status[] = {0x05, 0x02};
    EXPECT_EQ(TraceLine(kTagLed, Direction::ToDevice, status, 2), "LED > 05 02");
    const uint8_t code[] = {0x01, 0x04};
    EXPECT_EQ(TraceLine(kTagCons, Direction::FromDevice, code, 2), "CONS < 01 04");
    const uint8_t notReport[] = {0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(TraceLine(kTagCtrl, Direction::FromDevice, notReport, 8),
              "< 01 00 00 03 00 00 00 00");
}

// Each OnPacket call writes one newline-ended line, and only the n bytes it is given: the second
// call prints just "05".
TEST(Trace, TheObserverWritesWholeLines) {
    std::ostringstream err;
    PacketTrace trace(err);
    const uint8_t status[] = {0x05, 0x03};
    trace.OnPacket(kTagLed, Direction::ToDevice, {}, status, 2);
    trace.OnPacket(kTagLed, Direction::ToDevice, {}, status, 1);
    EXPECT_EQ(err.str(), "LED > 05 03\nLED > 05\n");
}

} // namespace
