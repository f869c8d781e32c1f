/*
 * Builds the keyboard's request packets and exchanges them over a DeviceLink, turning the reply's
 * status byte into a DeviceResult. Commands that fit one packet go through Single, which has
 * MakeRequest build the request. Longer transfers go through Chunked, which walks the address
 * range one payload at a time. Both paths go through Exchange, which reports every failure to the
 * link with NoteFailure before returning it.
 */
#include "core/device/Commands.h"

#include "core/device/DeviceLink.h"
#include "core/device/Packet.h"
#include "core/device/Result.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace t740 {

namespace {

// Exchanges a sealed request; turns a busy status into its code.
DeviceResult ExchangeResult(DeviceLink& link, const Packet& request, Packet& reply) {
    // Zeroed first, so any bytes a short reply does not fill read as 0 when Single or Chunked copy
    // the payload.
    reply.fill(0);
    uint32_t received = 0;
    const DeviceResult r =
        link.ExchangePacket(request.data(), request.size(), reply.data(), reply.size(), &received);
    if (r != kResultOk) return r;
    // The status byte is checked only once the transport has delivered a reply. Each of the two
    // busy values gets its own code.
    if (reply[packet::kStatus] == kStatusBusy) return kResultBusy;
    if (reply[packet::kStatus] == kStatusBusyFE) return kResultBusyFE;
    return kResultOk;
}

DeviceResult Exchange(DeviceLink& link, const Packet& request, Packet& reply) {
    const DeviceResult r = ExchangeResult(link, request, reply);
    // Busy answers are reported to the link too, not only transport failures.
    if (r != kResultOk) link.NoteFailure(r);
    return r;
}

DeviceResult Single(DeviceLink& link, uint8_t command, uint8_t length, uint16_t address,
                    std::span<const uint8_t> payload, uint8_t* out, size_t outLength) {
    const Packet request = MakeRequest(command, length, address, payload);
    // The keyboard needs a moment after the last write before it takes the
    // closing command.
    if (command == CMD_END || command == 12)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Packet reply;
    const DeviceResult r = Exchange(link, request, reply);
    // Copies outLength bytes from the payload whatever length the reply had. outLength must stay
    // within the packet's payload.
    if (r == kResultOk && out) std::memcpy(out, reply.data() + packet::kPayload, outLength);
    return r;
}

// Chunked transfer of count bytes at base + offset. For writes the request
// buffer is reused between chunks, so a short last chunk still carries the
// previous chunk's bytes past its length; the keyboard has always seen that.
DeviceResult Chunked(DeviceLink& link, uint8_t command, uint16_t base, const uint8_t* in,
                     uint8_t* out, size_t count) {
    Packet request{};
    request[packet::kReport] = kReportId;
    request[packet::kCommand] = command;
    request[packet::kStatus] = 0;
    // With count 420 and 56-byte payloads, this sends seven chunks of 56 bytes (392 in all) and
    // then one of 28. The offsets run 0, 56, … 392, so profile 1's map starts at address 512 and
    // its last chunk at 904.
    for (size_t offset = 0; offset < count; offset += kPacketPayloadSize) {
        const size_t length = std::min(kPacketPayloadSize, count - offset);
        // Truncated to 16 bits, so base + offset above 65535 wraps around.
        const uint16_t address = uint16_t(base + offset);
        request[packet::kLength] = uint8_t(length);
        // The address goes low byte first.
        request[packet::kAddress] = uint8_t(address & 0xFF);
        request[packet::kAddress + 1] = uint8_t(address >> 8);
        if (in) std::memcpy(request.data() + packet::kPayload, in + offset, length);
        // Sealed again for every chunk, because the length, the address and the payload change
        // between chunks.
        SealPacket(request.data());
        Packet reply;
        const DeviceResult r = Exchange(link, request, reply);
        // Stops at the first failure. Earlier chunks stay written on the keyboard, and out holds
        // only the chunks read before the failure.
        if (r != kResultOk) return r;
        if (out) std::memcpy(out + offset, reply.data() + packet::kPayload, length);
    }
    return kResultOk;
}

} // namespace

DeviceResult SendBegin(DeviceLink& link) {
    return Single(link, CMD_BEGIN, 0, 0, {}, nullptr, 0);
}
DeviceResult SendEnd(DeviceLink& link) {
    return Single(link, CMD_END, 0, 0, {}, nullptr, 0);
}
DeviceResult SendBareCommand(DeviceLink& link, uint8_t command) {
    // The command goes out with length 0 and address 0 and carries no payload.
    return Single(link, command, 0, 0, {}, nullptr, 0);
}

DeviceResult ReadInfoBlock(DeviceLink& link, std::span<uint8_t, kInfoBlockSize> out) {
    // The length field asks for the whole info block, and the whole block is copied out.
    return Single(link, CMD_READ_INFO, kInfoBlockSize, 0, {}, out.data(), kInfoBlockSize);
}

DeviceResult WriteInfoBlock(DeviceLink& link, std::span<const uint8_t, kInfoBlockSize> info) {
    return Single(link, CMD_WRITE_INFO, kInfoBlockSize, 0, info, nullptr, 0);
}

DeviceResult ReadParams(DeviceLink& link, std::span<uint8_t, 56> out, uint8_t length,
                        uint16_t address) {
    return Single(link, CMD_READ_PARAM, length, address, {}, out.data(), out.size());
}

DeviceResult WriteParams(DeviceLink& link, std::span<const uint8_t> data, uint16_t address) {
    // Data past one packet's payload is dropped without notice. Only the first n bytes are sent.
    const size_t n = std::min(data.size(), kPacketPayloadSize);
    return Single(link, CMD_WRITE_PARAM, uint8_t(n), address, data.first(n), nullptr, 0);
}

DeviceResult ReadKeyMap(DeviceLink& link, std::span<uint8_t, kKeyMapSize> out, int profile) {
    // A bad profile returns kResultBadProfile before any exchange, so nothing reaches the
    // keyboard.
    if (profile < 0 || profile >= kProfileCount) return kResultBadProfile;
    // Each profile's map sits at profile * 512, so profile 2 reads from address 1024.
    return Chunked(link, CMD_READ_KEYMAP, uint16_t(profile * kKeyMapStride), nullptr, out.data(),
                   kKeyMapSize);
}

DeviceResult WriteKeyMap(DeviceLink& link, std::span<const uint8_t, kKeyMapSize> map, int profile) {
    if (profile < 0 || profile >= kProfileCount) return kResultBadProfile;
    return Chunked(link, CMD_WRITE_KEYMAP, uint16_t(profile * kKeyMapStride), map.data(), nullptr,
                   kKeyMapSize);
}

DeviceResult ReadDefaultKeyMap(DeviceLink& link, std::span<uint8_t, kKeyMapSize> out) {
    return Chunked(link, CMD_READ_DEFAULT_KEYMAP, 0, nullptr, out.data(), kKeyMapSize);
}

DeviceResult ReadMacroArea(DeviceLink& link, std::span<uint8_t> out) {
    // An empty span returns kResultOk without sending a packet, as does the empty case of
    // WriteMacroArea.
    if (out.empty()) return kResultOk;
    return Chunked(link, CMD_READ_MACROS, 0, nullptr, out.data(), out.size());
}

DeviceResult WriteMacroArea(DeviceLink& link, std::span<const uint8_t> area) {
    if (area.empty()) return kResultOk;
    return Chunked(link, CMD_WRITE_MACROS, 0, area.data(), nullptr, area.size());
}

DeviceResult ReadKeyColors(DeviceLink& link, std::span<uint8_t, 56> out, uint8_t length,
                           int position, int page) {
    // Three bytes per position within a 512-byte page. Position 10 on page 1 gives 512 + 30 = 542.
    const auto address = uint16_t(page * kKeyColorPageStride + position * 3);
    return Single(link, CMD_READ_KEYCOLORS, length, address, {}, out.data(), out.size());
}

DeviceResult WriteKeyColors(DeviceLink& link, std::span<const uint8_t> data, int position,
                            int set) {
    const size_t n = std::min(data.size(), kPacketPayloadSize);
    const auto address = uint16_t(set * kKeyColorPageStride + position * 3);
    return Single(link, CMD_WRITE_KEYCOLORS, uint8_t(n), address, data.first(n), nullptr, 0);
}

DeviceResult SendBootPacket(DeviceLink& link) {
    // Built by hand: CMD_BOOT goes in both the command and the length field, and the packet is not
    // sealed. PostPacket sends it without waiting for a reply.
    Packet boot{};
    boot[packet::kReport] = kReportId;
    boot[packet::kCommand] = CMD_BOOT;
    boot[packet::kLength] = CMD_BOOT;
    return link.PostPacket(boot.data(), boot.size());
}

} // namespace t740
