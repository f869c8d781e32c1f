#include "core/device/TransferLock.h"

#include "core/util/Paths.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace t740 {

namespace {

using Clock = std::chrono::steady_clock;

// The hold within this process: which thread has it, how deep it has
// nested, and the lock file while it is held. The file is opened for each
// outermost hold, so a runtime folder that was cleaned up in between gets a
// new one. A plain mutex and condition variable rather than a timed mutex,
// whose clock-based wait thread checkers cannot follow.
std::mutex g_mutex;
std::condition_variable g_released;
std::thread::id g_owner; // guarded by g_mutex
int g_depth = 0;         // guarded by the hold
int g_fd = -1;           // likewise

// Makes this thread the holder; false when the deadline passed first.
bool Acquire(bool forever, Clock::time_point deadline) {
    std::unique_lock lock(g_mutex);
    const std::thread::id self = std::this_thread::get_id();
    const auto free = [&] { return g_owner == std::thread::id() || g_owner == self; };
    if (forever)
        g_released.wait(lock, free);
    else if (!g_released.wait_until(lock, deadline, free))
        return false;
    g_owner = self;
    return true;
}

void Release() {
    {
        std::lock_guard lock(g_mutex);
        g_owner = std::thread::id();
    }
    g_released.notify_all();
}

int OpenLockFile() {
    const std::filesystem::path path = TransferLock::LockFilePath();
    const int fd = path.empty() ? -1
                                : open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                                       S_IRUSR | S_IWUSR);
    if (fd < 0) {
        static std::once_flag warned;
        const int error = errno;
        std::call_once(warned, [&] {
            std::fprintf(stderr,
                         "t740lmx: cannot open the transfer lock %s: %s; transfers of other "
                         "programs are not kept apart\n",
                         path.empty() ? "(no runtime folder)" : path.c_str(), std::strerror(error));
        });
    }
    return fd;
}

// Takes the flock; false when the deadline passed first.
bool LockFile(int fd, bool forever, Clock::time_point deadline) {
    for (;;) {
        if (flock(fd, forever ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true; // a file system without locks: work alone
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

std::filesystem::path TransferLock::LockFilePath() {
    const auto folder = RuntimeFolder();
    return folder ? *folder / "t740lmx-transfer.lock" : std::filesystem::path();
}

TransferLock::TransferLock(std::chrono::milliseconds timeout) {
    const bool forever = timeout == kWaitForever;
    const Clock::time_point deadline = forever ? Clock::time_point::max() : Clock::now() + timeout;
    if (!Acquire(forever, deadline)) return;
    if (g_depth == 0) {
        g_fd = OpenLockFile();
        if (g_fd >= 0 && !LockFile(g_fd, forever, deadline)) {
            close(g_fd);
            g_fd = -1;
            Release();
            return;
        }
    }
    ++g_depth;
    held_ = true;
}

TransferLock::~TransferLock() {
    if (!held_) return;
    if (--g_depth > 0) return;
    if (g_fd >= 0) {
        close(g_fd); // releases the flock
        g_fd = -1;
    }
    Release();
}

} // namespace t740
