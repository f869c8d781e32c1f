#include "gui/dialogs/ProfileManagerDialog.h"

#include "core/app/AppContext.h"
#include "core/model/ProfileFile.h"
#include "core/text/FormatText.h"
#include "core/text/Language.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/skin/Accessible.h"
#include "gui/skin/ImageButton.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <cstdio>

namespace t740 {

namespace {

constexpr int kColumnWidths[] = {60, 120, 230};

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

QString Text(std::string_view key) {
    return QString::fromStdString(LookupText(key, CurrentLanguageIndex()));
}

// The folder column: the file's folder with its trailing separator.
QString FolderText(const std::filesystem::path& file) {
    std::string folder = file.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return QString::fromStdString(folder);
}

} // namespace

ProfileManagerDialog::ProfileManagerDialog(const ProgramPaths& paths, AppContext& context,
                                           SettingsKey profilesSettings, QWidget* parent)
    : SkinnedDialog(parent, paths.profileSkin, paths.skinFolder), paths_(paths), context_(context),
      settings_(std::move(profilesSettings)) {
    setWindowModality(Qt::ApplicationModal);
    chooseFile_ = [this](const FileRequest& request) { return ChooseFile(this, request); };
    message_ = [this](const QString& text) { ShowAppMessage(this, text); };

    list_ = new QTreeWidget(this);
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
    connect(list_, &QTreeWidget::itemChanged, this, &ProfileManagerDialog::OnItemChanged);

    // Tab meets the list, then the buttons beside it, then OK, Cancel, Apply.
    add_ = buttons_.Add(*this, "FUNC_ADD", [this] { Add(); });
    load_ = buttons_.Add(*this, "FUNC_LOAD", [this] { Load(); });
    delete_ = buttons_.Add(*this, "FUNC_DELETE", [this] { Delete(); });
    ok_ = buttons_.Add(*this, "CONTROL_OK", [this] { Ok(); });
    cancel_ = buttons_.Add(*this, "CONTROL_CANCEL", [this] { Cancel(); });
    apply_ = buttons_.Add(*this, "CONTROL2_APPLY", [this] { Apply(); });
}

ProfileManagerDialog::~ProfileManagerDialog() = default;

void ProfileManagerDialog::SetUpControls() {
    SkinnedDialog::SetUpControls();
    CentreDialog(*this);
    ++openCount_;
    OnLanguage();

    // The sheets are made once per run; the pressed one doubles as disabled.
    if (!sheets_.normal) {
        SheetRef loaded[3];
        for (int i = 0; i < 3; ++i) loaded[i] = LoadSheetOrExit(*this, skin::kProfileSheets[i]);
        sheets_ = {loaded[0], loaded[1], loaded[2], loaded[2], loaded[0]};
    }
    buttons_.Place(*this, sheets_);
    PlaceControl(*list_, Skin(), skin::kButtonSection, skin::kProfilePlacedControls[0]);

    checking_ = true;
    list_->clear();
    checking_ = false;
    for (int n = 0; n < kCheckableRows; ++n) AddRow(ProfileFilePath(context_.storeFolder, n));
    // The cached profile only: opening never waits for the keyboard.
    const int current = context_.currentProfile.load();
    if (current >= 0 && current < kCheckableRows) MarkActiveRow(current);
    SetChanged(false);
}

void ProfileManagerDialog::OnLanguage() {
    setWindowTitle(Text(TextKey("MAIN_CAPTION")));
    list_->setHeaderLabels({Text(TextKey("PROFILE_COLUMN_ACTIVE")),
                            Text(TextKey("PROFILE_COLUMN_NAME")),
                            Text(TextKey("PROFILE_COLUMN_PATH"))});
    // The buttons show their words in the picture.
    const std::pair<ImageButton*, std::string_view> names[] = {
        {add_, TextKey("PROFILE_NEW_TITLE")}, {load_, TextKey("PROFILE_LOAD_TITLE")},
        {delete_, TextKey("MACRO_DELETE")},   {ok_, TextKey("MACRO_OK")},
        {cancel_, kEditorCancelKey},          {apply_, TextKey("MACRO_APPLY")}};
    for (const auto& [button, key] : names) SetAccessibleText(*button, Text(key));
    SetAccessibleText(*list_, Text(TextKey("ACC_PROFILE_LIST")));
}

void ProfileManagerDialog::AddRow(const std::filesystem::path& file) {
    checking_ = true;
    auto* item = new QTreeWidgetItem(list_);
    item->setText(1, QString::fromStdString(file.stem().string()));
    item->setText(2, FolderText(file));
    item->setToolTip(2, QString::fromStdString(file.string()));
    if (list_->indexOfTopLevelItem(item) < kCheckableRows) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    } else {
        // A fourth row names no on-board profile: it is kept in the list but
        // can never become the keyboard's profile.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    }
    checking_ = false;
}

void ProfileManagerDialog::OnItemChanged(QTreeWidgetItem* item, int column) {
    if (checking_ || column != 0) return;
    const int row = list_->indexOfTopLevelItem(item);
    if (row >= kCheckableRows) {
        checking_ = true;
        item->setData(0, Qt::CheckStateRole, QVariant());
        checking_ = false;
        return;
    }
    if (item->checkState(0) == Qt::Checked) {
        // Single choice: checking a row clears the others.
        checking_ = true;
        for (int r = 0; r < list_->topLevelItemCount(); ++r) {
            QTreeWidgetItem* other = list_->topLevelItem(r);
            if (other != item && other->data(0, Qt::CheckStateRole).isValid())
                other->setCheckState(0, Qt::Unchecked);
        }
        checking_ = false;
    }
    SetChanged(true);
}

int ProfileManagerDialog::CheckedRow() const {
    for (int r = 0; r < list_->topLevelItemCount() && r < kCheckableRows; ++r)
        if (list_->topLevelItem(r)->checkState(0) == Qt::Checked) return r;
    return -1;
}

void ProfileManagerDialog::MarkActiveRow(int row) {
    checking_ = true;
    for (int r = 0; r < list_->topLevelItemCount() && r < kCheckableRows; ++r)
        list_->topLevelItem(r)->setCheckState(0, r == row ? Qt::Checked : Qt::Unchecked);
    checking_ = false;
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
    if (chosen.isEmpty()) return;
    // The file is listed, not read: it is checked when it is used.
    AddRow(std::filesystem::path(chosen.toStdString()));
    SetChanged(true);
}

void ProfileManagerDialog::Add() {
    const std::filesystem::path start =
        context_.storeFolder /
        (LookupText(TextKey("PROFILE_NEW"), CurrentLanguageIndex()) + ".kbp");
    const QString chosen = chooseFile_({true, Text(TextKey("PROFILE_NEW_TITLE")),
                                        QString::fromStdString(start.string()), ProfileFileFilter(),
                                        QStringLiteral("kbp")});
    if (chosen.isEmpty()) return;
    const std::filesystem::path file(chosen.toStdString());
    if (!CreateBlankImageFile(file, 0)) {
        message_(QString::fromStdString(FormatText(
            LookupText(TextKey("FILE_WRITE_FAILED"), CurrentLanguageIndex()), file.string())));
        return;
    }
    AddRow(file);
    SetChanged(true);
}

void ProfileManagerDialog::Delete() {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    delete selected.front();
    // Rows move up: what is now among the first three can be checked, and
    // what is not can no longer be.
    checking_ = true;
    for (int r = 0; r < list_->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = list_->topLevelItem(r);
        const bool checkable = r < kCheckableRows;
        if (checkable && !item->data(0, Qt::CheckStateRole).isValid()) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        } else if (!checkable) {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
    checking_ = false;
    SetChanged(true);
}

void ProfileManagerDialog::Apply() {
    const auto key = [](int n) {
        char name[32];
        std::snprintf(name, sizeof name, "%s%02d", "PROFILE", n);
        return std::string(name);
    };
    const int rows = list_->topLevelItemCount();
    for (int r = 0; r < rows; ++r) {
        const QTreeWidgetItem* item = list_->topLevelItem(r);
        settings_.WriteString(
            key(r + 1), (item->text(2) + item->text(1) + QStringLiteral(".kbp")).toStdString());
    }
    settings_.WriteString(key(0), std::to_string(rows));
    const int checked = CheckedRow();
    SetChanged(false);
    emit applyRequested(checked);
}

void ProfileManagerDialog::Ok() {
    Apply();
    Close(QDialog::Accepted);
}

void ProfileManagerDialog::Cancel() {
    Close(QDialog::Rejected);
}

void ProfileManagerDialog::Close(int result) {
    if (openCount_ > 0) --openCount_;
    done(result);
}

void ProfileManagerDialog::CloseFromOutside() {
    if (IsOpen()) Cancel();
}

void ProfileManagerDialog::reject() {
    // Escape and the window manager's close: Cancel, but Escape is kept away
    // by the base dialog.
    Cancel();
}

void ProfileManagerDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        emit helpRequested();
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

} // namespace t740
