// The firmware update dialog: the user picks the maker's updater program,
// the keyboard is sent to its boot loader, and the updater is started. It
// can also back the settings up to a profile file first. The program never
// writes firmware itself.
#pragma once

#include "core/util/Paths.h"
#include "gui/dialogs/AppMessage.h"
#include "gui/dialogs/DialogButtons.h"
#include "gui/dialogs/FileChooser.h"
#include "gui/skin/SkinnedDialog.h"

class QComboBox;
class QLabel;

namespace t740 {

class ImageButton;

// The updater the user chose last; one for the whole process, empty at
// start. Open sets it, Update and Cancel update clear it.
QString& SelectedUpdaterPath();

class FirmwareUpdateDialog : public SkinnedDialog {
    Q_OBJECT
public:
    explicit FirmwareUpdateDialog(const ProgramPaths& paths, QWidget* parent = nullptr);
    ~FirmwareUpdateDialog() override;

    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    void SetMessageSink(MessageSink sink) { message_ = std::move(sink); }
    // Starts the chosen updater; false when it could not be started. A
    // detached process unless replaced.
    void SetProgramStarter(std::function<bool(const QString&)> start) {
        startProgram_ = std::move(start);
    }

    // The buttons' commands.
    void Open();
    void Update();
    void CancelUpdate();
    void Backup();
    // The keyboard's answer to the boot packet that bootRequested asked for:
    // the write's result, 1 for success.
    void OnBootSent(int result);

    bool WaitingForKeyboard() const { return waiting_; }

signals:
    // Send the boot packet on the device worker, then call OnBootSent.
    void bootRequested();
    void helpRequested();

protected:
    void SetUpControls() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetWaiting(bool waiting);

    ProgramPaths paths_;
    QLabel* path_ = nullptr;
    QComboBox* unused_ = nullptr; // placed from the skin, never shown
    QLabel* title_ = nullptr;
    QLabel* note_ = nullptr;
    DialogButtons buttons_;
    bool waiting_ = false;
    QString starting_; // the updater the pending boot packet is for
    FileChooser chooseFile_;
    MessageSink message_;
    std::function<bool(const QString&)> startProgram_;
};

} // namespace t740
