// The profile file (.kbp): the profile image, the macro records and the
// texts of program and text-block assignments. The same format serves the
// per-user profile store and the backups the user exports and imports.
#pragma once

#include "core/model/ImageModel.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace t740 {

struct ImageHeader {
    static constexpr uint16_t kMagic = 0x4446; // "FD"
    static constexpr uint16_t kSize = 32;
    static constexpr uint16_t kFormat = 3;
    static constexpr uint16_t kFormatLevel = 1;
    static constexpr uint16_t kRecordCount = 2048;

    uint16_t magic = kMagic;
    uint16_t headerSize = kSize;
    uint16_t format = kFormat;
    uint16_t formatLevel = kFormatLevel;
    uint32_t totalSize = kProfileImageSize;
    uint16_t recordCount = kRecordCount;
    uint16_t macroCount = 0;
    uint32_t stringBytes = 0;
    uint8_t flag = 0;
    uint8_t checksum = 0; // sum of bytes 0-30, modulo 256

    static ImageHeader Decode(const std::array<uint8_t, kImageHeaderSize>& bytes);
    // Encodes with the checksum computed over the encoded bytes.
    std::array<uint8_t, kImageHeaderSize> Encode() const;
    static uint8_t ChecksumOf(const std::array<uint8_t, kImageHeaderSize>& bytes);
    // Every field as a valid file has it; the total size is not compared
    // with the file's length.
    bool Valid(const std::array<uint8_t, kImageHeaderSize>& bytes) const;
};

// The fixed device block every writer stores.
std::array<uint8_t, kDeviceBlockSize> DeviceBlockBytes();

// A blank image: header with no macros and no strings and the given flag,
// the device block, table 0 cleared (slot rows keep their G codes), tables
// 1-3 all zero.
ProfileImage BlankImage(uint8_t flag = 0);

// The string data of a profile file: the texts of kind 3 and 6 records in
// record order, each such record's value set to its text's offset (the
// end of the string data for a record without a text).
std::string PackStrings(ImageModel& model);
// Sets the image's header from the model's macro count and string bytes
// (flag 0) and its device block.
void StampImageHeader(ImageModel& model);

// The file's bytes. Texts of kind 3 and 6 records are packed in record
// order and each such record's value becomes its text's offset, in the
// model too, as the classic writer does.
std::string SerializeImageFile(ImageModel& model);

// Reads a profile file into `model`, which is replaced only on success. A
// file shorter than its header declares, or with more than 100 macros,
// fails; a text whose offset lies outside the string data or that lacks
// its terminator there is dropped (the record keeps its kind).
bool LoadImageFile(const std::filesystem::path& path, ImageModel& model,
                   std::string* error = nullptr);
bool ParseImageFile(std::string_view bytes, ImageModel& model, std::string* error = nullptr);

// Writes the model to a file atomically (creating or replacing it).
bool ExportImageFile(const std::filesystem::path& path, ImageModel& model,
                     std::string* error = nullptr);
// Like ExportImageFile, but only when the file already exists.
bool SaveImageFile(const std::filesystem::path& path, ImageModel& model,
                   std::string* error = nullptr);
// Writes a blank image of 32832 bytes to a new file.
bool CreateBlankImageFile(const std::filesystem::path& path, uint8_t flag = 0);

enum ValidateResult : int {
    kFileValid = 1,
    kFileInvalid = 0,
    kFileCannotOpen = -2,
    kFileOutOfMemory = -3,
};
struct Validation {
    int result = kFileInvalid;
    bool formatError = false; // read whole but not a profile file: the caller says so
};
// Checks a file before an import. Missing, too short (under 32832 bytes) or
// 4 GiB and more: invalid without a format error.
Validation ValidateImageFile(const std::filesystem::path& path);
// The same checks on a file's bytes.
Validation ValidateImageBytes(std::string_view bytes);

// The store: one file named "$Profile0" in the store folder, for every
// on-board profile.
std::filesystem::path ProfileFilePath(const std::filesystem::path& storeFolder, int profile);

} // namespace t740
