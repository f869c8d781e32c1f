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

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace t740 {

struct AppContext;
class ImageButton;

class ProfileManagerDialog : public SkinnedDialog {
    Q_OBJECT
public:
    ProfileManagerDialog(const ProgramPaths& paths, AppContext& context,
                         SettingsKey profilesSettings, QWidget* parent = nullptr);
    ~ProfileManagerDialog() override;

    // What profile switching and the keyboard's going away ask of it.
    bool IsOpen() const { return openCount_ > 0; }
    bool IsChanged() const { return changed_; }
    // Checks the row of on-board profile n (clearing the others) and clears
    // the changed flag.
    void MarkActiveRow(int profile);
    // Cancel, when open.
    void CloseFromOutside();
    // The column titles in the language now chosen.
    void OnLanguage();

    // Qt's file dialogs and message boxes unless replaced.
    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    void SetMessageSink(MessageSink sink) { message_ = std::move(sink); }

    // For the main window.
    // The on-board profile of the checked row; -1 when none is checked.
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
    // A row for `file`: on-board profile `profile`, or -1 for a file kept in
    // the list.
    void AddRow(const std::filesystem::path& file, int profile);
    void AddKeptFiles();
    void ShowRowTexts(QTreeWidgetItem& item);
    // The title and the buttons' words in the language now chosen.
    void ShowWords();
    void SetChanged(bool changed);
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void Close(int result);

    ProgramPaths paths_;
    AppContext& context_;
    SettingsKey settings_;
    QTreeWidget* list_ = nullptr;
    QLabel* title_ = nullptr;
    DialogButtons buttons_;
    ImageButton* apply_ = nullptr;
    SheetSet sheets_;
    bool changed_ = false;
    bool checking_ = false;
    int openCount_ = 0;
    FileChooser chooseFile_;
    MessageSink message_;
};

} // namespace t740
