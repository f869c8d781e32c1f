// The profile manager: a list of profile files with one row per on-board
// profile to start with. The user adds blank or existing files, removes
// rows, and checks the row of the profile the keyboard is to use. Apply
// stores the list in the settings and asks for the checked profile to be
// made current; the keyboard work itself runs where the owner puts it.
#pragma once

#include "core/util/Paths.h"
#include "core/util/Settings.h"
#include "gui/dialogs/AppMessage.h"
#include "gui/dialogs/DialogButtons.h"
#include "gui/dialogs/FileChooser.h"
#include "gui/skin/SkinnedDialog.h"

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace t740 {

struct AppContext;
class ImageButton;

class ProfileManagerDialog : public SkinnedDialog {
    Q_OBJECT
public:
    // Only these rows name an on-board profile, so only they can be checked.
    static constexpr int kCheckableRows = 3;

    ProfileManagerDialog(const ProgramPaths& paths, AppContext& context,
                         SettingsKey profilesSettings, QWidget* parent = nullptr);
    ~ProfileManagerDialog() override;

    // What profile switching and the keyboard's going away ask of it.
    bool IsOpen() const { return openCount_ > 0; }
    bool IsChanged() const { return changed_; }
    // Checks row n (clearing the others) and the changed flag.
    void MarkActiveRow(int row);
    // Cancel, when open.
    void CloseFromOutside();
    // The column titles in the language now chosen.
    void OnLanguage();

    // Qt's file dialogs and message boxes unless replaced.
    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    void SetMessageSink(MessageSink sink) { message_ = std::move(sink); }

    // For the main window.
    int CheckedRow() const;
    int OpenCount() const { return openCount_; }

    // The buttons' commands.
    void Load();
    void Add();
    void Delete();
    void Apply();
    void Ok();
    void Cancel();

signals:
    // Apply stored the list: make `profile` current on the keyboard (-1:
    // none checked, nothing to set), reload it and rebuild the profile menu.
    void applyRequested(int profile);
    void helpRequested();

protected:
    void SetUpControls() override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void AddRow(const std::filesystem::path& file);
    void SetChanged(bool changed);
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void Close(int result);

    ProgramPaths paths_;
    AppContext& context_;
    SettingsKey settings_;
    QTreeWidget* list_ = nullptr;
    DialogButtons buttons_;
    ImageButton *add_ = nullptr, *load_ = nullptr, *delete_ = nullptr;
    ImageButton *ok_ = nullptr, *cancel_ = nullptr, *apply_ = nullptr;
    SheetSet sheets_;
    bool changed_ = false;
    bool checking_ = false;
    int openCount_ = 0;
    FileChooser chooseFile_;
    MessageSink message_;
};

} // namespace t740
