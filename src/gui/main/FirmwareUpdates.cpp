/*
 * Offers the firmware prompt when a check reports the firmware as too low. Also runs one update
 * dialog, whose boot request goes to the device session and whose result comes back from it. After
 * CloseForExit, neither a new prompt nor the dialog opens.
 */
#include "gui/main/FirmwareUpdates.h"

#include "gui/device/DeviceSession.h"
#include "gui/dialogs/FirmwareUpdateDialog.h"

namespace t740 {

FirmwareUpdates::FirmwareUpdates(const ProgramPaths& paths, DeviceSession& session, QWidget& window)
    : QObject(&window), paths_(paths), session_(session), window_(window),
      prompt_(paths.helpFolder) {
    connect(&session_, &DeviceSession::firmwareChecked, this, [this](const FirmwareCheck& check) {
        if (check.tooLow && !closed_) prompt_.Offer();
    });
    connect(&session_, &DeviceSession::bootSent, this, [this](int result) {
        // A boot result that arrives before any dialog exists is dropped.
        if (dialog_) dialog_->OnBootSent(result);
    });
}

const QDialog* FirmwareUpdates::Dialog() const {
    return dialog_;
}

void FirmwareUpdates::RunUpdateDialog() {
    if (closed_) return;
    if (!dialog_) {
        dialog_ = new FirmwareUpdateDialog(paths_, &window_);
        connect(dialog_, &FirmwareUpdateDialog::helpRequested, this,
                &FirmwareUpdates::helpRequested);
        // The boot packet is written without a reply, on the device worker.
        connect(dialog_, &FirmwareUpdateDialog::bootRequested, &session_, &DeviceSession::SendBoot);
    }
    // A second request brings the open dialog forward instead of opening it again.
    if (dialog_->isVisible()) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    dialog_->open();
}

} // namespace t740
