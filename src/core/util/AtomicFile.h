// Whole-file writes that never leave a half-written file: the bytes go to a
// temporary file in the same folder, are flushed to disk, and the temporary
// file is renamed over the target.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace t740 {

// On failure returns false with a reason in *error ("cannot write PATH: the
// disk is full"); the old file, if any, is untouched and no temporary file is
// left behind.
// The file is private to the user (0600) unless another mode is given, as
// for data that ships with the program (0644).
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error = nullptr, unsigned mode = 0600);

// Reads a whole file; false when it cannot be opened or read, with a reason
// in *error ("cannot read PATH: it is a directory"). Never throws.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes,
                   std::string* error = nullptr);

// Why a file operation failed, in words a user acts on: "not found", "it is
// a directory", "permission denied", "the disk is full", else the system's
// own text.
std::string FileErrorReason(int code);

} // namespace t740
