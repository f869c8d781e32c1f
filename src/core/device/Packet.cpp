/*
 * Builds, seals and describes the keyboard's 64-byte packets, and names result codes for messages.
 * MakeRequest fills the header and payload, then calls SealPacket, which stores PacketChecksum in
 * bytes 1-2. CommandName and DescribePacket turn a packet's header back into text for traces.
 */
#include "core/device/Packet.h"

#include "core/device/Result.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace t740 {

// Bytes 0-2 are left out, so neither the report id nor the stored checksum feeds the sum.
// Sixty-one bytes sum to at most 61 × 255 = 15555, so the 16-bit mask drops nothing.
uint16_t PacketChecksum(const uint8_t* p) {
    uint32_t sum = 0;
    for (size_t i = packet::kCommand; i < kPacketSize; ++i) sum += p[i];
    return uint16_t(sum & 0xFFFF);
}

void SealPacket(uint8_t* p) {
    const uint16_t sum = PacketChecksum(p);
    // Low byte first: a sum of 0x0123 puts 0x23 in byte 1 and 0x01 in byte 2.
    p[packet::kChecksum] = uint8_t(sum & 0xFF);
    p[packet::kChecksum + 1] = uint8_t(sum >> 8);
}

Packet MakeRequest(uint8_t command, uint8_t length, uint16_t address,
                   std::span<const uint8_t> payload) {
    // Zero-initialised, so the payload bytes past a short payload add nothing to the checksum.
    Packet p{};
    p[packet::kReport] = kReportId;
    p[packet::kCommand] = command;
    p[packet::kLength] = length;
    p[packet::kAddress] = uint8_t(address & 0xFF);
    // Little-endian: address 0x1234 gives byte 5 = 0x34 and byte 6 = 0x12.
    p[packet::kAddress + 1] = uint8_t(address >> 8);
    p[packet::kStatus] = 0;
    const size_t n = std::min(payload.size(), kPacketPayloadSize);
    if (n) std::memcpy(p.data() + packet::kPayload, payload.data(), n);
    // Sealed after every field is set, because the checksum covers the command through the end of
    // the payload.
    SealPacket(p.data());
    return p;
}

std::string CommandName(uint8_t command) {
    switch (command) {
    case CMD_BEGIN:
        return "CMD_BEGIN";
    case CMD_END:
        return "CMD_END";
    case CMD_READ_INFO:
        return "CMD_READ_INFO";
    case CMD_WRITE_INFO:
        return "CMD_WRITE_INFO";
    case CMD_READ_PARAM:
        return "CMD_READ_PARAM";
    case CMD_WRITE_PARAM:
        return "CMD_WRITE_PARAM";
    case CMD_READ_KEYMAP:
        return "CMD_READ_KEYMAP";
    case CMD_WRITE_KEYMAP:
        return "CMD_WRITE_KEYMAP";
    case CMD_READ_MACROS:
        return "CMD_READ_MACROS";
    case CMD_WRITE_MACROS:
        return "CMD_WRITE_MACROS";
    case CMD_READ_DEFAULT_KEYMAP:
        return "CMD_READ_DEFAULT_KEYMAP";
    case CMD_READ_KEYCOLORS:
        return "CMD_READ_KEYCOLORS";
    case CMD_WRITE_KEYCOLORS:
        return "CMD_WRITE_KEYCOLORS";
    case CMD_BOOT:
        return "CMD_BOOT";
    // Commands without a case come out in hex: CMD_TEST (13) gives "cmd 0x0d".
    default: {
        char text[16];
        std::snprintf(text, sizeof text, "cmd 0x%02x", command);
        return text;
    }
    }
}

std::string DescribePacket(const uint8_t* p, size_t length) {
    // Input shorter than the 8-byte header, or a report id other than 4, gives an empty string.
    if (length < kPacketHeaderSize || p[packet::kReport] != kReportId) return {};
    char text[96];
    std::snprintf(text, sizeof text, "%s len=%u addr=0x%04x status=0x%02x",
                  CommandName(PacketCommand(p)).c_str(), PacketLength(p), PacketAddress(p),
                  PacketStatus(p));
    return text;
}

const char* DeviceResultName(DeviceResult result) {
    switch (result) {
    case kResultOk:
        return "done";
    case kResultNoDevice:
        return "no keyboard";
    case kResultWriteRefused:
        return "write refused";
    case kResultNoReply:
        return "no reply";
    case kResultBusy:
        return "keyboard busy (0xFF)";
    case kResultBusyFE:
        return "keyboard busy (0xFE)";
    case kResultBadProfile:
        return "profile index out of range";
    default:
        return "unknown result";
    }
}

} // namespace t740
