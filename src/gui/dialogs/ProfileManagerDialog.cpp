/*
 * Shows the profile list dialog and keeps it in step with the settings and the owner. The
 * constructor builds the list and buttons; SetUpControls runs at each opening, places them from
 * the skin, then rebuilds the rows: one per on-board profile, then the files kept from the last
 * Apply, and checks the cached current profile. Load, Add, Delete and check clicks only change the
 * rows and set the changed flag. Apply writes the rows back under the numbered settings keys and
 * emits applyRequested with the checked profile. The checking_ flag is raised around every change
 * the code makes itself, so OnItemChanged reacts to the user's clicks only.
 */
#include "gui/dialogs/ProfileManagerDialog.h"

#include "core/app/AppContext.h"
#include "core/app/Profiles.h"
#include "core/device/Commands.h"
#include "core/model/ProfileFile.h"
#include "core/text/FormatText.h"
#include "core/text/Language.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/skin/Accessible.h"
#include "gui/skin/ImageButton.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"
#include "gui/skin/SkinWords.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>

namespace t740 {

namespace {

// Starting widths of columns 0 to 2; the last column also stretches with the header.
constexpr int kColumnWidths[] = {60, 120, 230};
// A row's file, and its on-board profile (-1 for a file kept in the list).
constexpr int kFileRole = Qt::UserRole;
constexpr int kProfileRole = Qt::UserRole + 1;

constexpr const char* kListStyle = R"(
QTreeWidget { background: #101215; color: #e4e6e9; border: none; font-size: 9pt; outline: 0; }
QTreeWidget::item { height: 26px; border-right: 1px solid #2c3037; border-bottom: 1px solid #2c3037; }
QTreeWidget::item:selected { background: #4a2d0c; color: #ffffff; }
QTreeWidget::indicator { width: 14px; height: 14px; margin-left: 20px; border: 1px solid #5a606a;
  border-radius: 3px; background: #16181c; }
QTreeWidget::indicator:checked { background: #ff8200; border-color: #ffb060; }
QHeaderView::section { background: #1c1f24; color: #aeb3ba; border: none;
  border-right: 1px solid #2c3037; padding: 4px; font-size: 9pt; }
)";

// Looks the key up in the language chosen now, so each call follows a language change.
QString Text(std::string_view key) {
    return QString::fromStdString(LookupText(key, CurrentLanguageIndex()));
}

// The folder column: the file's folder with its trailing separator.
QString FolderText(const std::filesystem::path& file) {
    // Example: "/a/b/c.kbp" gives "/a/b" plus '/', so "/a/b/"; a bare name has an empty parent and
    // becomes "/".
    std::string folder = file.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return QString::fromStdString(folder);
}

// "PROFILE%02d": the key of row n - 1 in the stored list, 0 the row count.
std::string ListKey(int n) {
    // Example: ListKey(0) is "PROFILE00" and holds the row count, ListKey(3) is "PROFILE03"; 32
    // bytes leave room for any int.
    char name[32];
    std::snprintf(name, sizeof name, "%s%02d", "PROFILE", n);
    return name;
}

// A row's file as the list stores it: folder, name, ".kbp". Loaded and added
// files carry their own name; the on-board rows name the store file.
std::string SettingsPath(const QTreeWidgetItem& item) {
    // Example: "/a/b/game.txt" is stored as "/a/b/game.kbp"; a name already ending in ".kbp" keeps
    // it.
    const std::filesystem::path file(item.data(0, kFileRole).toString().toStdString());
    return (file.parent_path() / file.stem()).string() + ".kbp";
}

} // namespace

ProfileManagerDialog::ProfileManagerDialog(const ProgramPaths& paths, AppContext& context,
                                           SettingsKey profilesSettings, QWidget* parent)
    : SkinnedDialog(parent, paths.profileSkin, paths.skinFolder), paths_(paths), context_(context),
      settings_(std::move(profilesSettings)) {
    // Application-modal: the rest of the program takes no input while the list is open.
    setWindowModality(Qt::ApplicationModal);
    // Defaults to Qt's file dialog and message box; SetFileChooser and SetMessageSink replace
    // them.
    chooseFile_ = [this](const FileRequest& request) { return ChooseFile(this, request); };
    message_ = [this](const QString& text) { ShowAppMessage(this, text); };

    list_ = new QTreeWidget(this);
    // The object name is the skin key, which lets the skin place the list.
    list_->setObjectName(SkinKeyName(skin::kProfilePlacedControls[0]));
    list_->setColumnCount(3);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setStyleSheet(kListStyle);
    list_->header()->setStretchLastSection(true);
    list_->header()->setSectionsMovable(false);
    for (int c = 0; c < 3; ++c) list_->setColumnWidth(c, kColumnWidths[c]);
    // Fires for the code's own changes as well; OnItemChanged ignores those while checking_ is
    // set.
    connect(list_, &QTreeWidget::itemChanged, this, &ProfileManagerDialog::OnItemChanged);

    title_ = new QLabel(this);
    title_->setObjectName(SkinKeyName(skin::kDialogTitle));
    // Tab meets the list, then the buttons beside it, then OK, Cancel, Apply.
    buttons_.Add(*this, "FUNC_ADD", [this] { Add(); });
    buttons_.Add(*this, "FUNC_LOAD", [this] { Load(); });
    buttons_.Add(*this, "FUNC_DELETE", [this] { Delete(); });
    buttons_.Add(*this, "CONTROL_OK", [this] { Ok(); });
    buttons_.Add(*this, "CONTROL_CANCEL", [this] { Cancel(); });
    // Kept so SetChanged can enable Apply only while there is something to store.
    apply_ = buttons_.Add(*this, "CONTROL2_APPLY", [this] { Apply(); });
}

ProfileManagerDialog::~ProfileManagerDialog() = default;

void ProfileManagerDialog::SetUpControls() {
    SkinnedDialog::SetUpControls();
    CentreDialog(*this);
    // Each opening counts once; Close takes it back, and IsOpen tests the count.
    ++openCount_;
    OnLanguage();

    // The sheets are made once per run; the pressed one doubles as disabled.
    if (!sheets_.normal) {
        // Loaded only on the first opening, when sheets_ has no normal sheet yet.
        SheetRef loaded[3];
        for (int i = 0; i < 3; ++i) loaded[i] = LoadSheetOrExit(*this, skin::kProfileSheets[i]);
        sheets_ = {loaded[0], loaded[1], loaded[2], loaded[2], loaded[0]};
    }
    buttons_.Place(*this, sheets_);
    PlaceControl(*list_, Skin(), skin::kButtonSection, skin::kProfilePlacedControls[0]);
    PlaceControl(*title_, Skin(), skin::kButtonSection, skin::kDialogTitle);
    ShowWords();

    // Raised so that clearing the rows cannot count as a user's change.
    checking_ = true;
    list_->clear();
    checking_ = false;
    // The on-board rows come first, numbered 0 to kProfileCount - 1, before any kept files.
    for (int n = 0; n < kProfileCount; ++n) AddRow(ProfileFilePath(context_.storeFolder, n), n);
    AddKeptFiles();
    // The cached profile only: opening never waits for the keyboard.
    const int current = context_.currentProfile.load();
    // A cached profile out of range leaves every row unchecked.
    if (current >= 0 && current < kProfileCount) MarkActiveRow(current);
    // A fresh opening has nothing to apply, whatever the rows were set to.
    SetChanged(false);
}

void ProfileManagerDialog::OnLanguage() {
    setWindowTitle(Text(TextKey("MAIN_CAPTION")));
    list_->setHeaderLabels({Text(TextKey("PROFILE_COLUMN_ACTIVE")),
                            Text(TextKey("PROFILE_COLUMN_NAME")),
                            Text(TextKey("PROFILE_COLUMN_PATH"))});
    // Row texts are rewritten in the new language under checking_, so the rewrite does not mark
    // the list changed.
    checking_ = true;
    for (int r = 0; r < list_->topLevelItemCount(); ++r) ShowRowTexts(*list_->topLevelItem(r));
    checking_ = false;
    // Before set-up SetUpControls shows the words itself after placing the controls.
    if (IsInitialised()) ShowWords();
    SetAccessibleText(*list_, Text(TextKey("ACC_PROFILE_LIST")));
}

void ProfileManagerDialog::ShowWords() {
    SetSkinTitle(*title_, Text(TextKey("PROFILE_MANAGER_TITLE")));
    // Pairs each button's object name with its text key; Cancel uses the main window's key.
    const std::pair<const char*, std::string_view> words[] = {
        {"CONTROL_OK", TextKey("PROFILE_OK")},      {"CONTROL_CANCEL", kMainCancelKey},
        {"FUNC_ADD", TextKey("PROFILE_ADD")},       {"FUNC_LOAD", TextKey("PROFILE_LOAD")},
        {"FUNC_DELETE", TextKey("PROFILE_DELETE")}, {"CONTROL2_APPLY", TextKey("PROFILE_APPLY")}};
    // A name with no matching button is skipped.
    for (const auto& [key, text] : words)
        if (auto* b = findChild<ImageButton*>(QLatin1String(key)))
            SetSkinCaption(*b, Text(text), true);
}

void ProfileManagerDialog::AddKeptFiles() {
    // The files the user added or loaded stay listed from one opening to the
    // next; the store file is the on-board rows' own.
    const std::string store = (ProfileFilePath(context_.storeFolder, 0).string()) + ".kbp";
    // A missing or non-numeric count gives 0 rows. Only keys 1 to the count are read, so entries
    // written above a smaller later count are ignored.
    const auto count = settings_.ReadString(ListKey(0));
    const int rows = count ? std::atoi(count->c_str()) : 0;
    for (int r = 1; r <= rows; ++r) {
        const auto path = settings_.ReadString(ListKey(r));
        // Empty entries and the store file are skipped, since the on-board rows already stand for
        // the store file.
        if (path && !path->empty() && *path != store) AddRow(std::filesystem::path(*path), -1);
    }
}

void ProfileManagerDialog::AddRow(const std::filesystem::path& file, int profile) {
    // Setting data and flags emits itemChanged; the flag keeps those emissions from marking the
    // list changed.
    checking_ = true;
    auto* item = new QTreeWidgetItem(list_);
    item->setData(0, kFileRole, QString::fromStdString(file.string()));
    item->setData(0, kProfileRole, profile);
    item->setText(2, FolderText(file));
    item->setToolTip(2, QString::fromStdString(file.string()));
    if (profile >= 0) {
        // The three on-board profiles share the store file: they are told
        // apart by the names the main window gives them.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    } else {
        // A file kept in the list names no on-board profile: it can never
        // become the keyboard's profile, and says so.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setText(1, QString::fromStdString(file.stem().string()));
    }
    // Column 1 of an on-board row is filled here, from its profile's name key.
    ShowRowTexts(*item);
    checking_ = false;
}

void ProfileManagerDialog::ShowRowTexts(QTreeWidgetItem& item) {
    // The profile number decides the row kind: 0 or more on-board, -1 a kept file.
    const int profile = item.data(0, kProfileRole).toInt();
    if (profile >= 0) {
        item.setText(1, Text(ProfileNameKey(profile)));
        return;
    }
    // A kept row shows a word in place of a check box, with the same tip on columns 0 and 1.
    item.setText(0, Text(TextKey("PROFILE_FILE_ROW")));
    item.setTextAlignment(0, Qt::AlignCenter); // where the others' boxes are
    for (int c = 0; c < 2; ++c) item.setToolTip(c, Text(TextKey("PROFILE_FILE_ROW_TIP")));
}

void ProfileManagerDialog::OnItemChanged(QTreeWidgetItem* item, int column) {
    // Only the user's changes in the check column count.
    if (checking_ || column != 0) return;
    if (item->data(0, kProfileRole).toInt() < 0) {
        checking_ = true;
        // Removes the check state altogether, so the row shows no box and CheckedRow and
        // MarkActiveRow skip it.
        item->setData(0, Qt::CheckStateRole, QVariant());
        checking_ = false;
        return;
    }
    if (item->checkState(0) == Qt::Checked) {
        // Single choice: checking a row clears the others.
        checking_ = true;
        // Rows without a check state are the kept files and are left alone.
        for (int r = 0; r < list_->topLevelItemCount(); ++r) {
            QTreeWidgetItem* other = list_->topLevelItem(r);
            if (other != item && other->data(0, Qt::CheckStateRole).isValid())
                other->setCheckState(0, Qt::Unchecked);
        }
        checking_ = false;
    }
    // Unchecking the only checked row also counts as a change; Apply then sends -1.
    SetChanged(true);
}

int ProfileManagerDialog::CheckedRow() const {
    for (int r = 0; r < list_->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = list_->topLevelItem(r);
        // Returns the profile number, not the row index; the first checked on-board row wins.
        if (item->data(0, Qt::CheckStateRole).isValid() && item->checkState(0) == Qt::Checked)
            return item->data(0, kProfileRole).toInt();
    }
    return -1;
}

void ProfileManagerDialog::MarkActiveRow(int profile) {
    checking_ = true;
    for (int r = 0; r < list_->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = list_->topLevelItem(r);
        // Kept-file rows have no check state and are skipped.
        if (!item->data(0, Qt::CheckStateRole).isValid()) continue;
        item->setCheckState(0, item->data(0, kProfileRole).toInt() == profile ? Qt::Checked
                                                                              : Qt::Unchecked);
    }
    checking_ = false;
    // The rows now match the keyboard, so there is nothing to apply.
    SetChanged(false);
}

void ProfileManagerDialog::SetChanged(bool changed) {
    changed_ = changed;
    apply_->setEnabled(changed);
}

void ProfileManagerDialog::Load() {
    const QString chosen = chooseFile_({false, Text(TextKey("PROFILE_LOAD_TITLE")),
                                        QString::fromStdString(context_.storeFolder.string()),
                                        ProfileFileFilter(), QStringLiteral("kbp")});
    // An empty answer means the user cancelled; nothing changes.
    if (chosen.isEmpty()) return;
    // The file is listed, not read: it is checked when it is used.
    AddRow(std::filesystem::path(chosen.toStdString()), -1);
    SetChanged(true);
}

void ProfileManagerDialog::Add() {
    // Starts in the store folder at a file named by the PROFILE_NEW text with ".kbp", e.g.
    // "<store>/New.kbp" when that text is "New".
    const std::filesystem::path start =
        context_.storeFolder /
        (LookupText(TextKey("PROFILE_NEW"), CurrentLanguageIndex()) + ".kbp");
    const QString chosen = chooseFile_({true, Text(TextKey("PROFILE_NEW_TITLE")),
                                        QString::fromStdString(start.string()), ProfileFileFilter(),
                                        QStringLiteral("kbp")});
    if (chosen.isEmpty()) return;
    const std::filesystem::path file(chosen.toStdString());
    // A blank file is written at once; when writing fails the path is reported and no row is
    // added.
    if (!CreateBlankImageFile(file, 0)) {
        message_(QString::fromStdString(FormatText(
            LookupText(TextKey("FILE_WRITE_FAILED"), CurrentLanguageIndex()), file.string())));
        return;
    }
    AddRow(file, -1);
    SetChanged(true);
}

void ProfileManagerDialog::Delete() {
    // Single selection: at most one row, and none means nothing to do.
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    // Deleting the item also takes it out of the tree; the settings change only on Apply.
    delete selected.front();
    SetChanged(true);
}

void ProfileManagerDialog::Apply() {
    const int rows = list_->topLevelItemCount();
    // Entries go to keys 1 to rows in list order, on-board rows included.
    for (int r = 0; r < rows; ++r)
        settings_.WriteString(ListKey(r + 1), SettingsPath(*list_->topLevelItem(r)));
    // The count at key 0 is written after the entries it counts.
    settings_.WriteString(ListKey(0), std::to_string(rows));
    const int checked = CheckedRow();
    // Cleared before the signal, so receivers see IsChanged false.
    SetChanged(false);
    emit applyRequested(checked);
}

void ProfileManagerDialog::Ok() {
    // The list is stored and applyRequested emitted before the dialog closes.
    Apply();
    Close(QDialog::Accepted);
}

void ProfileManagerDialog::Cancel() {
    Close(QDialog::Rejected);
}

void ProfileManagerDialog::Close(int result) {
    // Floored at 0, so closing more times than opened leaves the count at 0.
    if (openCount_ > 0) --openCount_;
    done(result);
}

void ProfileManagerDialog::CloseFromOutside() {
    // Does nothing when the dialog is not open, so the owner may call it at any time.
    if (IsOpen()) Cancel();
}

void ProfileManagerDialog::reject() {
    // Escape and the window manager's close: Cancel, but Escape is kept away
    // by the base dialog.
    Cancel();
}

void ProfileManagerDialog::keyPressEvent(QKeyEvent* event) {
    // F1 asks for help and is not passed to the base dialog.
    if (event->key() == Qt::Key_F1) {
        emit helpRequested();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

} // namespace t740
