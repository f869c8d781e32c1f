// One transfer with the keyboard at a time for this user, across processes.
//
// The desktop program and t740ctl may run at the same time on one keyboard.
// Each request is answered on its own, but a transfer is a sequence (begin,
// the chunks of a key map or macro area, end) that the keyboard takes as one:
// another program's packets in the middle would mix two images. Whoever
// transfers holds this lock around the whole sequence: a UserLock, so a
// process that dies releases it. Its place among the other locks: see
// ImageModel.h.
#pragma once

#include "core/util/UserLock.h"

#include <chrono>
#include <filesystem>

namespace t740 {

class TransferLock {
public:
    static constexpr std::chrono::milliseconds kWaitForever = UserLock::kWaitForever;

    // Waits until this process holds the lock, or until the timeout passed.
    explicit TransferLock(std::chrono::milliseconds timeout = kWaitForever);

    // False when the wait timed out: the caller must not transfer. When the
    // lock file cannot be had at all (no runtime folder) the lock is taken
    // as held, after one line on stderr: the program still works alone.
    bool Held() const { return lock_.Held(); }

    // "t740lmx-transfer.lock" in the runtime folder; empty without one.
    static std::filesystem::path LockFilePath();

private:
    UserLock lock_;
};

} // namespace t740
