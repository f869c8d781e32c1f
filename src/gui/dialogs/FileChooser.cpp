/*
 * Runs a modal Qt file dialog for one FileRequest and returns the chosen path, or an empty string.
 * ProfileFileFilter joins two translated entries into one filter list.
 */
#include "gui/dialogs/FileChooser.h"

#include "core/text/Language.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"

#include <QFileDialog>

namespace t740 {

QString ChooseFile(QWidget* parent, const FileRequest& request) {
    QFileDialog dialog(parent, request.title, request.start, request.filter);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.suffix.isEmpty()) dialog.setDefaultSuffix(request.suffix);
    // Only a save dialog proposes start as the name; an open dialog just starts from it.
    if (request.save) dialog.selectFile(request.start);
    // Cancel, or an accept with nothing selected, returns an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

QString ProfileFileFilter() {
    const int index = CurrentLanguageIndex();
    return QString::fromStdString(LookupText(TextKey("PROFILE_FILES"), index)) +
           QStringLiteral(";;") +
           QString::fromStdString(LookupText(TextKey("PROFILE_ALL_FILES"), index));
}

} // namespace t740
