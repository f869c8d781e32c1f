// The simulated keyboard's memory kept in a file between runs. Binary,
// little-endian, with a magic, a version and a checksum over everything
// before it; written atomically.
#pragma once

#include "sim/Firmware.h"

#include <string>
#include <string_view>

namespace t740::sim {

enum class LoadResult { Loaded, Missing, Damaged };

// The file starts with this many bytes of magic, the last being the version.
inline constexpr size_t kStateMagicSize = 8;

// Damaged covers a short file, a wrong magic or version, sizes that do not
// agree and a checksum that does not match; memory is then left as it was.
LoadResult LoadState(const std::string& path, Memory& memory, std::string* error);
bool SaveState(const std::string& path, const Memory& memory, std::string* error);

// The file's bytes for a memory image, and back (exposed for tests): false
// with the reason when the bytes are damaged, memory then left as it was.
std::string EncodeState(const Memory& memory);
bool DecodeState(std::string_view bytes, Memory& memory, std::string* error);

} // namespace t740::sim
