// The firmware side of the window: the prompt when the keyboard's firmware
// is too old, and the update dialog another start asks for. The boot
// packet goes through the device session like every other write.
#pragma once

#include "core/util/Paths.h"
#include "gui/dialogs/FirmwarePrompt.h"

#include <QObject>

class QDialog;
class QWidget;

namespace t740 {

class DeviceSession;
class FirmwareUpdateDialog;

class FirmwareUpdates : public QObject {
    Q_OBJECT
public:
    // The dialog is made as a child of `window` when first opened.
    FirmwareUpdates(const ProgramPaths& paths, DeviceSession& session, QWidget& window);

    FirmwarePrompt& VersionPrompt() { return prompt_; }
    // Null until first opened.
    const QDialog* Dialog() const;
    // From the exit on, nothing opens.
    void CloseForExit() { closed_ = true; }

public slots:
    void RunUpdateDialog();

signals:
    void helpRequested();

private:
    ProgramPaths paths_;
    DeviceSession& session_;
    QWidget& window_;
    FirmwarePrompt prompt_;
    FirmwareUpdateDialog* dialog_ = nullptr;
    bool closed_ = false;
};

} // namespace t740
