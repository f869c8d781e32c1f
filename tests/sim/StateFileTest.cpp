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

Memory Changed() {
    Memory m = FactoryMemory();
    m.info[10] = 2;
    m.params[85] = 3;
    m.keyMaps[1][7] = 0x42;
    m.macros[100] = 0x99;
    m.colors[3][419] = 0x11;
    return m;
}

TEST_F(StateFile, KeepsTheMemoryAcrossASaveAndLoad) {
    std::string error;
    ASSERT_TRUE(SaveState(path, Changed(), &error)) << error;
    Memory loaded = FactoryMemory();
    EXPECT_EQ(LoadState(path, loaded, &error), LoadResult::Loaded) << error;
    EXPECT_TRUE(loaded == Changed());
    // A macro area of another capacity travels with its size.
    Memory small = FactoryMemory();
    SetMacroCapacity(small, 3);
    ASSERT_TRUE(SaveState(path, small, &error));
    EXPECT_EQ(LoadState(path, loaded, &error), LoadResult::Loaded);
    EXPECT_EQ(loaded.macros.size(), 384u);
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
        EXPECT_TRUE(m == FactoryMemory()) << name;
        EXPECT_NE(error.find(path), std::string::npos) << name << ": " << error;
    }
}

} // namespace
