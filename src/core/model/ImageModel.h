// The model of everything the key assignment editors change: the profile
// image (header, device block and four assignment tables, the first part
// of a profile file), the macro list and the texts of program and text
// block assignments. Two live for the whole run: the working model that
// the editors change under ModelLock, and the upload model, a copy taken
// for each upload, under UploadLock.
//
// The lock order of the whole program:
//   StoreLock -> TransferLock -> ModelLock -> UploadLock -> the leaf locks
//   (the device link's, AppContext's), which are never held on return
// A thread holding one of them takes only those to its right. ModelLock and
// UploadLock guard copies and edits only: neither is held across the
// keyboard's I/O or across a call that waits for the window's thread, so a
// window that takes ModelLock never waits for the keyboard.
#pragma once

#include "core/model/Assignment.h"
#include "core/model/Macro.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace t740 {

inline constexpr size_t kImageHeaderSize = 32;
inline constexpr size_t kDeviceBlockSize = 32;
// Tables 0-2 belong to the on-board profiles; table 3 to none and stays zero.
inline constexpr int kImageTableCount = 4;
inline constexpr size_t kProfileImageSize =
    kImageHeaderSize + kDeviceBlockSize + kImageTableCount * kAssignmentTableSize;
static_assert(kProfileImageSize == 32832);

struct ProfileImage {
    std::array<uint8_t, kImageHeaderSize> header{};      // laid out by the profile files
    std::array<uint8_t, kDeviceBlockSize> deviceBlock{}; // likewise
    std::array<AssignmentTable, kImageTableCount> tables{};
    friend bool operator==(const ProfileImage&, const ProfileImage&) = default;
};

// Byte offset of the record of (table, row) in an image or profile file.
constexpr size_t RecordOffset(int table, KeyRow row) {
    return kImageHeaderSize + kDeviceBlockSize + size_t(table) * kAssignmentTableSize +
           size_t(row) * kKeyAssignmentSize;
}

void ReadProfileImage(std::span<const uint8_t, kProfileImageSize> bytes, ProfileImage& image);
void WriteProfileImage(const ProfileImage& image, std::span<uint8_t, kProfileImageSize> bytes);

// One UTF-16 text per record of the four tables (entry table * 512 + row):
// the path of a program or the text block of a key. Keeps the sum of their
// sizes, terminators included, as a profile file stores them.
class StringTable {
public:
    static constexpr size_t kEntries = kImageTableCount * kAssignmentRows;
    static constexpr size_t EntryOf(int table, KeyRow row) {
        return size_t(table) * kAssignmentRows + row;
    }

    // Cut at an embedded terminator; an empty text clears the entry.
    void Set(size_t entry, std::u16string_view text);
    void Clear(size_t entry);
    void ClearAll();
    const std::u16string& Text(size_t entry) const { return texts_.at(entry); }
    // Bytes with the terminator; 0 when empty.
    uint32_t Size(size_t entry) const { return SizeOf(texts_.at(entry)); }
    uint32_t Bytes() const { return bytes_; }

private:
    static uint32_t SizeOf(const std::u16string& text) {
        return text.empty() ? 0 : uint32_t((text.size() + 1) * 2);
    }
    std::array<std::u16string, kEntries> texts_{};
    uint32_t bytes_ = 0;
};

struct ImageModel {
    ProfileImage image;
    MacroList macros;
    StringTable strings;

    KeyAssignment& Record(int table, KeyRow row) { return image.tables.at(table).at(row); }
    const KeyAssignment& Record(int table, KeyRow row) const {
        return image.tables.at(table).at(row);
    }
    // The macro list freed: count 0.
    void FreeMacros() { macros.clear(); }
};

std::recursive_mutex& ModelLock();
std::recursive_mutex& UploadLock();
// Guarded by ModelLock.
ImageModel& WorkingModel();
// Guarded by UploadLock.
ImageModel& UploadModel();

// The place of the macro with `id` in the working model's macro list (0
// when none has it); takes ModelLock.
int DeviceMacroIndex(uint32_t id);

} // namespace t740
