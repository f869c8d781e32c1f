/*
 * Keeps a dialog's image buttons in the order added, which is also their default Tab order, so
 * Place and SetEnabled can act on all of them. CentreDialog and LoadSheetOrExit are helpers for
 * skinned dialogs.
 */
#include "gui/dialogs/DialogButtons.h"

#include "gui/skin/ImageButton.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"
#include "gui/skin/SkinnedDialog.h"

#include <QScreen>

namespace t740 {

ImageButton* DialogButtons::Add(QWidget& parent, std::string_view skinKey,
                                std::function<void()> command) {
    auto* b = new ImageButton(&parent);
    // Place reads this name back to find the button's position in the skin.
    b->setObjectName(SkinKeyName(skinKey));
    b->setFocusPolicy(Qt::TabFocus);
    // The parent is the connection's context, so the command is no longer called once the parent
    // is destroyed.
    QObject::connect(b, &QAbstractButton::clicked, &parent, std::move(command));
    buttons_.push_back(b);
    return b;
}

void DialogButtons::Place(const SkinnedDialog& dialog, const SheetSet& sheets) const {
    for (ImageButton* b : buttons_)
        PlaceImageButton(*b, dialog.Skin(), skin::kButtonSection, b->objectName().toStdString(),
                         sheets);
}

void DialogButtons::SetEnabled(bool enabled) const {
    for (ImageButton* b : buttons_) b->setEnabled(enabled);
}

void CentreDialog(QWidget& dialog) {
    const QWidget* parent = dialog.parentWidget();
    QRect area;
    if (parent && parent->isVisible())
        area = parent->frameGeometry();
    else if (const QScreen* screen = dialog.screen())
        area = screen->availableGeometry();
    // With no visible parent and no screen the area is empty, and the dialog stays where it is.
    if (area.isEmpty()) return;
    QRect r(QPoint(0, 0), dialog.size());
    r.moveCenter(area.center());
    dialog.move(r.topLeft());
}

SheetRef LoadSheetOrExit(const SkinnedDialog& dialog, std::string_view fileName) {
    SheetRef sheet = dialog.LoadSheet(fileName);
    if (!sheet->HasPicture())
        EndForSkinFailure("cannot load " + (dialog.SkinFolder() / fileName).string());
    return sheet;
}

} // namespace t740
