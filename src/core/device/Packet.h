// The 64-byte packet of the keyboard's vendor protocol: report id 4, a
// 16-bit checksum of bytes 3-63, command, length, address, status, and 56
// bytes of payload. Used by the program and by the simulated keyboard.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace t740 {

inline constexpr size_t kPacketSize = 64;
inline constexpr size_t kPacketHeaderSize = 8;
inline constexpr size_t kPacketPayloadSize = 56;
inline constexpr uint8_t kReportId = 4;
inline constexpr uint8_t kStatusBusy = 0xFF;
inline constexpr uint8_t kStatusBusyFE = 0xFE;

enum Command : uint8_t {
    CMD_BEGIN = 1,
    CMD_END = 2,
    CMD_READ_INFO = 3,
    CMD_WRITE_INFO = 4,
    CMD_READ_PARAM = 5,
    CMD_WRITE_PARAM = 6,
    CMD_READ_KEYMAP = 7,
    CMD_WRITE_KEYMAP = 8,
    CMD_READ_MACROS = 9,
    CMD_WRITE_MACROS = 10,
    CMD_TEST = 13, // sent only by the main window's hidden test control
    CMD_READ_DEFAULT_KEYMAP = 15,
    CMD_READ_KEYCOLORS = 16,
    CMD_WRITE_KEYCOLORS = 17,
    CMD_BOOT = 0xEE,
};

using Packet = std::array<uint8_t, kPacketSize>;

namespace packet {
enum Offset : size_t {
    kReport = 0,
    kChecksum = 1,
    kCommand = 3,
    kLength = 4,
    kAddress = 5,
    kStatus = 7,
    kPayload = 8,
};
} // namespace packet

// Sum of bytes 3 to 63, low 16 bits.
uint16_t PacketChecksum(const uint8_t* packet);
// Computes the checksum into bytes 1-2; the other fields must be set first.
void SealPacket(uint8_t* packet);

// A zeroed request with the fields set, the payload copied and the checksum
// sealed. A payload longer than 56 bytes is cut.
Packet MakeRequest(uint8_t command, uint8_t length, uint16_t address,
                   std::span<const uint8_t> payload = {});

inline uint8_t PacketCommand(const uint8_t* p) {
    return p[packet::kCommand];
}
inline uint8_t PacketLength(const uint8_t* p) {
    return p[packet::kLength];
}
inline uint16_t PacketAddress(const uint8_t* p) {
    return uint16_t(p[packet::kAddress] | (p[packet::kAddress + 1] << 8));
}
inline uint8_t PacketStatus(const uint8_t* p) {
    return p[packet::kStatus];
}
inline uint16_t StoredChecksum(const uint8_t* p) {
    return uint16_t(p[packet::kChecksum] | (p[packet::kChecksum + 1] << 8));
}

// The command's name, for traces: "CMD_WRITE_KEYMAP", or "cmd 0x0c".
std::string CommandName(uint8_t command);
// A short decoded description of a packet: name, length, address, status.
std::string DescribePacket(const uint8_t* packet, size_t length);

} // namespace t740
