/*
 * Tests the profile image file code: header validation against damaged copies of a valid file,
 * packing of key texts after the image, round trips with macros and texts, saves that only replace
 * existing files, tolerance of truncated data and stray string offsets, and whole files after a
 * killed writer. Each test works in a fresh temporary directory made in SetUp and removed in
 * TearDown. Files are built with SerializeImageFile from a model holding a blank image, then
 * altered byte by byte. Where a header field is damaged, Reseal restores the checksum so that only
 * the intended rule can fail.
 */
#include "core/model/ProfileFile.h"

#include "core/model/ByteOrder.h"
#include "core/util/AtomicFile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace t740;
namespace fs = std::filesystem;

namespace {

class ProfileFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory name carries the process id, and remove_all first clears anything a run
        // with the same id left behind.
        dir = fs::temp_directory_path() / ("t740-profile-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// A valid file of a blank model with `macros` macros and given string bytes.
std::string ValidFile(uint16_t macros = 0) {
    ImageModel model;
    model.image = BlankImage();
    model.macros.resize(macros);
    return SerializeImageFile(model);
}

// Copies the first 32 file bytes into a header array and stores their checksum in byte 31, so a
// test that changes another header field is judged on that field and not on a stale checksum.
void Reseal(std::string& file) {
    std::array<uint8_t, kImageHeaderSize> h;
    std::copy_n(reinterpret_cast<const uint8_t*>(file.data()), 32, h.begin());
    file[31] = char(ImageHeader::ChecksumOf(h));
}

// One damage scenario: the name becomes the test's suffix, damage edits a valid file in place, and
// result and formatError are what ValidateImageFile must report.
struct ValidationCase {
    const char* name;
    std::function<void(std::string&)> damage;
    int result;
    bool formatError;
};

class Validation : public ProfileFiles, public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(Validation, FollowsTheHeaderRules) {
    std::string file = ValidFile();
    GetParam().damage(file);
    const fs::path path = dir / "x.kbp";
    // ValidateImageFile reads from a path, so the damaged bytes are written to disk first.
    ASSERT_TRUE(WriteFileAtomically(path, file));
    const auto v = ValidateImageFile(path);
    EXPECT_EQ(v.result, GetParam().result);
    EXPECT_EQ(v.formatError, GetParam().formatError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Validation,
    ::testing::Values(
        ValidationCase{"ExactlyAnImage", [](std::string&) {}, kFileValid, false},
        ValidationCase{"WrongChecksum", [](std::string& f) { f[31] = char(f[31] + 1); },
                       kFileInvalid, true},
        ValidationCase{"OneByteShort", [](std::string& f) { f.pop_back(); }, kFileInvalid, false},
        ValidationCase{"TrailingBytesIgnored", [](std::string& f) { f += "extra"; }, kFileValid,
                       false},
        ValidationCase{"Count101",
                       [](std::string& f) {
                           // The count at offset 14 becomes 101 and the total size at offset 8 the
                           // matching 32832 + 101 * 16512 = 1700544, so size and count agree and
                           // the count itself is what is judged.
                           le::Put16(reinterpret_cast<uint8_t*>(&f[14]), 101);
                           le::Put32(reinterpret_cast<uint8_t*>(&f[8]), 32832 + 101 * 16512);
                           Reseal(f);
                       },
                       kFileInvalid, true},
        ValidationCase{"TotalSizeDisagrees",
                       [](std::string& f) {
                           // A file with no macros totals 32832 bytes; 32833 disagrees by one.
                           le::Put32(reinterpret_cast<uint8_t*>(&f[8]), 32833);
                           Reseal(f);
                       },
                       kFileInvalid, true},
        ValidationCase{"FlagTwo",
                       [](std::string& f) {
                           // Byte 30 holds the flag; BlankImage(1) below decodes to flag 1.
                           f[30] = 2;
                           Reseal(f);
                       },
                       kFileInvalid, true},
        ValidationCase{"WrongMagic",
                       [](std::string& f) {
                           // The magic begins at byte 0.
                           f[0] = 'X';
                           Reseal(f);
                       },
                       kFileInvalid, true}),
    [](const auto& info) { return info.param.name; });

// A missing file, like the one-byte-short case, is invalid without a format error.
TEST_F(ProfileFiles, MissingFileIsInvalidWithoutMessage) {
    const auto v = ValidateImageFile(dir / "missing.kbp");
    EXPECT_EQ(v.result, kFileInvalid);
    EXPECT_FALSE(v.formatError);
}

// Texts are packed in record order, not in the order they were set: record (0, 0x1E) comes first
// although it was set second.
TEST_F(ProfileFiles, TextsArePackedInRecordOrder) {
    ImageModel model;
    model.image = BlankImage();
    model.Record(2, 0x3B) = KeyAssignment{kAssignProgram, 0, 999, 0, 0};
    model.strings.Set(StringTable::EntryOf(2, 0x3B), u"/usr/bin/game");
    model.Record(0, 0x1E) = KeyAssignment{kAssignText, 0, 999, 0, 0};
    model.strings.Set(StringTable::EntryOf(0, 0x1E), u"gg");
    const std::string file = SerializeImageFile(model);
    // Serializing rewrites each record's value to its text's offset, replacing the 999 placed
    // there.
    EXPECT_EQ(model.Record(0, 0x1E).value, 0u);
    EXPECT_EQ(model.Record(2, 0x3B).value, 6u); // after "gg" and its terminator
    const size_t strings = kProfileImageSize;
    // "/usr/bin/game" is 13 UTF-16 units plus a terminator, 28 bytes, after the 6 of "gg".
    EXPECT_EQ(file.size(), strings + 6 + 28);
    EXPECT_EQ(file.substr(strings, 6), std::string("g\0g\0\0\0", 6));
    EXPECT_EQ(file[strings + 6], '/');

    ImageModel back;
    ASSERT_TRUE(ParseImageFile(file, back));
    EXPECT_EQ(back.strings.Text(StringTable::EntryOf(2, 0x3B)), u"/usr/bin/game");
    EXPECT_EQ(back.strings.Text(StringTable::EntryOf(0, 0x1E)), u"gg");
    // 6 + 28 = 34 bytes of string data.
    EXPECT_EQ(back.strings.Bytes(), 34u);
}

// Records without a text keep no offset of an earlier save: after a reload
// each text is where it was and the empty ones stay empty.
TEST_F(ProfileFiles, EmptyTextsBesideOthersStayEmpty) {
    ImageModel model;
    model.image = BlankImage();
    const std::pair<KeyRow, std::u16string> rows[] = {
        {4, u""}, {5, u"hello"}, {6, u""}, {7, u"/usr/bin/x"}, {8, u""}, {9, u"gg"}};
    for (const auto& [row, text] : rows) {
        // Odd rows get program texts, even rows plain texts; empty texts sit between the others.
        const uint16_t kind = row % 2 ? kAssignProgram : kAssignText;
        // Offsets as a file saved before could have left them: pointing at
        // where the next texts will be packed.
        model.Record(1, row) = KeyAssignment{kind, 0, uint32_t(row % 3) * 12, 0, 0};
        model.strings.Set(StringTable::EntryOf(1, row), text);
    }
    ImageModel back;
    // Two rounds: the second serializes the model that the first one loaded back.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(ParseImageFile(SerializeImageFile(model), back));
        for (const auto& [row, text] : rows) {
            EXPECT_EQ(back.strings.Text(StringTable::EntryOf(1, row)), text) << "row " << row;
            EXPECT_EQ(back.Record(1, row).kind, model.Record(1, row).kind);
        }
        EXPECT_EQ(back.strings.Bytes(), model.strings.Bytes());
        model = back; // and once more from what was loaded
    }
}

TEST_F(ProfileFiles, SaveLoadRoundTripWithAHundredMacros) {
    ImageModel model;
    model.image = BlankImage();
    // A fixed seed keeps the random macro sizes the same on every run; actionCount ranges from 0
    // to 2000.
    std::mt19937 rng(7);
    for (int i = 0; i < 100; ++i) {
        MacroRecord m;
        SetMacroName(m, u"macro " + std::u16string(1, char16_t(u'A' + i % 26)));
        m.id = uint16_t(i + 1);
        m.cycles = uint8_t(1 + i % 3);
        m.actionCount = uint16_t(rng() % 2001);
        for (size_t a = 0; a < m.actionCount; ++a)
            m.actions[a] =
                MacroAction{uint32_t(rng() % 5000), KeyCode(rng() % 0x160), uint16_t(a & 1)};
        model.macros.push_back(m);
    }
    for (KeyRow r = 1; r < 40; ++r) {
        model.Record(1, r) = KeyAssignment{kAssignText, 0, 0, 0, 0};
        model.strings.Set(StringTable::EntryOf(1, r),
                          u"text \u00e9\u4e2d " + std::u16string(r, u'x'));
    }
    model.Record(0, 5) = KeyAssignment{kAssignMacro, 3, 17, 0, 0};
    const fs::path path = dir / "$Profile0";
    ASSERT_TRUE(ExportImageFile(path, model));
    EXPECT_EQ(ValidateImageFile(path).result, kFileValid);
    ImageModel back;
    ASSERT_TRUE(LoadImageFile(path, back));
    EXPECT_EQ(back.image, model.image);
    EXPECT_EQ(back.macros, model.macros);
    for (size_t e = 0; e < StringTable::kEntries; ++e)
        ASSERT_EQ(back.strings.Text(e), model.strings.Text(e)) << e;
    // Saved again, the bytes are the same.
    std::string first, second;
    ASSERT_TRUE(ReadWholeFile(path, first));
    ASSERT_TRUE(SaveImageFile(path, back));
    ASSERT_TRUE(ReadWholeFile(path, second));
    EXPECT_EQ(first, second);
}

TEST_F(ProfileFiles, SaveWritesOnlyAnExistingFile) {
    ImageModel model;
    model.image = BlankImage();
    // SaveImageFile refuses a path that does not exist and creates nothing there; ExportImageFile,
    // used below, does create the file.
    EXPECT_FALSE(SaveImageFile(dir / "absent", model));
    EXPECT_FALSE(fs::exists(dir / "absent"));
}

// The file is cut one byte short, so the parse must fail with that error message and leave the
// target model as it was, which the disabled record checks.
TEST_F(ProfileFiles, TruncatedFileFailsAndLeavesTheModel) {
    std::string file = ValidFile(2);
    file.resize(file.size() - 1);
    ImageModel model;
    model.Record(0, 1).kind = kAssignDisabled;
    std::string error;
    EXPECT_FALSE(ParseImageFile(file, model, &error));
    EXPECT_NE(error.find("shorter than its header"), std::string::npos);
    EXPECT_EQ(model.Record(0, 1).kind, kAssignDisabled);
}

TEST_F(ProfileFiles, WildStringOffsetsDropTheirTexts) {
    ImageModel model;
    model.image = BlankImage();
    model.Record(0, 2) = KeyAssignment{kAssignProgram, 0, 0, 0, 0};
    model.strings.Set(StringTable::EntryOf(0, 2), u"ok");
    model.Record(0, 3) = KeyAssignment{kAssignText, 0, 0, 0, 0};
    model.strings.Set(StringTable::EntryOf(0, 3), u"xyz");
    std::string file = SerializeImageFile(model);
    // Point row 3 far outside the string data, and make row 2's text lose
    // its terminator by cutting the data short.
    le::Put32(reinterpret_cast<uint8_t*>(&file[RecordOffset(0, 3) + 4]), 0x7FFFFFF0);
    ImageModel back;
    ASSERT_TRUE(ParseImageFile(file, back));
    EXPECT_EQ(back.strings.Text(StringTable::EntryOf(0, 2)), u"ok");
    EXPECT_TRUE(back.strings.Text(StringTable::EntryOf(0, 3)).empty());
    EXPECT_EQ(back.Record(0, 3).kind, kAssignText);

    // "ok" is 4 bytes; its 2-byte terminator is cut off.
    file.resize(kProfileImageSize + 4); // "ok" without its terminator
    // The header value at offset 16 is set to 4, the length of string data left after the image.
    le::Put32(reinterpret_cast<uint8_t*>(&file[16]), 4);
    ASSERT_TRUE(ParseImageFile(file, back));
    EXPECT_TRUE(back.strings.Text(StringTable::EntryOf(0, 2)).empty());
}

// BlankImage(1) decodes to flag 1, and the slot codes appear at entries 256 and 273 of table 0 but
// not in table 1.
TEST_F(ProfileFiles, BlankImageHasTheSlotCodesInTableZeroOnly) {
    const ProfileImage image = BlankImage(1);
    EXPECT_EQ(image.tables[0][256].extra, 0x0301);
    EXPECT_EQ(image.tables[0][273].extra, 0x1309);
    EXPECT_EQ(image.tables[1][256].extra, 0);
    EXPECT_EQ(ImageHeader::Decode(image.header).flag, 1);
    const fs::path path = dir / "blank";
    ASSERT_TRUE(CreateBlankImageFile(path));
    // A blank file is the image alone, with no macros and no texts.
    EXPECT_EQ(fs::file_size(path), kProfileImageSize);
    EXPECT_EQ(ValidateImageFile(path).result, kFileValid);
}

// A process killed at any moment while saving leaves the old file or the
// new one, whole, and no temporary file.
TEST_F(ProfileFiles, KilledWhileSavingLeavesAWholeStore) {
    const fs::path path = dir / "$Profile0";
    ImageModel model;
    model.image = BlankImage();
    model.macros.resize(20);
    ASSERT_TRUE(ExportImageFile(path, model));
    std::mt19937 rng(11);
    // Each round forks a child that exports without end, with macro counts cycling through 0 to
    // 39, and kills it after a random 2 to 32 milliseconds.
    for (int round = 0; round < 15; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ImageModel m;
            m.image = BlankImage();
            // The loop never ends, so the child leaves only through SIGKILL and never returns into
            // the test framework.
            for (uint16_t n = 0;; ++n) {
                m.macros.resize(n % 40);
                ExportImageFile(path, m);
            }
        }
        usleep(useconds_t(2000 + rng() % 30000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_EQ(ValidateImageFile(path).result, kFileValid) << "round " << round;
        ImageModel back;
        ASSERT_TRUE(LoadImageFile(path, back));
        // The next save clears whatever the killed writer left.
        ASSERT_TRUE(SaveImageFile(path, back));
        // One entry means the save removed any temporary file the killed writer left.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
            << "round " << round;
    }
}

} // namespace
