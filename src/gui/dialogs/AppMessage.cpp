/*
 * Shows a modal OK box with no icon, titled with the program caption in the current language and
 * dressed by DressMessageBox. It returns once the box is closed.
 */
#include "gui/dialogs/AppMessage.h"

#include "core/text/Language.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/skin/ProgramLook.h"

#include <QMessageBox>

namespace t740 {

void ShowAppMessage(QWidget* parent, const QString& text) {
    QMessageBox box(
        QMessageBox::NoIcon,
        QString::fromStdString(LookupText(TextKey("MAIN_CAPTION"), CurrentLanguageIndex())), text,
        QMessageBox::Ok, parent);
    DressMessageBox(box);
    box.exec();
}

} // namespace t740
