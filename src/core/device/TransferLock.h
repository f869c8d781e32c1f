// One transfer with the keyboard at a time for this user, across processes.
//
// The desktop program and t740ctl may run at the same time on one keyboard.
// Each request is answered on its own, but a transfer is a sequence (begin,
// the chunks of a key map or macro area, end) that the keyboard takes as one:
// another program's packets in the middle would mix two images. Whoever
// transfers holds this lock around the whole sequence. It is an exclusive
// flock on a file in the user's runtime folder, so a process that dies
// releases it. Within one process the holds of one thread nest, and threads
// wait for each other. Its place among the other locks: see ImageModel.h.
#pragma once

#include <chrono>
#include <filesystem>

namespace t740 {

class TransferLock {
public:
    static constexpr std::chrono::milliseconds kWaitForever = std::chrono::milliseconds::max();

    // Waits until this process holds the lock, or until the timeout passed.
    explicit TransferLock(std::chrono::milliseconds timeout = kWaitForever);
    ~TransferLock();
    TransferLock(const TransferLock&) = delete;
    TransferLock& operator=(const TransferLock&) = delete;

    // False when the wait timed out: the caller must not transfer. When the
    // lock file cannot be had at all (no runtime folder) the lock is taken
    // as held, after one line on stderr: the program still works alone.
    bool Held() const { return held_; }

    // "t740lmx-transfer.lock" in the runtime folder; empty without one.
    static std::filesystem::path LockFilePath();

private:
    bool held_ = false;
};

} // namespace t740
