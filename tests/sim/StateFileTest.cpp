/*
 * Checks that SaveState, LoadState and EncodeState carry the simulator's Memory through a file
 * unchanged. Each test gets a folder named by the process id under the temp directory, and
 * TearDown removes it. The tests cover an exact round trip, a changed macro capacity, and a
 * hand-built version 1 file with shorter colour pages. They also check that a missing file loads
 * as Missing. Each of six damaged files must load as Damaged, leave the given memory at factory
 * values and put the path in the error text.
 */
#include "sim/StateFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace t740::sim;
namespace fs = std::filesystem;

namespace {

class StateFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("t740-state-" + std::to_string(getpid()));
        fs::create_directories(folder);
        path = (folder / "keyboard.state").string();
    }
    void TearDown() override { fs::remove_all(folder); }
    void WriteRaw(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

    fs::path folder;
    std::string path;
};

// Changes at least one byte in each area, including page 3's very last byte, so a save or load
// that drops, shifts or trims any area fails the comparison.
Memory Changed() {
    Memory m = FactoryMemory();
    m.info[10] = 2;
    m.params[85] = 3;
    m.keyMaps[1][7] = 0x42;
    m.macros[100] = 0x99;
    m.colors[3][419] = 0x11;
    m.colors[3][511] = 0x22; // the unused end of a page is memory too
    return m;
}

TEST_F(StateFile, KeepsTheMemoryAcrossASaveAndLoad) {
    std::string error;
    ASSERT_TRUE(SaveState(path, Changed(), &error)) << error;
    Memory loaded = FactoryMemory();
    // LoadState writes into the memory passed by reference and returns Loaded only on success.
    EXPECT_EQ(LoadState(path, loaded, &error), LoadResult::Loaded) << error;
    EXPECT_TRUE(loaded == Changed());
    // A macro area of another capacity travels with its size.
    Memory small = FactoryMemory();
    SetMacroCapacity(small, 3);
    ASSERT_TRUE(SaveState(path, small, &error));
    EXPECT_EQ(LoadState(path, loaded, &error), LoadResult::Loaded);
    // The macro size follows the file, not the memory loaded into: capacity 3 comes back as 384
    // macro bytes.
    EXPECT_EQ(loaded.macros.size(), 384u);
}

TEST_F(StateFile, ReadsTheEarlierFormatWithShorterColourPages) {
    // The same memory as version 1 wrote it: 420 bytes of each colour page.
    const std::string current = EncodeState(FactoryMemory());
    // Offset of the first colour page in the current encoding: the 8-byte header, the info block,
    // the parameters, then every profile's key map.
    const size_t colors =
        8 + t740::kInfoBlockSize + kParamBytes + t740::kProfileCount * t740::kKeyMapSize;
    std::string old = current.substr(0, colors);
    // Byte 7, the header's last byte, is set to 1 to mark the version the comment above names.
    old[7] = 1;
    for (size_t page = 0; page < kColorPages; ++page)
        old += current.substr(colors + page * kColorPageBytes, kColorPageUsed);
    old += current.substr(colors + kColorPages * kColorPageBytes);
    // The copied tail still ends with the current encoding's four check bytes. They are cut,
    // recomputed over the rebuilt bytes (XOR each byte in, then multiply) and appended low byte
    // first, so only the shorter pages differ.
    old.resize(old.size() - 4);
    uint32_t h = 2166136261u;
    for (char c : old) h = (h ^ uint8_t(c)) * 16777619u;
    for (int i = 0; i < 4; ++i) old += char(h >> (8 * i));
    WriteRaw(old);
    // Starts from changed memory, so a load that left it untouched would fail the factory
    // comparison below.
    Memory loaded = Changed();
    std::string error;
    ASSERT_EQ(LoadState(path, loaded, &error), LoadResult::Loaded) << error;
    EXPECT_TRUE(loaded == FactoryMemory());
}

TEST_F(StateFile, MissingIsNotAnError) {
    Memory m = FactoryMemory();
    EXPECT_EQ(LoadState(path, m, nullptr), LoadResult::Missing);
}

TEST_F(StateFile, RefusesADamagedFileAndKeepsTheMemory) {
    const std::string good = EncodeState(Changed());
    Memory mismatched = FactoryMemory();
    mismatched.info[11] = 32; // states 4 KiB, carries 8 KiB
    std::string flipped = good;
    flipped[200] = char(flipped[200] ^ 1);
    std::string magic = good;
    magic[0] = 'X';
    std::string longer = good;
    // One byte is inserted just before the four trailing check bytes, so the length no longer
    // agrees with the sizes the file states.
    longer.insert(longer.size() - 4, "x");
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"cut", good.substr(0, good.size() - 1)},
        {"flipped byte", flipped},
        {"magic", magic},
        {"sizes", longer},
        {"capacity", EncodeState(mismatched)},
    };
    for (const auto& [name, bytes] : cases) {
        WriteRaw(bytes);
        Memory m = FactoryMemory();
        std::string error;
        EXPECT_EQ(LoadState(path, m, &error), LoadResult::Damaged) << name;
        // A refused load must leave the caller's memory exactly as it was.
        EXPECT_TRUE(m == FactoryMemory()) << name;
        EXPECT_NE(error.find(path), std::string::npos) << name << ": " << error;
    }
}

} // namespace
