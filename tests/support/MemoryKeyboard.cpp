/*
 * Plays the keyboard's memory as a FakePortmux responder: each request's command, address and
 * length pick a region, writes copy the payload from byte 8 onward into it and reads answer with
 * up to 56 bytes from it. The struct's mutex lets a test inspect the arrays while the fake's calls
 * arrive from another thread.
 */
#include "MemoryKeyboard.h"

#include <algorithm>
#include <cstring>

namespace t740::fake {

Packet MemoryKeyboard::Answer(const Packet& r) {
    std::lock_guard lock(m);
    const uint8_t command = PacketCommand(r.data());
    // Capped at 56, the most payload one packet carries here, so a larger length field cannot copy
    // past the packet.
    const size_t length = std::min<size_t>(PacketLength(r.data()), 56);
    const size_t address = PacketAddress(r.data());
    // The reply payload is always 56 bytes: with 12 bytes left, as at address 500 of 512 params,
    // those 12 are followed by 44 zeros.
    auto copyOut = [&](const uint8_t* from, size_t available) {
        std::vector<uint8_t> data(56, 0);
        std::memcpy(data.data(), from, std::min<size_t>(56, available));
        return ReplyWith(r, 0, data);
    };
    switch (command) {
    case CMD_READ_INFO:
        if (failInfo) return ReplyWith(r, 0xFF);
        return copyOut(info.data(), info.size());
    case CMD_WRITE_INFO:
        // Always copies all 44 bytes, whatever the request's length says.
        std::memcpy(info.data(), r.data() + 8, 44);
        break;
    case CMD_READ_PARAM:
        // An address past the end falls through to a plain status 0 echo with an empty payload.
        if (address < params.size())
            return copyOut(params.data() + address, params.size() - address);
        break;
    case CMD_WRITE_PARAM:
        // An out-of-range parameter or colour write is dropped yet still acknowledged with status
        // 0, unlike key map and macro writes, which answer 0xFF.
        if (address + length <= params.size())
            std::memcpy(params.data() + address, r.data() + 8, length);
        break;
    case CMD_READ_KEYMAP:
        // Example: address 1530, length 8 reaches 1538, past the 1536-byte key maps, so the reply
        // is status 0xFF.
        if (address + length <= keyMaps.size()) return copyOut(keyMaps.data() + address, length);
        return ReplyWith(r, 0xFF);
    case CMD_WRITE_KEYMAP:
        if (address + length > keyMaps.size()) return ReplyWith(r, 0xFF);
        std::memcpy(keyMaps.data() + address, r.data() + 8, length);
        break;
    case CMD_READ_DEFAULT_KEYMAP:
        if (address + length <= defaultKeyMap.size())
            return copyOut(defaultKeyMap.data() + address, length);
        return ReplyWith(r, 0xFF);
    case CMD_READ_MACROS:
        if (address + length <= macros.size()) return copyOut(macros.data() + address, length);
        return ReplyWith(r, 0xFF);
    case CMD_WRITE_MACROS:
        if (address + length > macros.size()) return ReplyWith(r, 0xFF);
        std::memcpy(macros.data() + address, r.data() + 8, length);
        break;
    case CMD_WRITE_KEYCOLORS:
        if (address + length <= colors.size())
            std::memcpy(colors.data() + address, r.data() + 8, length);
        break;
    default:
        break;
    }
    // Acknowledgements of writes and unknown commands carry a zeroed payload, because ReplyWith
    // clears it.
    return ReplyWith(r, 0);
}

} // namespace t740::fake
