/*
 * Backs every StoreLock with one per-user lock slot and reports that slot's file path.
 */
#include "core/app/StoreLock.h"

namespace t740 {

namespace {
UserLock::Slot g_slot("t740lmx-store.lock");
} // namespace

std::filesystem::path StoreLock::LockFilePath() {
    return UserLock::FilePath(g_slot);
}

StoreLock::StoreLock(std::chrono::milliseconds timeout) : lock_(g_slot, timeout) {}

} // namespace t740
