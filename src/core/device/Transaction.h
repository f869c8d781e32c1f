// One transfer with the keyboard: the per-user transfer lock, CMD_BEGIN,
// the packets, and CMD_END when the transaction leaves its scope. Every
// begin/end pair the programs send goes through it, so no caller can forget
// the lock or the end. Reads that the keyboard takes without a begin/end
// pair (the information block, key maps, the macro area) hold a plain
// TransferLock instead.
#pragma once

#include "core/device/Result.h"
#include "core/device/TransferLock.h"

#include <chrono>

namespace t740 {

class DeviceLink;

// How long another program's transfer is waited for.
inline constexpr std::chrono::milliseconds kTransferWait{30000};

// The transfer lock alone, for reads the keyboard takes without a begin/end
// pair. A lock not had within the wait is noted on the link as kResultBusy.
class TransferScope {
public:
    explicit TransferScope(DeviceLink& link, std::chrono::milliseconds wait = kTransferWait);
    [[nodiscard]] bool Held() const { return lock_.Held(); }

private:
    TransferLock lock_;
};

class Transaction {
public:
    // Past the wait for another program's transfer the transaction sends
    // nothing and fails with kResultBusy.
    explicit Transaction(DeviceLink& link, std::chrono::milliseconds wait = kTransferWait);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // False when the lock could not be had: the caller must not transfer.
    [[nodiscard]] bool Held() const { return lock_.Held(); }
    // The first failure of the transaction so far: its begin, a Note, or (once
    // ended) its end; kResultOk when none.
    [[nodiscard]] DeviceResult Result() const { return result_; }
    // Records the result of a command sent within the transaction; returns it.
    DeviceResult Note(DeviceResult result);
    // Sends CMD_END now; the destructor then sends nothing. Returns Result().
    // A caller that reports the transfer's result ends it with this: the
    // destructor's end has no one to tell.
    [[nodiscard]] DeviceResult End();

private:
    void Close();

    DeviceLink& link_;
    TransferScope lock_;
    bool open_ = false;
    DeviceResult result_ = kResultOk;
};

} // namespace t740
