/*
 * Holds the per-user lock file slot shared by every TransferLock and waits on it on construction.
 */
#include "core/device/TransferLock.h"

namespace t740 {

namespace {
UserLock::Slot g_slot("t740lmx-transfer.lock");
} // namespace

std::filesystem::path TransferLock::LockFilePath() {
    return UserLock::FilePath(g_slot);
}

TransferLock::TransferLock(std::chrono::milliseconds timeout) : lock_(g_slot, timeout) {}

} // namespace t740
