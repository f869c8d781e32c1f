// The per-user lock around transfers: held by another process, it keeps this
// one waiting; inside one process it nests.
#include "core/device/TransferLock.h"

#include "LockHolder.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace t740;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class TransferLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = fs::temp_directory_path() / ("t740-lock-" + std::to_string(getpid()));
        fs::create_directories(runtime);
        chmod(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(runtime); }
    fs::path runtime;
};

TEST_F(TransferLockTest, AnotherProcessHoldingItKeepsUsWaiting) {
    ASSERT_EQ(TransferLock::LockFilePath(), runtime / "t740lmx-transfer.lock");
    fake::OtherProcessHoldingTransferLock other;
    ASSERT_TRUE(other.Holding());
    {
        TransferLock lock(50ms);
        EXPECT_FALSE(lock.Held());
    }
    other.Release();
    TransferLock lock(2000ms);
    EXPECT_TRUE(lock.Held());
}

TEST_F(TransferLockTest, HoldsNestInOneThreadAndOtherThreadsWait) {
    TransferLock outer;
    ASSERT_TRUE(outer.Held());
    {
        TransferLock inner(10ms);
        EXPECT_TRUE(inner.Held());
    }
    bool heldElsewhere = true;
    std::thread([&] { heldElsewhere = TransferLock(30ms).Held(); }).join();
    EXPECT_FALSE(heldElsewhere);
    // The file lock is still ours after the inner hold ended.
    const int fd = open(TransferLock::LockFilePath().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);
}

} // namespace
