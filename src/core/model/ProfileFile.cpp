/*
 * Reads, writes and checks profile files: the fixed-size profile image, whose first bytes are the
 * header, then the macro records, then the string data. Writing stamps the header from the model's
 * macro count and string size. It then packs the texts, rewriting each text record's offset in the
 * model, and lays out image, records and strings back to back. Reading checks the declared sizes
 * against the bytes, decodes into a separate model and copies it over the caller's at the end.
 * Validation looks only at the file's length and its header.
 */
#include "core/model/ProfileFile.h"

#include "core/model/ByteOrder.h"
#include "core/util/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace t740 {

namespace {

// Macro records start right after the profile image, kMacroRecordSize bytes each; the string data
// follows the last record.
constexpr size_t kMacroBase = kProfileImageSize;

// Sets the message only when error is given, and returns false so callers can return the result
// directly.
bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// Program and text assignments are the only kinds whose value is an offset into the string data.
bool StringKind(uint16_t kind) {
    return kind == kAssignProgram || kind == kAssignText;
}

} // namespace

// Little-endian fields at fixed offsets; bytes 20 to 29 are not read.
ImageHeader ImageHeader::Decode(const std::array<uint8_t, kImageHeaderSize>& b) {
    ImageHeader h;
    h.magic = le::U16(&b[0]);
    h.headerSize = le::U16(&b[2]);
    h.format = le::U16(&b[4]);
    h.formatLevel = le::U16(&b[6]);
    h.totalSize = le::U32(&b[8]);
    h.recordCount = le::U16(&b[12]);
    h.macroCount = le::U16(&b[14]);
    h.stringBytes = le::U32(&b[16]);
    h.flag = b[30];
    h.checksum = b[31];
    return h;
}

std::array<uint8_t, kImageHeaderSize> ImageHeader::Encode() const {
    std::array<uint8_t, kImageHeaderSize> b{};
    le::Put16(&b[0], magic);
    le::Put16(&b[2], headerSize);
    le::Put16(&b[4], format);
    le::Put16(&b[6], formatLevel);
    le::Put32(&b[8], totalSize);
    le::Put16(&b[12], recordCount);
    le::Put16(&b[14], macroCount);
    le::Put32(&b[16], stringBytes);
    b[30] = flag;
    b[31] = ChecksumOf(b);
    return b;
}

// Sums bytes 0 to 30 and keeps the low byte, leaving the checksum byte out.
uint8_t ImageHeader::ChecksumOf(const std::array<uint8_t, kImageHeaderSize>& b) {
    unsigned sum = 0;
    for (size_t i = 0; i < 31; ++i) sum += b[i];
    return uint8_t(sum & 0xFF);
}

bool ImageHeader::Valid(const std::array<uint8_t, kImageHeaderSize>& bytes) const {
    // The total must equal image plus records plus strings, computed in 64 bits so it cannot wrap.
    // Example: 2 macros and 100 string bytes need kProfileImageSize + 33024 + 100. The checksum is
    // recomputed from the raw bytes, so bytes 20 to 29, which Decode skips, still count.
    const uint64_t expected =
        uint64_t(kProfileImageSize) + uint64_t(macroCount) * kMacroRecordSize + stringBytes;
    return magic == kMagic && headerSize == kSize && format == kFormat &&
           formatLevel == kFormatLevel && totalSize >= kProfileImageSize && totalSize == expected &&
           recordCount == kRecordCount && macroCount <= kMaxMacros && flag <= 1 &&
           checksum == ChecksumOf(bytes);
}

// Fixed words at fixed offsets; bytes 12 to 15 and all bytes from 24 on stay zero.
std::array<uint8_t, kDeviceBlockSize> DeviceBlockBytes() {
    std::array<uint8_t, kDeviceBlockSize> b{};
    le::Put32(&b[0], 0x0020484B);
    le::Put32(&b[4], 0x00008020);
    le::Put32(&b[8], 0x02000004);
    le::Put16(&b[16], 0x0C45);
    le::Put16(&b[18], 0x5004);
    le::Put32(&b[20], 0x000E1C4F);
    return b;
}

// Only table 0 is cleared; the other tables stay as ProfileImage constructs them.
ProfileImage BlankImage(uint8_t flag) {
    ProfileImage image;
    ImageHeader h;
    h.flag = flag;
    image.header = h.Encode();
    image.deviceBlock = DeviceBlockBytes();
    ClearTable(image.tables[0]);
    return image;
}

// The count is capped at 100, as SerializeImageFile caps the records it writes, so the header's
// total size matches the bytes written.
void StampImageHeader(ImageModel& model) {
    const auto count = uint16_t(std::min(model.macros.size(), kMaxMacros));
    ImageHeader h;
    h.macroCount = count;
    h.stringBytes = model.strings.Bytes();
    h.totalSize = uint32_t(kProfileImageSize + size_t(count) * kMacroRecordSize + h.stringBytes);
    model.image.header = h.Encode();
    model.image.deviceBlock = DeviceBlockBytes();
}

// Texts are placed in table order, then row order, as little-endian UTF-16 units. The buffer
// starts zeroed, so bytes of a slot past its text's units stay zero.
std::string PackStrings(ImageModel& model) {
    std::string strings(model.strings.Bytes(), '\0');
    size_t used = 0;
    for (int t = 0; t < kImageTableCount; ++t) {
        for (KeyRow r = 0; r < kAssignmentRows; ++r) {
            KeyAssignment& record = model.Record(t, r);
            if (!StringKind(record.kind)) continue;
            const size_t entry = StringTable::EntryOf(t, r);
            const std::u16string& text = model.strings.Text(entry);
            const size_t size = model.strings.Size(entry);
            // A record without a text points past the string data, where a
            // reader finds none; its old offset would name another text.
            if (text.empty() || used + size > strings.size()) {
                record.value = uint32_t(strings.size());
                continue;
            }
            for (size_t i = 0; i < text.size(); ++i) {
                strings[used + 2 * i] = char(text[i] & 0xFF);
                strings[used + 2 * i + 1] = char(text[i] >> 8);
            }
            // used advances by the table's size for the entry, not by the text's length; the check
            // above keeps every slot inside the buffer.
            record.value = uint32_t(used);
            used += size;
        }
    }
    return strings;
}

// The header is stamped first, so its count and total size set the layout below. PackStrings runs
// before the image is written, so the written records carry the new offsets.
std::string SerializeImageFile(ImageModel& model) {
    StampImageHeader(model);
    const std::string strings = PackStrings(model);
    const ImageHeader h = ImageHeader::Decode(model.image.header);
    const size_t count = h.macroCount;
    // Exactly totalSize bytes; the strings' length is the same byte count stamped into the header,
    // so the three parts fill the buffer exactly.
    std::string out(h.totalSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    WriteProfileImage(model.image, std::span<uint8_t, kProfileImageSize>(p, kProfileImageSize));
    for (size_t i = 0; i < count; ++i)
        WriteMacroRecord(model.macros[i],
                         std::span<uint8_t, kMacroRecordSize>(p + kMacroBase + i * kMacroRecordSize,
                                                              kMacroRecordSize));
    std::memcpy(p + kMacroBase + size_t(count) * kMacroRecordSize, strings.data(), strings.size());
    return out;
}

// Only the macro count and the string size are taken from the header here; the other fields and
// the checksum are checked by ValidateImageBytes.
bool ParseImageFile(std::string_view bytes, ImageModel& model, std::string* error) {
    if (bytes.size() < kProfileImageSize)
        return Fail(error, "the file is shorter than a profile image");
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    std::array<uint8_t, kImageHeaderSize> headerBytes;
    std::copy_n(p, kImageHeaderSize, headerBytes.begin());
    const ImageHeader h = ImageHeader::Decode(headerBytes);
    if (h.macroCount > kMaxMacros) return Fail(error, "the file declares more than 100 macros");
    // Computed in 64 bits so a large string size cannot wrap past the length check. Example: 1
    // macro and 50 string bytes need kProfileImageSize + 16512 + 50 bytes.
    const uint64_t macroEnd = kMacroBase + uint64_t(h.macroCount) * kMacroRecordSize;
    const uint64_t end = macroEnd + h.stringBytes;
    if (bytes.size() < end) return Fail(error, "the file is shorter than its header declares");

    auto loaded = std::make_unique<ImageModel>();
    ReadProfileImage(std::span<const uint8_t, kProfileImageSize>(p, kProfileImageSize),
                     loaded->image);
    loaded->macros.resize(h.macroCount);
    for (size_t i = 0; i < h.macroCount; ++i)
        loaded->macros[i] = ReadMacroRecord(std::span<const uint8_t, kMacroRecordSize>(
            p + kMacroBase + i * kMacroRecordSize, kMacroRecordSize));

    // The texts: each at its record's offset, rounded down to even, up to
    // its terminator inside the string data.
    const uint8_t* strings = p + macroEnd;
    const size_t stringSize = h.stringBytes;
    loaded->strings.ClearAll();
    for (int t = 0; t < kImageTableCount; ++t) {
        for (KeyRow r = 0; r < kAssignmentRows; ++r) {
            const KeyAssignment& record = loaded->Record(t, r);
            if (!StringKind(record.kind)) continue;
            // An odd offset is rounded down to even. An offset at or past the end of the string
            // data reads nothing, so its text is dropped, as is a text with no terminator before
            // the end.
            const size_t offset = record.value & ~1u;
            std::u16string text;
            bool terminated = false;
            // at + 1 < stringSize keeps both bytes of each unit inside the string data.
            for (size_t at = offset; at + 1 < stringSize; at += 2) {
                const char16_t c = char16_t(strings[at] | (strings[at + 1] << 8));
                if (c == 0) {
                    terminated = true;
                    break;
                }
                text.push_back(c);
            }
            // The record keeps the file's offset as its value either way, until the next
            // PackStrings rewrites it.
            if (terminated) loaded->strings.Set(StringTable::EntryOf(t, r), text);
        }
    }
    // The caller's model changes only here, after everything has been decoded.
    model.image = loaded->image;
    model.macros = std::move(loaded->macros);
    model.strings = std::move(loaded->strings);
    return true;
}

bool LoadImageFile(const std::filesystem::path& path, ImageModel& model, std::string* error) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes, error)) return false;
    return ParseImageFile(bytes, model, error);
}

bool ExportImageFile(const std::filesystem::path& path, ImageModel& model, std::string* error) {
    return WriteFileAtomically(path, SerializeImageFile(model), error);
}

// The check comes first, so saving never creates a file; a path naming a directory also fails with
// "does not exist".
bool SaveImageFile(const std::filesystem::path& path, ImageModel& model, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return Fail(error, path.string() + " does not exist");
    return ExportImageFile(path, model, error);
}

// Only the image is written, with no records and no strings, matching the header's zero counts.
bool CreateBlankImageFile(const std::filesystem::path& path, uint8_t flag) {
    const ProfileImage image = BlankImage(flag);
    std::string out(kProfileImageSize, '\0');
    WriteProfileImage(image, std::span<uint8_t, kProfileImageSize>(
                                 reinterpret_cast<uint8_t*>(out.data()), kProfileImageSize));
    return WriteFileAtomically(path, out);
}

Validation ValidateImageFile(const std::filesystem::path& path) {
    struct stat st {};
    // Missing and non-regular files are rejected before any read. Files of 4 GiB or more are
    // refused, since the header's total size is 32-bit.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {kFileInvalid, false};
    if (uint64_t(st.st_size) >= (uint64_t(1) << 32) || uint64_t(st.st_size) < kProfileImageSize)
        return {kFileInvalid, false};
    std::string bytes;
    // A read that fails after stat succeeded gives kFileCannotOpen.
    if (!ReadWholeFile(path, bytes)) return {kFileCannotOpen, false};
    return ValidateImageBytes(bytes);
}

Validation ValidateImageBytes(std::string_view bytes) {
    if (bytes.size() < kProfileImageSize) return {kFileInvalid, false};
    std::array<uint8_t, kImageHeaderSize> headerBytes;
    std::copy_n(reinterpret_cast<const uint8_t*>(bytes.data()), kImageHeaderSize,
                headerBytes.begin());
    // A file long enough but with a header that fails a check is the only case reported as a
    // format error.
    if (!ImageHeader::Decode(headerBytes).Valid(headerBytes)) return {kFileInvalid, true};
    return {kFileValid, false};
}

// The profile number is ignored, so every profile maps to the same file. An error creating the
// folder is not reported; the path is returned regardless.
std::filesystem::path ProfileFilePath(const std::filesystem::path& storeFolder, int) {
    std::error_code ec;
    std::filesystem::create_directories(storeFolder, ec);
    return storeFolder / "$Profile0";
}

} // namespace t740
