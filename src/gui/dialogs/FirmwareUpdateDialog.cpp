/*
 * Runs the skinned firmware update dialog: the user picks an updater, may back up the profiles,
 * and then starts the update. Update checks the choice and emits bootRequested, and whoever
 * answers calls OnBootSent with the result. Only an OK result launches the updater as a detached
 * process and closes the dialog. While waiting_ is set every button is disabled, Update and
 * CancelUpdate return at once, and only then does OnBootSent act. The choice lives in
 * SelectedUpdaterPath, a function static kept across dialogs, and the file chooser, the messages
 * and the program start go through replaceable members.
 */
#include "gui/dialogs/FirmwareUpdateDialog.h"

#include "core/app/Profiles.h"
#include "core/device/Result.h"
#include "core/text/Language.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/skin/ImageButton.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"
#include "gui/skin/SkinWords.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <unistd.h>

namespace t740 {

namespace {

QString Text(std::string_view key) {
    return QString::fromStdString(LookupText(key, CurrentLanguageIndex()));
}

// Loaded the first time any update dialog opens, kept for the run.
SheetSet& UpdateSheets() {
    // One set serves every dialog of the run; SetUpControls fills it while its normal sheet is
    // still empty.
    static SheetSet sheets;
    return sheets;
}

// The updater must be a program the user can run: an existing, executable
// regular file.
bool IsRunnableFile(const QString& path) {
    if (path.isEmpty()) return false;
    std::error_code ec;
    const std::filesystem::path p(path.toStdString());
    // A missing path or an error from the check counts as not runnable; access tests execute
    // permission for the real user.
    return std::filesystem::is_regular_file(p, ec) && access(p.c_str(), X_OK) == 0;
}

} // namespace

QString& SelectedUpdaterPath() {
    static QString path;
    return path;
}

FirmwareUpdateDialog::FirmwareUpdateDialog(const ProgramPaths& paths, QWidget* parent)
    : SkinnedDialog(parent, paths.updateSkin, paths.skinFolder), paths_(paths) {
    setWindowModality(Qt::ApplicationModal);
    chooseFile_ = [this](const FileRequest& request) { return ChooseFile(this, request); };
    message_ = [this](const QString& text) { ShowAppMessage(this, text); };
    // Starts the program with no arguments and does not wait for it; the result says whether it
    // could be started.
    startProgram_ = [](const QString& program) { return QProcess::startDetached(program, {}); };

    path_ = new QLabel(this);
    path_->setObjectName(SkinKeyName(skin::kUpdatePlacedControls[0]));
    path_->setStyleSheet(
        "color: #e4e6e9; background: transparent; font-size: 9pt; padding: 0 8px;");
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // It is never shown: it is placed like the other controls but stays hidden.
    unused_ = new QComboBox(this);
    unused_->setObjectName(SkinKeyName(skin::kUpdatePlacedControls[1]));
    unused_->hide();
    title_ = new QLabel(this);
    title_->setObjectName(SkinKeyName(skin::kDialogTitle));
    note_ = new QLabel(this);
    note_->setObjectName(SkinKeyName(skin::kUpdatePlacedControls[3]));
    note_->setStyleSheet("color: #8a9099; background: transparent;");
    note_->setFont(QFont(QStringLiteral("DejaVu Sans"), 8));

    // Tab's order: choose the updater, back up, update, or cancel.
    buttons_.Add(*this, "CONTROL_OPENButton", [this] { Open(); });
    buttons_.Add(*this, "CONTROL_BACKUPButton", [this] { Backup(); });
    buttons_.Add(*this, "CONTROL_UPButton", [this] { Update(); });
    buttons_.Add(*this, "CONTROL_CUPButton", [this] { CancelUpdate(); });
}

FirmwareUpdateDialog::~FirmwareUpdateDialog() = default;

void FirmwareUpdateDialog::SetUpControls() {
    SkinnedDialog::SetUpControls();
    CentreDialog(*this);
    setWindowTitle(Text(TextKey("UPDATE_VERSION_TITLE")));
    SheetSet& sheets = UpdateSheets();
    if (!sheets.normal) {
        const SheetRef normal = LoadSheetOrExit(*this, skin::kUpdateSheets[0]);
        const SheetRef over = LoadSheetOrExit(*this, skin::kUpdateSheets[1]);
        // The over picture fills the second and third places of the set, and the normal picture
        // the rest.
        sheets = {normal, over, over, normal, normal};
    }
    buttons_.Place(*this, sheets);
    PlaceControl(*path_, Skin(), skin::kButtonSection, skin::kUpdatePlacedControls[0]);
    PlaceControl(*unused_, Skin(), skin::kButtonSection, skin::kUpdatePlacedControls[1]);
    PlaceControl(*title_, Skin(), skin::kButtonSection, skin::kDialogTitle);
    PlaceControl(*note_, Skin(), skin::kButtonSection, skin::kUpdatePlacedControls[3]);
    // The skin's pictures leave the words to the program.
    SetSkinTitle(*title_, Text(TextKey("UPDATE_VERSION_TITLE")));
    note_->setText(Text(TextKey("UPDATE_KEEP_PLUGGED")));
    const std::pair<const char*, std::string_view> words[] = {
        {"CONTROL_OPENButton", TextKey("UPDATE_OPEN")},
        {"CONTROL_BACKUPButton", TextKey("UPDATE_BACKUP")},
        {"CONTROL_UPButton", TextKey("UPDATE_START")},
        {"CONTROL_CUPButton", kMainCancelKey}};
    // A button that cannot be found by its skin key keeps no caption and is skipped.
    for (const auto& [key, text] : words)
        if (auto* b = findChild<ImageButton*>(QLatin1String(key)))
            SetSkinCaption(*b, Text(text), true);
    // The path shows again only after Open, as it always did; the choice
    // itself is kept.
    path_->clear();
    SetWaiting(false);
}

void FirmwareUpdateDialog::Open() {
    // An updater comes from the maker, so the search starts at home: the
    // program's own folders hold none, and a folder that is not there would
    // be offered as a file name.
    const QString start = QDir::homePath();
    // Linux updaters have no fixed extension: every file is offered.
    SelectedUpdaterPath() =
        chooseFile_({false, Text(TextKey("UPDATE_OPEN_TITLE")), start, QString(), QString()});
    // A cancelled chooser returns empty, which clears an earlier choice and the path shown.
    path_->setText(SelectedUpdaterPath());
    update();
}

void FirmwareUpdateDialog::Update() {
    if (waiting_) return;
    const QString program = SelectedUpdaterPath();
    // The file is checked at each press, since it may have changed after it was chosen; an empty
    // choice fails here too.
    if (!IsRunnableFile(program)) {
        message_(Text(TextKey("UPDATE_SELECT_FILE")));
        return;
    }
    // The path checked here is the one OnBootSent starts.
    starting_ = program;
    SetWaiting(true);
    emit bootRequested();
}

void FirmwareUpdateDialog::OnBootSent(int result) {
    // A result that arrives while no Update is waiting, such as a second reply, is ignored.
    if (!waiting_) return;
    SetWaiting(false);
    if (result != kResultOk) {
        message_(Text(TextKey("UPDATE_BOOT_FAILED")));
        return;
    }
    const bool started = startProgram_(starting_);
    // The choice is dropped whether or not the start succeeds, so after a failed start the user
    // must Open a file again.
    SelectedUpdaterPath().clear();
    starting_.clear();
    // Success also closes the dialog as Rejected, once the updater has been started.
    if (started)
        done(QDialog::Rejected);
    else
        message_(Text(TextKey("UPDATE_RUN_FAILED")));
}

void FirmwareUpdateDialog::CancelUpdate() {
    if (waiting_) return;
    SelectedUpdaterPath().clear();
    done(QDialog::Rejected);
}

void FirmwareUpdateDialog::Backup() {
    const QString chosen =
        chooseFile_({true, Text(TextKey("MAIN_BACKUP_TITLE")), QStringLiteral("*.kbp"),
                     ProfileFileFilter(), QStringLiteral("kbp")});
    // An empty result means the chooser was cancelled, so nothing is exported and no message is
    // shown.
    if (chosen.isEmpty()) return;
    const bool written = ExportProfileFile(chosen.toStdString());
    message_(Text(written ? TextKey("UPDATE_BACKUP_OK") : TextKey("UPDATE_BACKUP_FAILED")));
}

void FirmwareUpdateDialog::SetWaiting(bool waiting) {
    waiting_ = waiting;
    // Every button, Cancel included, stays disabled for as long as the boot request is
    // outstanding.
    buttons_.SetEnabled(!waiting);
}

void FirmwareUpdateDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        emit helpRequested();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

} // namespace t740
