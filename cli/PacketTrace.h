// --trace: every packet on stderr, one line each. A line of the CTRL
// interface is ">" (to the keyboard) or "<" (from it), a space, the bytes as
// two-digit lowercase hex separated by single spaces, then two spaces and a
// decoded comment when the packet is one of the protocol's. Other interfaces
// put their name first ("LED > 05 02"). People paste these lines into bug
// reports: keep the format.
#pragma once

#include "core/device/DeviceLink.h"

#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>

namespace t740::cli {

std::string TraceLine(uint32_t tag, PacketObserver::Direction direction, const uint8_t* bytes,
                      size_t length);

class PacketTrace : public PacketObserver {
public:
    explicit PacketTrace(std::ostream& err) : err_(err) {}
    void OnPacket(uint32_t tag, Direction direction, std::chrono::steady_clock::time_point when,
                  const uint8_t* bytes, size_t length) override;

private:
    std::ostream& err_;
    std::mutex mutex_;
};

} // namespace t740::cli
