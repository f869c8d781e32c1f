#include "core/util/AtomicFile.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

using namespace t740;
namespace fs = std::filesystem;

namespace {

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("t740-atomic-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    size_t Entries() const {
        return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
    fs::path dir;
};

TEST_F(AtomicFile, ReplacesTheWholeFile) {
    const fs::path file = dir / "store";
    ASSERT_TRUE(WriteFileAtomically(file, std::string(5000, 'a')));
    ASSERT_TRUE(WriteFileAtomically(file, "short"));
    std::string back;
    ASSERT_TRUE(ReadWholeFile(file, back));
    EXPECT_EQ(back, "short");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(AtomicFile, FailureLeavesNoTemporaryFile) {
    // A folder in the way of the target: the rename fails after the data
    // was written to the temporary file.
    fs::create_directories(dir / "target" / "inside");
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(dir / "target", "data", &error));
    EXPECT_EQ(error, "cannot write " + (dir / "target").string() + ": it is a directory");
    EXPECT_EQ(Entries(), 1u);
    EXPECT_FALSE(WriteFileAtomically(dir / "no-such-folder" / "x", "data", &error));
    EXPECT_NE(error.find("(its folder): not found"), std::string::npos) << error;
}

TEST_F(AtomicFile, TemporaryFilesOfKilledWritersGoWhateverTheirProcessIdsNowName) {
    const fs::path file = dir / "store";
    const auto temp = [&](const std::string& writer) { return dir / (".store.tmp-" + writer); };
    // Left by killed writers, under ids that a live process has since taken:
    // init, this process, and one that is free.
    const std::string left[] = {"1-0", std::to_string(::getpid()) + "-0", "99999999-3"};
    for (const std::string& w : left) std::ofstream(temp(w)) << "half";
    // Another writer's, still being written: it holds its lock.
    const fs::path live = temp("1-7");
    std::ofstream(live) << "writing";
    const int fd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);

    ASSERT_TRUE(WriteFileAtomically(file, "whole"));
    for (const std::string& w : left) EXPECT_FALSE(fs::exists(temp(w))) << w;
    EXPECT_TRUE(fs::exists(live));
    EXPECT_EQ(Entries(), 2u);
    ::close(fd);
}

TEST_F(AtomicFile, ReadingSaysWhyItCannotAndNeverThrows) {
    std::string bytes = "kept", error;
    // A folder opens like a file; reading it is what fails.
    EXPECT_FALSE(ReadWholeFile(dir, bytes, &error));
    EXPECT_EQ(error, "cannot read " + dir.string() + ": it is a directory");
    EXPECT_FALSE(ReadWholeFile(dir / "missing", bytes, &error));
    EXPECT_EQ(error, "cannot read " + (dir / "missing").string() + ": not found");
    EXPECT_EQ(bytes, "kept");
    // Files without a size of their own are read to their end.
    ASSERT_TRUE(ReadWholeFile("/proc/self/status", bytes, &error)) << error;
    EXPECT_NE(bytes.find("Name:"), std::string::npos);
}

} // namespace
