// One change of the profile store at a time for this user, across processes.
//
// A change of the store is a read-modify-write: load the store, edit, save,
// upload. Two programs doing it at once would each save their own edit over
// the other's. Whoever changes the store holds this lock from the load to
// the end of the upload, so changes made at once apply one after the other
// and every one is kept. The colour set files beside the store count as the
// store.
//
// Its place among the other locks: see ImageModel.h.
#pragma once

#include "core/util/UserLock.h"

#include <chrono>
#include <filesystem>

namespace t740 {

class StoreLock {
public:
    static constexpr std::chrono::milliseconds kWaitForever = UserLock::kWaitForever;

    // Waits until this process holds the lock, or until the timeout passed.
    explicit StoreLock(std::chrono::milliseconds timeout = kWaitForever);

    // False when the wait timed out: the caller must not change the store.
    bool Held() const { return lock_.Held(); }

    // "t740lmx-store.lock" in the runtime folder; empty without one.
    static std::filesystem::path LockFilePath();

private:
    UserLock lock_;
};

} // namespace t740
