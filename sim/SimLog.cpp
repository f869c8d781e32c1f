/*
 * Keeps a bounded, mutex-guarded record of simulator events and renders it as text, one line per
 * event. Add stamps each event with microseconds since the log was created, appends it under the
 * lock and drops the oldest entry once more than kCapacity are held. It counts each drop so that
 * Text can report how many were lost. Entries returns a copy of the whole record, and Clear resets
 * both the entries and the drop count. FormatLogEntry builds each line from the time, the kind's
 * name, the value for notification and plug events, a decoded packet and the raw bytes in hex.
 */
#include "sim/SimLog.h"

#include "core/device/Packet.h"

#include <cstdio>

namespace t740::sim {

void SimLog::Add(LogKind kind, std::chrono::steady_clock::time_point when, const uint8_t* bytes,
                 size_t length, uint32_t value) {
    // A time earlier than start_ is stored as 0. The time is converted and the bytes copied before
    // the lock is taken, so only the push is serialised.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(when - start_).count();
    LogEntry e{kind, uint64_t(us < 0 ? 0 : us), value, {}};
    if (bytes) e.bytes.assign(bytes, bytes + length);
    std::lock_guard lock(m_);
    entries_.push_back(std::move(e));
    // The deque never ends a call holding more than kCapacity entries. For example, the 100001st
    // Add leaves 100000 entries and sets discarded_ to 1.
    if (entries_.size() > kCapacity) {
        entries_.pop_front();
        ++discarded_;
    }
}

std::vector<LogEntry> SimLog::Entries() const {
    std::lock_guard lock(m_);
    return {entries_.begin(), entries_.end()};
}

size_t SimLog::Size() const {
    std::lock_guard lock(m_);
    return entries_.size();
}

void SimLog::Clear() {
    std::lock_guard lock(m_);
    entries_.clear();
    discarded_ = 0;
}

std::string SimLog::Text() const {
    std::lock_guard lock(m_);
    std::string out;
    // The discarded count is reset only by Clear, so the note covers every entry dropped since
    // then.
    if (discarded_) out += "(" + std::to_string(discarded_) + " older entries discarded)\n";
    for (const LogEntry& e : entries_) out += FormatLogEntry(e) + "\n";
    return out;
}

const char* LogKindName(LogKind kind) {
    switch (kind) {
    case LogKind::Received:
        return "received";
    case LogKind::Answered:
        return "answered";
    case LogKind::Dropped:
        return "dropped";
    case LogKind::Refused:
        return "refused";
    case LogKind::Status:
        return "status";
    case LogKind::Feature:
        return "feature";
    case LogKind::Notified:
        return "notified";
    case LogKind::Plugged:
        return "plugged";
    case LogKind::Unplugged:
        return "unplugged";
    case LogKind::Boot:
        return "boot";
    }
    return "?";
}

std::string FormatLogEntry(const LogEntry& e) {
    char head[64];
    // Seconds are printed with microsecond digits, right-aligned in 12 columns: timeUs 1500000
    // prints as 1.500000. The kind is left-aligned in 9 columns, the length of "unplugged".
    std::snprintf(head, sizeof head, "%12.6f %-9s", double(e.timeUs) / 1e6, LogKindName(e.kind));
    std::string line = head;
    if (e.kind == LogKind::Notified) line += " code " + std::to_string(e.value);
    if (e.kind == LogKind::Plugged || e.kind == LogKind::Unplugged)
        line += " keyboards " + std::to_string(e.value);
    // The decoded text is used only when the bytes are exactly one packet long. Status and feature
    // reports of any other length get only the hex.
    if (const std::string decoded = DescribePacket(e.bytes.data(), e.bytes.size());
        !decoded.empty() && e.bytes.size() == kPacketSize)
        line += " " + decoded;
    if (!e.bytes.empty()) {
        line += " |";
        char hex[4];
        for (uint8_t b : e.bytes) {
            std::snprintf(hex, sizeof hex, " %02x", b);
            line += hex;
        }
    }
    return line;
}

} // namespace t740::sim
