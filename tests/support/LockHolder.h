// Another process holding the transfer lock, as the desktop program does in
// the middle of an upload: a child with its own open of the lock file.
#pragma once

#include "core/device/TransferLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace t740::fake {

class OtherProcessHoldingTransferLock {
public:
    OtherProcessHoldingTransferLock() {
        if (pipe(ready_) != 0 || pipe(release_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // A descriptor inherited from a thread of the parent that holds
            // the lock right now would keep it held for ever: drop them all.
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != ready_[1] && fd != release_[0]) close(fd);
            const int fd = open(TransferLock::LockFilePath().c_str(), O_RDWR | O_CREAT, 0600);
            char c = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!write(ready_[1], &c, 1);
            (void)!read(release_[0], &c, 1);
            _exit(0);
        }
        char c = 0;
        holding_ = pid_ > 0 && read(ready_[0], &c, 1) == 1 && c == 'y';
    }
    ~OtherProcessHoldingTransferLock() { Release(); }
    OtherProcessHoldingTransferLock(const OtherProcessHoldingTransferLock&) = delete;
    OtherProcessHoldingTransferLock& operator=(const OtherProcessHoldingTransferLock&) = delete;

    bool Holding() const { return holding_; }
    // Ends the other process, and with it its lock.
    void Release() {
        if (pid_ <= 0) return;
        (void)!write(release_[1], "x", 1);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        holding_ = false;
        for (int fd : {ready_[0], ready_[1], release_[0], release_[1]}) close(fd);
    }

private:
    int ready_[2] = {-1, -1};
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool holding_ = false;
};

} // namespace t740::fake
