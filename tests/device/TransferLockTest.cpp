// The per-user lock around transfers: held by another process, it keeps this
// one waiting; inside one process it nests. A transaction frames its packets
// with begin and end under it.
#include "core/device/TransferLock.h"

#include "FakePortmux.h"
#include "LockHolder.h"
#include "core/device/Commands.h"
#include "core/device/DeviceLink.h"
#include "core/device/Packet.h"
#include "core/device/Transaction.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace t740;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Runs the transfer lock, and a Transaction built on it, in a runtime directory of each test's
// own. SetUp points XDG_RUNTIME_DIR at a temporary folder named after the process, and TearDown
// removes that folder. The tests cover a lock that another process holds, holds that nest in one
// thread while other threads wait, and a Transaction that frames its packets with begin and end or
// sends nothing when it cannot get the lock.
class TransferLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run side by side out of each
        // other's folders.
        runtime = fs::temp_directory_path() / ("t740-lock-" + std::to_string(getpid()));
        fs::create_directories(runtime);
        // A runtime directory is meant to be its user's alone, with mode 0700.
        chmod(runtime.c_str(), 0700);
        // The last argument 1 overwrites any real value, so the lock file path is derived from
        // this folder, as the first test checks.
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
        // With only 50 ms to wait against a foreign holder, the lock gives up and reports not
        // held.
        TransferLock lock(50ms);
        EXPECT_FALSE(lock.Held());
    }
    other.Release();
    // The 2000 ms wait is ample once the other process has let go.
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
    // Holds nest per thread only: a second thread with a 30 ms wait does not get the lock while
    // the outer hold lasts.
    std::thread([&] { heldElsewhere = TransferLock(30ms).Held(); }).join();
    EXPECT_FALSE(heldElsewhere);
    // The file lock is still ours after the inner hold ended.
    const int fd = open(TransferLock::LockFilePath().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // flock locks belong to an open file description, so this fresh descriptor conflicts with the
    // one the lock holds, even in the same process, and the non-blocking request fails.
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);
}

// Collects the command byte of each packet the fake received, in the order the packets were
// written.
std::vector<uint8_t> Commands(fake::FakePortmux& fake) {
    std::vector<uint8_t> commands;
    for (const auto& w : fake.Writes()) commands.push_back(PacketCommand(w.packet.data()));
    return commands;
}

TEST_F(TransferLockTest, ATransactionFramesItsPacketsUnderTheLock) {
    fake::FakePortmux fake;
    DeviceLink link;
    ASSERT_TRUE(link.Attach(fake.Api()).ok);
    {
        Transaction transaction(link);
        ASSERT_TRUE(transaction.Held());
        bool heldElsewhere = true;
        std::thread([&] { heldElsewhere = TransferLock(20ms).Held(); }).join();
        EXPECT_FALSE(heldElsewhere);
        std::array<uint8_t, 56> data{};
        EXPECT_EQ(transaction.Note(ReadParams(link, data, 56, 0)), kResultOk);
        // The fake's next answer is a refusal, so the second read fails.
        fake.Script({fake::Refuse()});
        EXPECT_EQ(transaction.Note(ReadParams(link, data, 56, 42)), kResultWriteRefused);
    } // the end goes out here, after a failure too
    EXPECT_EQ(Commands(fake),
              (std::vector<uint8_t>{CMD_BEGIN, CMD_READ_PARAM, CMD_READ_PARAM, CMD_END}));
    // Once the transaction is gone, the lock is free again for another holder.
    EXPECT_TRUE(TransferLock(20ms).Held());
}

TEST_F(TransferLockTest, ATransactionThatCannotHaveTheLockSendsNothing) {
    fake::FakePortmux fake;
    DeviceLink link;
    ASSERT_TRUE(link.Attach(fake.Api()).ok);
    fake::OtherProcessHoldingTransferLock other;
    ASSERT_TRUE(other.Holding());
    {
        Transaction transaction(link, 30ms);
        EXPECT_FALSE(transaction.Held());
        EXPECT_EQ(transaction.Result(), kResultBusy);
        // End repeats the busy result and sends no end packet, as the empty write list below
        // shows.
        EXPECT_EQ(transaction.End(), kResultBusy);
    }
    EXPECT_TRUE(fake.Writes().empty());
    EXPECT_EQ(link.LastFailure(), kResultBusy);
}

TEST_F(TransferLockTest, AThreadWaitingWithoutEndGetsItOnRelease) {
    // in_place constructs the lock held, and the optional lets the test release it at a chosen
    // moment with reset.
    std::optional<TransferLock> held(std::in_place);
    std::atomic<bool> got{false};
    // With no timeout given, the waiter blocks until the lock comes free.
    std::thread waiter([&] { got = TransferLock().Held(); });
    // After 20 ms the waiter is still blocked, so got has to be false.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(got);
    held.reset();
    waiter.join();
    EXPECT_TRUE(got);
}

} // namespace
