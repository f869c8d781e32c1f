/*
 * Brackets a keyboard transfer with the transfer lock and a CMD_BEGIN/CMD_END pair, keeping the
 * first failing result.
 */
#include "core/device/Transaction.h"

#include "core/device/Commands.h"
#include "core/device/DeviceLink.h"

namespace t740 {

TransferScope::TransferScope(DeviceLink& link, std::chrono::milliseconds wait) : lock_(wait) {
    if (!lock_.Held()) link.NoteFailure(kResultBusy);
}

Transaction::Transaction(DeviceLink& link, std::chrono::milliseconds wait)
    : link_(link), lock_(link, wait) {
    // Without the lock, open_ stays false, so no CMD_END is ever sent.
    if (!lock_.Held()) {
        result_ = kResultBusy;
        return;
    }
    open_ = true;
    Note(SendBegin(link_));
}

Transaction::~Transaction() {
    Close();
}

DeviceResult Transaction::Note(DeviceResult result) {
    // Only the first failure is kept; later ones are returned but not recorded.
    if (result != kResultOk && result_ == kResultOk) result_ = result;
    return result;
}

void Transaction::Close() {
    // End followed by the destructor still sends only one CMD_END.
    if (!open_) return;
    open_ = false;
    Note(SendEnd(link_));
}

DeviceResult Transaction::End() {
    Close();
    return result_;
}

} // namespace t740
