/*
 * Gives each Slot a lock shared by the threads of this process and, through flock on a file in the
 * runtime folder, by the same user's other processes. A thread first becomes the slot's owner
 * through its mutex and condition variable. The outermost hold also opens and locks the file,
 * while nested holds by the same thread only count depth. The destructor undoes this in reverse
 * order, closing the file and giving up ownership when the depth returns to zero.
 */
#include "core/util/UserLock.h"

#include "core/util/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace t740 {

namespace {

using Clock = std::chrono::steady_clock;

// Makes this thread the holder; false when the deadline passed first.
bool Acquire(UserLock::Slot& slot, bool forever, Clock::time_point deadline) {
    std::unique_lock lock(slot.mutex);
    const std::thread::id self = std::this_thread::get_id();
    // A slot this thread already holds counts as free, which makes the lock re-entrant.
    const auto free = [&] { return slot.owner == std::thread::id() || slot.owner == self; };
    if (forever)
        slot.released.wait(lock, free);
    else if (!slot.released.wait_until(lock, deadline, free))
        return false;
    slot.owner = self;
    return true;
}

void Release(UserLock::Slot& slot) {
    {
        std::lock_guard lock(slot.mutex);
        slot.owner = std::thread::id();
    }
    // Every waiter is woken; each one rechecks free under the mutex, and only one becomes the
    // owner.
    slot.released.notify_all();
}

int OpenLockFile(const UserLock::Slot& slot) {
    const std::filesystem::path path = UserLock::FilePath(slot);
    // O_NOFOLLOW refuses a symbolic link at the lock path. On failure a warning is printed once
    // per process, and the caller carries on with the thread lock alone.
    const int fd = path.empty() ? -1
                                : open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                                       S_IRUSR | S_IWUSR);
    if (fd < 0) {
        static std::once_flag warned;
        const int error = errno;
        std::call_once(warned, [&] {
            std::fprintf(stderr,
                         "%s: Cannot open the lock %s: %s; other programs of this user are not "
                         "kept apart.\n",
                         program_invocation_short_name,
                         path.empty() ? "(no runtime folder)" : path.c_str(), std::strerror(error));
        });
    }
    return fd;
}

// Takes the flock; false when the deadline passed first.
bool LockFile(int fd, bool forever, Clock::time_point deadline) {
    for (;;) {
        // With a deadline, the flock is tried without blocking and retried every 2 ms until the
        // deadline passes.
        if (flock(fd, forever ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true; // a file system without locks: work alone
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

std::filesystem::path UserLock::FilePath(const Slot& slot) {
    const auto folder = RuntimeFolder();
    return folder ? *folder / slot.fileName : std::filesystem::path();
}

UserLock::UserLock(Slot& slot, std::chrono::milliseconds timeout) : slot_(slot) {
    const bool forever = timeout == kWaitForever;
    const Clock::time_point deadline = forever ? Clock::time_point::max() : Clock::now() + timeout;
    if (!Acquire(slot, forever, deadline)) return;
    // Only the outermost hold touches the file. depth and fd are changed only by the owning
    // thread, so they need no mutex.
    if (slot.depth == 0) {
        slot.fd = OpenLockFile(slot);
        if (slot.fd >= 0 && !LockFile(slot.fd, forever, deadline)) {
            close(slot.fd);
            slot.fd = -1;
            // After a timeout the slot is given back, so threads waiting in Acquire can go on.
            Release(slot);
            return;
        }
    }
    ++slot.depth;
    held_ = true;
}

UserLock::~UserLock() {
    if (!held_) return;
    // An inner hold only lowers the depth; the outermost one keeps the file and the ownership.
    if (--slot_.depth > 0) return;
    if (slot_.fd >= 0) {
        close(slot_.fd); // releases the flock
        slot_.fd = -1;
    }
    Release(slot_);
}

} // namespace t740
