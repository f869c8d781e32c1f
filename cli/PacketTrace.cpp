/*
 * Turns every packet into one trace line and writes it to the error stream. TraceLine builds the
 * line: a tag prefix for interfaces other than CTRL, a direction mark, the bytes in hex and, for
 * CTRL packets, DescribePacket's comment. OnPacket formats the line before taking the mutex and
 * holds the mutex only for the write, so lines from different threads never interleave.
 */
#include "cli/PacketTrace.h"

#include "core/device/Packet.h"

#include <ostream>

namespace t740::cli {

namespace {

// The tag's letters: "CTRL", "CONS", "LED", "STAT".
std::string TagName(uint32_t tag) {
    std::string name;
    // Reads the tag's four bytes from the most significant one down and skips zero bytes, so a tag
    // with one zero byte gives three letters.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((tag >> shift) & 0xFF);
        if (c != 0) name.push_back(c);
    }
    return name;
}

} // namespace

std::string TraceLine(uint32_t tag, PacketObserver::Direction direction, const uint8_t* bytes,
                      size_t length) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string line;
    // Three characters per byte (two digits and a space) plus room for the prefix and the comment.
    line.reserve(length * 3 + 64);
    if (tag != kTagCtrl) line = TagName(tag) + ' ';
    line += direction == PacketObserver::Direction::ToDevice ? "> " : "< ";
    for (size_t i = 0; i < length; ++i) {
        if (i) line += ' ';
        line += kHex[bytes[i] >> 4];
        line += kHex[bytes[i] & 0xF];
    }
    if (tag == kTagCtrl) {
        const std::string comment = DescribePacket(bytes, length);
        if (!comment.empty()) line += "  " + comment;
    }
    return line;
}

void PacketTrace::OnPacket(uint32_t tag, Direction direction, std::chrono::steady_clock::time_point,
                           const uint8_t* bytes, size_t length) {
    const std::string line = TraceLine(tag, direction, bytes, length);
    std::lock_guard lock(mutex_);
    // Flushes after every line, so the trace is complete up to the last packet even if the program
    // stops right after it.
    err_ << line << '\n' << std::flush;
}

} // namespace t740::cli
