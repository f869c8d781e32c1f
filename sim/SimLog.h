// What the simulated keyboard received and answered, in order, so a test can
// compare what the keyboard saw with what the program meant to send.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace t740::sim {

enum class LogKind : uint32_t {
    Received = 1, // a request reached the keyboard
    Answered = 2, // its reply left the keyboard
    Dropped = 3,  // the reply was lost (fault)
    Refused = 4,  // the write was refused before it reached the keyboard (fault)
    Status = 5,   // a status report on the LED interface
    Feature = 6,  // a feature report on the status interface
    Notified = 7, // a notification on the consumer interface; value = code
    Plugged = 8,  // value = keyboards now present
    Unplugged = 9,
    Boot = 10, // the boot packet: application mode left
};

struct LogEntry {
    LogKind kind;
    uint64_t timeUs; // since the simulator was created
    uint32_t value = 0;
    std::vector<uint8_t> bytes;
};

class SimLog {
public:
    // The oldest entries go once there are this many.
    static constexpr size_t kCapacity = 100000;

    void Add(LogKind kind, std::chrono::steady_clock::time_point when,
             const uint8_t* bytes = nullptr, size_t length = 0, uint32_t value = 0);
    std::vector<LogEntry> Entries() const;
    size_t Size() const;
    void Clear();
    // One line per entry: time, kind, the decoded packet and its bytes.
    std::string Text() const;

private:
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    mutable std::mutex m_;
    std::deque<LogEntry> entries_;
    size_t discarded_ = 0;
};

const char* LogKindName(LogKind kind);
std::string FormatLogEntry(const LogEntry& e);

} // namespace t740::sim
