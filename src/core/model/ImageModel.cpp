/*
 * Copies a profile image to and from its 32832-byte form: header, then device block, then four
 * tables, each placed by RecordOffset. StringTable updates its byte total on every change. The two
 * locks and two models are function-local statics that last for the whole run.
 */
#include "core/model/ImageModel.h"

#include "core/model/MacroArea.h"

#include <algorithm>

namespace t740 {

void ReadProfileImage(std::span<const uint8_t, kProfileImageSize> bytes, ProfileImage& image) {
    std::copy_n(bytes.begin(), kImageHeaderSize, image.header.begin());
    std::copy_n(bytes.begin() + kImageHeaderSize, kDeviceBlockSize, image.deviceBlock.begin());
    // RecordOffset(t, 0) is 64 + t * 8192, so table 1 starts at byte 8256.
    for (int t = 0; t < kImageTableCount; ++t)
        ReadAssignmentTable(bytes.subspan(RecordOffset(t, 0)).first<kAssignmentTableSize>(),
                            image.tables[t]);
}

void WriteProfileImage(const ProfileImage& image, std::span<uint8_t, kProfileImageSize> bytes) {
    std::copy(image.header.begin(), image.header.end(), bytes.begin());
    std::copy(image.deviceBlock.begin(), image.deviceBlock.end(), bytes.begin() + kImageHeaderSize);
    for (int t = 0; t < kImageTableCount; ++t)
        WriteAssignmentTable(image.tables[t],
                             bytes.subspan(RecordOffset(t, 0)).first<kAssignmentTableSize>());
}

void StringTable::Set(size_t entry, std::u16string_view text) {
    // at() throws for entries of 2048 and up, before bytes_ changes.
    std::u16string& slot = texts_.at(entry);
    // The old size comes off and the new size goes on, so bytes_ stays the sum. For example, "ab"
    // counts as 6 bytes.
    bytes_ -= SizeOf(slot);
    // find returns npos when there is no terminator, and substr then keeps the whole text.
    slot.assign(text.substr(0, text.find(u'\0')));
    bytes_ += SizeOf(slot);
}

void StringTable::Clear(size_t entry) {
    Set(entry, {});
}

void StringTable::ClearAll() {
    for (std::u16string& text : texts_) {
        text.clear();
        text.shrink_to_fit();
    }
    bytes_ = 0;
}

std::recursive_mutex& ModelLock() {
    // C++ initialises a function-local static once, even when several threads call at the same
    // time.
    static std::recursive_mutex lock;
    return lock;
}

std::recursive_mutex& UploadLock() {
    static std::recursive_mutex lock;
    return lock;
}

ImageModel& WorkingModel() {
    static ImageModel model;
    return model;
}

ImageModel& UploadModel() {
    static ImageModel model;
    return model;
}

int DeviceMacroIndex(uint32_t id) {
    // The mutex is recursive, so a caller that already holds ModelLock can call this.
    std::lock_guard lock(ModelLock());
    return DeviceMacroIndex(WorkingModel().macros, id);
}

} // namespace t740
