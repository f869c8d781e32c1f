// Reading back what an upload wrote. A keyboard whose memory keeps a byte
// wrong still answers every write as done; only reading it back shows that.
#pragma once

#include "core/device/Commands.h"
#include "core/device/Result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace t740 {

class DeviceLink;

using KeyMapBytes = std::array<uint8_t, kKeyMapSize>;

struct UploadMismatch {
    int profile = -1; // the key map's profile; -1: the macro area
    size_t offset = 0;
    uint8_t sent = 0, found = 0;
};

struct VerifyResult {
    DeviceResult result = kResultOk; // of the reads
    std::optional<UploadMismatch> mismatch;
    bool Ok() const { return result == kResultOk && !mismatch; }
};

// Reads the macro area (as long as the one sent) and each profile's key map
// and compares them with what was sent; the first difference is reported.
VerifyResult VerifyUpload(DeviceLink& link, std::span<const uint8_t> macroArea,
                          std::span<const std::pair<int, KeyMapBytes>> maps);

// One line for people: what could not be read back, or where the keyboard
// holds something else than was written.
std::string DescribeVerifyFailure(const VerifyResult& verify);

} // namespace t740
