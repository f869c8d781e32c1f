/*
 * Answers the vendor protocol's requests against a Memory value and builds a new keyboard's
 * memory. HandleRequest recognises the boot packet first, checks report id and checksum, then
 * serves session, info and range commands; range commands go through Address, which maps a command
 * and 16-bit address to a bounded span of one region. The returned Answer holds the sealed reply
 * and flags telling the caller whether memory changed, a commit is due or the keyboard leaves for
 * its boot loader.
 */
#include "sim/Firmware.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace t740::sim {

namespace {

constexpr size_t kInfoFirmware = 8;
constexpr size_t kInfoProfile = 10;
constexpr size_t kInfoMacroUnits = 11;
constexpr size_t kInfoModes = 12;
// Key maps and colour pages are addressed as page * 512 + offset; e.g. key map address 1030 is
// profile 2, offset 6.
constexpr uint16_t kPage = 512; // stride of key maps and colour pages

// A range of one memory region addressed by a request.
struct Span {
    uint8_t* data = nullptr;
    size_t length = 0;
};

// The memory a command addresses, or an empty span when the length or the
// address reach outside it.
Span Address(Memory& m, uint8_t command, uint8_t length, uint16_t address) {
    // A span is returned only when all length bytes fit in the region; e.g. a 10-byte read at
    // parameter address 250 reaches 260 > 256 and is refused.
    if (length == 0 || length > kPacketPayloadSize) return {};
    auto within = [&](uint8_t* base, size_t size, size_t offset) {
        return offset + length <= size ? Span{base + offset, length} : Span{};
    };
    switch (command) {
    case CMD_READ_PARAM:
    case CMD_WRITE_PARAM:
        return within(m.params.data(), m.params.size(), address);
    case CMD_READ_KEYMAP:
    case CMD_WRITE_KEYMAP:
        if (address / kPage >= kProfileCount) return {};
        return within(m.keyMaps[address / kPage].data(), kKeyMapSize, address % kPage);
    case CMD_READ_DEFAULT_KEYMAP:
        // Read-only: no write command reaches it.
        return within(const_cast<uint8_t*>(DefaultKeyMap().data()), kKeyMapSize, address);
    case CMD_READ_MACROS:
    case CMD_WRITE_MACROS:
        return within(m.macros.data(), m.macros.size(), address);
    case CMD_READ_KEYCOLORS:
    case CMD_WRITE_KEYCOLORS:
        if (address / kPage >= kColorPages) return {};
        return within(m.colors[address / kPage].data(), kColorPageBytes, address % kPage);
    default:
        return {};
    }
}

bool IsWrite(uint8_t command) {
    return command == CMD_WRITE_PARAM || command == CMD_WRITE_KEYMAP ||
           command == CMD_WRITE_MACROS || command == CMD_WRITE_KEYCOLORS;
}

} // namespace

bool IsBootPacket(const Packet& request) {
    return request[packet::kReport] == kReportId && request[packet::kCommand] == CMD_BOOT &&
           request[packet::kLength] == CMD_BOOT;
}

// Only the header bytes are copied, so the payload stays zero; sealing comes after the status is
// set.
Packet StatusReply(const Packet& request, uint8_t status) {
    Packet reply{};
    std::memcpy(reply.data(), request.data(), packet::kPayload);
    reply[packet::kReport] = kReportId;
    reply[packet::kStatus] = status;
    SealPacket(reply.data());
    return reply;
}

Memory FactoryMemory() {
    Memory m;
    SetFirmwareVersion(m, kDefaultFirmware);
    m.info[kInfoProfile] = 0;
    uint8_t mode = 1;
    // Writes modes 1 to 18 into info bytes 12 to 29; byte 30 then gets 20.
    for (size_t i = kInfoModes; mode <= 18; ++i) m.info[i] = mode++;
    m.info[kInfoModes + 18] = 20;
    SetMacroCapacity(m, kDefaultMacroUnits);
    // An empty macro list, names included: AA 55, size 16, count 0, names 1.
    const uint8_t emptyArea[8] = {0xAA, 0x55, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00};
    std::memcpy(m.macros.data(), emptyArea, sizeof emptyArea);
    // The block a lighting restore writes: mode 1, brightness 5, speed 3,
    // direction 0, multicolour, white.
    const uint8_t block[8] = {1, 5, 3, 0, 255, 255, 255, 255};
    for (int p = 0; p < kProfileCount; ++p) std::memcpy(&m.params[p * kBlockSize], block, 8);
    for (auto& map : m.keyMaps) map = DefaultKeyMap();
    for (auto& page : m.colors)
        for (size_t k = 0; k < kKeyPositions; ++k) page[k * 3] = 0xFF;
    return m;
}

uint16_t FirmwareVersion(const Memory& m) {
    // Little-endian: 0x0105 is stored as 0x05 at byte 8 and 0x01 at byte 9.
    return uint16_t(m.info[kInfoFirmware] | (m.info[kInfoFirmware + 1] << 8));
}

void SetFirmwareVersion(Memory& m, uint16_t version) {
    m.info[kInfoFirmware] = uint8_t(version & 0xFF);
    m.info[kInfoFirmware + 1] = uint8_t(version >> 8);
}

void SetMacroCapacity(Memory& m, uint8_t units) {
    m.info[kInfoMacroUnits] = units;
    // resize keeps the existing prefix and zero-fills any growth; 64 units give 8192 bytes.
    m.macros.resize(size_t(units) * kMacroUnit, 0);
}

const uint8_t* CurrentBlock(const Memory& m) {
    // An out-of-range profile byte is clamped to the last profile, so a block is always addressed.
    const size_t profile = std::min<size_t>(m.info[kInfoProfile], kProfileCount - 1);
    return &m.params[profile * kBlockSize];
}

uint8_t* CurrentBlock(Memory& m) {
    return const_cast<uint8_t*>(CurrentBlock(static_cast<const Memory&>(m)));
}

uint8_t NextMode(const Memory& m) {
    const uint8_t current = CurrentBlock(m)[0];
    const auto begin = m.info.begin() + kInfoModes;
    std::vector<uint8_t> modes;
    // Zero bytes are skipped. With the factory list, mode 18 steps to 20 and 20 wraps to 1; a mode
    // missing from the list also gives the first, and an empty list keeps the current mode.
    std::copy_if(begin, m.info.end(), std::back_inserter(modes), [](uint8_t v) { return v; });
    if (modes.empty()) return current;
    auto it = std::find(modes.begin(), modes.end(), current);
    return it == modes.end() || ++it == modes.end() ? modes.front() : *it;
}

Answer HandleRequest(Memory& m, const Packet& request) {
    Answer a;
    const uint8_t command = PacketCommand(request.data());
    const uint8_t length = PacketLength(request.data());
    const uint16_t address = PacketAddress(request.data());
    // The boot packet carries no checksum: it is known by its two 0xEE bytes.
    if (IsBootPacket(request)) {
        a.replied = false;
        a.boot = true;
        return a;
    }
    // The reply starts as a busy echo of the header, which a bad report id or checksum leaves as
    // is.
    a.reply = StatusReply(request, kStatusBusy);
    const bool valid = request[packet::kReport] == kReportId &&
                       StoredChecksum(request.data()) == PacketChecksum(request.data());
    if (!valid) {
        SealPacket(a.reply.data());
        return a;
    }
    const uint8_t* payload = request.data() + packet::kPayload;
    uint8_t* out = a.reply.data() + packet::kPayload;
    bool ok = false;
    switch (command) {
    case CMD_BEGIN:
    case CMD_END:
    case 11:
    case 12:
    case 13:
    case 14:
        // Nothing to do but acknowledge; the end of a session is when the
        // keyboard keeps what was written.
        ok = length == 0 && address == 0;
        // Of these commands, only CMD_END with no length and no address asks for a commit.
        a.commit = ok && command == CMD_END;
        break;
    case CMD_READ_INFO:
        ok = length == kInfoBlockSize && address == 0;
        if (ok) std::memcpy(out, m.info.data(), kInfoBlockSize);
        break;
    case CMD_WRITE_INFO:
        // Only the current profile can be changed this way.
        ok = length == kInfoBlockSize && address == 0 && payload[kInfoProfile] < kProfileCount;
        if (ok) {
            a.changed = m.info[kInfoProfile] != payload[kInfoProfile];
            m.info[kInfoProfile] = payload[kInfoProfile];
            a.commit = true;
        }
        break;
    default: {
        const Span span = Address(m, command, length, address);
        ok = span.data != nullptr;
        if (!ok) break;
        if (IsWrite(command)) {
            // changed is set only when the written bytes differ, so rewriting the same data
            // reports no change.
            a.changed = !std::equal(payload, payload + span.length, span.data);
            std::memcpy(span.data, payload, span.length);
        } else {
            std::memcpy(out, span.data, span.length);
        }
        break;
    }
    }
    a.reply[packet::kStatus] = ok ? 0 : kStatusBusy;
    if (!ok) std::fill(out, out + kPacketPayloadSize, 0);
    SealPacket(a.reply.data());
    return a;
}

} // namespace t740::sim
