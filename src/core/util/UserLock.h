// A lock shared by all processes of this user: an exclusive flock on a named
// file in the user's runtime folder, so a process that dies releases it.
// Within one process the holds of one thread nest, and other threads wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace t740 {

class UserLock {
public:
    static constexpr std::chrono::milliseconds kWaitForever = std::chrono::milliseconds::max();

    // One per lock file, for the whole process: which thread holds it, how
    // deep it has nested, and the lock file while it is held. The file is
    // opened for each outermost hold, so a runtime folder that was cleaned
    // up in between gets a new one. A plain mutex and condition variable
    // rather than a timed mutex, whose clock-based wait thread checkers
    // cannot follow.
    struct Slot {
        explicit Slot(const char* fileName) : fileName(fileName) {}
        const char* fileName;
        std::mutex mutex;
        std::condition_variable released;
        std::thread::id owner; // guarded by mutex
        int depth = 0;         // guarded by the hold
        int fd = -1;           // likewise
    };

    // Waits until this thread holds the lock, or until the timeout passed.
    UserLock(Slot& slot, std::chrono::milliseconds timeout);
    ~UserLock();
    UserLock(const UserLock&) = delete;
    UserLock& operator=(const UserLock&) = delete;

    // False when the wait timed out. When the lock file cannot be had at all
    // (no runtime folder) the lock is taken as held, after one line on
    // stderr: the program still works alone.
    bool Held() const { return held_; }

    // The lock file in the runtime folder; empty without one.
    static std::filesystem::path FilePath(const Slot& slot);

private:
    Slot& slot_;
    bool held_ = false;
};

} // namespace t740
