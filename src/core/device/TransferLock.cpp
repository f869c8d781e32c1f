#include "core/device/TransferLock.h"

#include "core/util/Paths.h"

#include <cerrno>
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

// Guarded by g_mutex: how deep the holding thread has nested, and the lock
// file while it is held. The file is opened for each outermost hold, so a
// runtime folder that was cleaned up in between gets a new one.
std::recursive_timed_mutex g_mutex;
int g_depth = 0;
int g_fd = -1;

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
    if (forever)
        g_mutex.lock();
    else if (!g_mutex.try_lock_until(deadline))
        return;
    if (g_depth == 0) {
        g_fd = OpenLockFile();
        if (g_fd >= 0 && !LockFile(g_fd, forever, deadline)) {
            close(g_fd);
            g_fd = -1;
            g_mutex.unlock();
            return;
        }
    }
    ++g_depth;
    held_ = true;
}

TransferLock::~TransferLock() {
    if (!held_) return;
    if (--g_depth == 0 && g_fd >= 0) {
        close(g_fd); // releases the flock
        g_fd = -1;
    }
    g_mutex.unlock();
}

} // namespace t740
