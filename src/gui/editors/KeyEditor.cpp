#include "gui/editors/KeyEditor.h"

#include "core/app/AppContext.h"
#include "core/app/FrontEnd.h"
#include "core/model/ImageModel.h"
#include "core/model/KeyEvents.h"
#include "core/model/KeyNames.h"
#include "core/model/KeyTable.h"
#include "core/model/MacroText.h"
#include "core/model/TextConvert.h"
#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/dialogs/AppMessage.h"
#include "gui/editors/ActionListView.h"
#include "gui/editors/EditorIds.h"
#include "gui/editors/KeyPicker.h"
#include "gui/editors/Placement.h"
#include "gui/skin/ImageButton.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace t740 {

namespace ids = editor_ids;

namespace {

// Fixed lists of the single-key page: the mouse functions in the order of
// their list.
constexpr std::array<KeyCode, 5> kMouseCodes = {kKeyMouseLeft, kKeyMouseRight, kKeyMouseMiddle,
                                                kKeyWheelUp, kKeyWheelDown};
constexpr uint8_t kMaxCycles = 255;
constexpr int kGrabRetries = 20;
constexpr int kGrabRetryMs = 50;

// The caption style of the image buttons.
constexpr Color kCaptionColors[5] = {0xFFFFFF, 0x0082FF, 0x049BFF, 0x7F7F7F, 0xFF6400};
const QString kFace = QStringLiteral("Arial Unicode MS");

constexpr const char* kStyle = R"(
QLabel { color: #e4e4e4; background: transparent; }
QLabel#heading { color: #8a9099; }
QComboBox, QLineEdit { color: #e8eaed; background: #0e1013; border: 1px solid #343a42;
  border-radius: 3px; padding: 1px 6px; selection-background-color: #ff8200; }
QComboBox:disabled, QLineEdit:disabled { color: #5c626b; border-color: #262a30; }
QComboBox::drop-down { border: none; width: 18px; }
QComboBox QAbstractItemView { color: #e8eaed; background: #14171b; border: 1px solid #343a42;
  selection-background-color: #ff8200; selection-color: #000000; }
QLineEdit#keybox { background: transparent; border: none; }
QLineEdit#cycles { background: transparent; border: none; }
QTableView { color: #e8eaed; background: transparent; border: none; gridline-color: #2a2e35;
  selection-background-color: #ff8200; selection-color: #000000; }
QTableView QLineEdit { padding: 0px 2px; border-radius: 0px; }
QHeaderView::section { color: #8a9099; background: #1a1d22; border: none;
  border-right: 1px solid #2a2e35; padding: 3px 6px; }
QCheckBox { background: transparent; }
QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #4a5058; background: #0e1013; }
QCheckBox::indicator:checked { background: #ff8200; border-color: #ff8200; }
)";

struct ButtonSpec {
    int id;
    std::string_view key;
    bool macroSet; // else the key set
};
// In the order they are made: the page picture lies under everything.
constexpr ButtonSpec kButtons[] = {
    {ids::kPagePicture, "CONTROL_MASK", false},
    {ids::kTitle, "CONTROL_TITLE", false},
    {ids::kOk, "CONTROL_OK", false},
    {ids::kCancel, "CONTROL_CANCEL", false},
    {ids::kApply, "CONTROL2_APPLY", false},
    {ids::kPageKey, "CONTROL_KEY", false},
    {ids::kPageMacro, "CONTROL_MACRO", false},
    {ids::kPageMedia, "CONTROL_MEDIA", false},
    {ids::kPageFunction, "CONTROL_FUNCTION", false},
    {ids::kClear, "CONTROL_CLEAR", false},
    {ids::kKeyPicker, "CONTROL_OSK", false},
    {ids::kAddMacro, "FUNC_MACRO_ADD", true},
    {ids::kDeleteMacro, "FUNC_MACRO_DELETE", true},
    {ids::kRecord, "FUNC_MACRO_RECORD", true},
    {ids::kDeleteAction, "FUNC_MACRO_DELETE2", true},
    {ids::kClearActions, "FUNC_MACRO_CLEAR", true},
    {ids::kMoveTop, "FUNC_MACRO_UP_TOP", true},
    {ids::kMoveUp, "FUNC_MACRO_UP", true},
    {ids::kMoveDown, "FUNC_MACRO_DOWN", true},
    {ids::kMoveBottom, "FUNC_MACRO_DOWN_BOTTOM", true},
    {ids::kCopyMacro, "FUNC_MACRO_COPY", true},
    {ids::kPasteMacro, "FUNC_MACRO_PASTE", true},
};

// The other controls and the skin keys that place them.
constexpr std::pair<int, std::string_view> kPlaced[] = {
    {ids::kHeading, "KEY_SETTING"},
    {ids::kKeyPrompt, "TISHI_SINGLE_STATIC"},
    {ids::kKeyBox, "FUNC_KEY_INPUT"},
    {ids::kKeyboardKeyCheck, "FUNC_KEY_RADIO_KB"},
    {ids::kKeyboardKeyLabel, "FUNC_KEY_RADIO_KB_STATIC"},
    {ids::kMouseCheck, "FUNC_KEY_RADIO_MOU"},
    {ids::kMouseLabel, "FUNC_KEY_RADIO_MOU_STATIC"},
    {ids::kMouseCombo, "FUNC_MOUSE_SELECT"},
    {ids::kMediaPrompt, "MEDIA_SETTING_TISHI"},
    {ids::kMediaCombo, "FUNC_MEDIA_SELECT"},
    {ids::kFunctionPrompt, "FUNCTION_KEY_SETTING_TISHI"},
    {ids::kFunctionCombo, "FUNC_FUNCTION_SELECT"},
    {ids::kMacroNameLabel, "MARCO_NAME_SETTING"},
    {ids::kMacroCombo, "FUNC_MACRO_LIST"},
    {ids::kCycles, "FUNC_MACRO_CYCLES"},
    {ids::kCyclesLabel, "FUNC_MACRO_CYCLES_PROMPT"},
    {ids::kActionList, "FUNC_MACRO_LIST2"},
    {ids::kRecordDelays, "FUNC_MACRO_RECORD_DELAY"},
    {ids::kRecordDelaysLabel, "FUNC_MACRO_RECORD_DELAY2"},
};

// Which page shows a control; every page when not listed.
constexpr int kMacroPageControls[] = {ids::kCycles,
                                      ids::kDeleteMacro,
                                      ids::kAddMacro,
                                      ids::kActionList,
                                      ids::kRecord,
                                      ids::kDeleteAction,
                                      ids::kClearActions,
                                      ids::kMoveTop,
                                      ids::kMoveUp,
                                      ids::kMoveDown,
                                      ids::kMoveBottom,
                                      ids::kRecordDelays,
                                      ids::kRecordDelaysLabel,
                                      ids::kMacroCombo,
                                      ids::kMacroNameLabel,
                                      ids::kCopyMacro,
                                      ids::kPasteMacro};
constexpr int kKeyPageControls[] = {
    ids::kKeyPrompt,        ids::kKeyBox,     ids::kKeyboardKeyLabel, ids::kMouseLabel,
    ids::kKeyboardKeyCheck, ids::kMouseCheck, ids::kMouseCombo};
constexpr int kMediaPageControls[] = {ids::kMediaPrompt, ids::kMediaCombo};
constexpr int kFunctionPageControls[] = {ids::kFunctionPrompt, ids::kFunctionCombo};
// The buttons that act on the current macro's actions.
constexpr int kActionButtons[] = {ids::kRecord,     ids::kDeleteAction, ids::kClearActions,
                                  ids::kMoveTop,    ids::kMoveUp,       ids::kMoveDown,
                                  ids::kMoveBottom, ids::kCopyMacro,    ids::kPasteMacro};

QString Text(std::string_view key, int language) {
    return QString::fromStdString(LookupText(key, language));
}

QFont EditorFont(double points) {
    QFont f(kFace);
    f.setPointSizeF(points);
    f.setWeight(QFont::Normal);
    return f;
}

// The caption's size, made smaller where a language's words are too long
// for the button.
int FittingSize(const QString& text, int points, int width) {
    for (; points > 6; --points) {
        QFont f(kFace);
        f.setPointSize(points);
        if (QFontMetrics(f).horizontalAdvance(text) <= width - 8) break;
    }
    return points;
}

KeyEditor::Page PageOfKind(uint16_t kind) {
    switch (kind) {
    case kAssignMacro:
        return KeyEditor::Page::Macro;
    case kAssignMedia:
        return KeyEditor::Page::Media;
    case kAssignDeviceFunction:
        return KeyEditor::Page::Function;
    default:
        return KeyEditor::Page::Key;
    }
}

// The kinds the editor makes; a record of another kind (a program, a text,
// disabled, stop-macro) is kept as it is unless the user gives the key
// something else.
bool EditorMakes(uint16_t kind) {
    return kind == kAssignDefault || kind == kAssignKey || kind == kAssignMacro ||
           kind == kAssignMedia || kind == kAssignDeviceFunction;
}

} // namespace

KeyEditor::KeyEditor(AppContext& context, SettingsKey profiles, ProgramPaths paths, QWidget* parent)
    : SkinnedDialog(parent, paths.editorSkin, paths.skinFolder), context_(context),
      profiles_(std::move(profiles)), paths_(std::move(paths)) {
    setStyleSheet(kStyle);
    messageSink_ = [this](const QString& text) { ShowAppMessage(this, text); };
    questionSink_ = [this](const QString& question) {
        QMessageBox box(QMessageBox::Question, windowTitle(), question,
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    urlOpener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

KeyEditor::~KeyEditor() {
    if (keyboardGrabber() == this) releaseKeyboard();
}

template <typename F> auto KeyEditor::Nested(F&& f) {
    ++nested_;
    UpdateCapture();
    struct Leave {
        KeyEditor* self;
        ~Leave() {
            --self->nested_;
            self->UpdateCapture();
        }
    } leave{this};
    return f();
}

// ---------------------------------------------------------------- opening

void KeyEditor::Prepare(const Opening& opening) {
    opening_ = opening;
}

int KeyEditor::Run(const Opening& opening) {
    Prepare(opening);
    return exec();
}

bool KeyEditor::CancelIfOpen() {
    if (openCount_ > 0) reject();
    return true;
}

void KeyEditor::SetUpControls() {
    SkinnedDialog::SetUpControls();
    openCount_ = 1;
    if (!picturesLoaded_) LoadPictureSets();
    if (!controlsMade_) CreateControls();
    PlaceControls();

    recordDelays_ = WriteRecordDelayOption(profiles_, ReadRecordDelayOption(profiles_));
    recordDelaysCheck_->setChecked(recordDelays_ == 1);

    language_ = std::clamp(language_, 0, 4);
    FillFixedLists();
    cycles_->setText(QStringLiteral("1"));

    recorder_.Stop();
    LoadMacroList();
    ShowMacro(true);
    SetModified(false);
    currentMacro_ = -1;
    firstMacroVisit_ = true;

    kind_ = kAssignDefault;
    storedValue_ = 0;
    if (const int profile = context_.currentProfile.load(); profile >= 0) {
        std::lock_guard lock(ModelLock());
        const KeyAssignment& record = WorkingModel().Record(profile, opening_.row);
        kind_ = record.kind;
        storedValue_ = record.value;
    }

    const bool macroOnly = opening_.macroOnly;
    if (macroOnly) kind_ = kAssignMacro;
    for (int id :
         {ids::kPageKey, ids::kPageMedia, ids::kPageFunction, ids::kClear, ids::kKeyPicker})
        Button(id)->setEnabled(!macroOnly);
    for (int id : {ids::kKeyPrompt, ids::kMediaPrompt, ids::kFunctionPrompt})
        Control(id)->setVisible(!macroOnly);
    if (macroOnly)
        for (int id : {ids::kPageKey, ids::kPageMedia, ids::kPageFunction, ids::kTitle, ids::kClear,
                       ids::kKeyPicker})
            PlaceImageButton(*Button(id), Skin(), skin::kButtonSection,
                             Button(id)->objectName().toStdString(), sets_[kMacro2Set]);

    keyCode_ = 0;
    keyBox_->clear();
    ShowPage(true);
    SetModified(false);
    Place();
    OnLanguage(language_);
}

void KeyEditor::LoadPictureSets() {
    // Once for the run; every opening draws from the same sheets.
    const skin::PictureSet* sets[] = {&skin::kKeySet, &skin::kMacroSet, &skin::kMacro2Set,
                                      &skin::kMediaSet, &skin::kFunctionSet};
    for (size_t i = 0; i < std::size(sets); ++i) {
        const SheetRef pressed = LoadSheetLater(sets[i]->pressed);
        sets_[i] = {LoadSheet(sets[i]->normal), LoadSheetLater(sets[i]->hover), pressed,
                    LoadSheetLater(sets[i]->disabled), pressed};
    }
    picturesLoaded_ = true;
}

void KeyEditor::CreateControls() {
    controlsMade_ = true;
    for (const ButtonSpec& spec : kButtons) {
        const int id = spec.id;
        (spec.macroSet ? macroButtons_ : keyButtons_).Add(*this, id, spec.key, [this, id] {
            OnCommand(id);
        });
    }
    Button(ids::kPagePicture)->setEnabled(false);
    Button(ids::kTitle)->setEnabled(false);
    Button(ids::kRecord)->installEventFilter(this);

    const auto label = [this](int id) {
        auto* l = new QLabel(this);
        l->setObjectName(id == ids::kHeading ? "heading" : QString::number(id));
        l->setFont(EditorFont(10.8));
        controls_[id] = l;
        return l;
    };
    const auto combo = [this](int id) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::number(id));
        c->setFont(EditorFont(12));
        controls_[id] = c;
        return c;
    };
    const auto check = [this](int id) {
        auto* c = new QCheckBox(this);
        c->setObjectName(QString::number(id));
        c->setFocusPolicy(Qt::NoFocus);
        controls_[id] = c;
        return c;
    };

    for (int id : {ids::kHeading, ids::kKeyPrompt, ids::kKeyboardKeyLabel, ids::kMouseLabel,
                   ids::kMediaPrompt, ids::kFunctionPrompt, ids::kMacroNameLabel})
        label(id);
    label(ids::kCyclesLabel)->setFont(EditorFont(9));
    label(ids::kRecordDelaysLabel)->setFont(EditorFont(9));

    keyBox_ = new QLineEdit(this);
    keyBox_->setObjectName("keybox");
    keyBox_->setReadOnly(true);
    keyBox_->setFont(EditorFont(18));
    keyBox_->setContextMenuPolicy(Qt::NoContextMenu);
    controls_[ids::kKeyBox] = keyBox_;

    keyboardCheck_ = check(ids::kKeyboardKeyCheck);
    mouseCheck_ = check(ids::kMouseCheck);
    recordDelaysCheck_ = check(ids::kRecordDelays);
    connect(keyboardCheck_, &QCheckBox::clicked, this, [this] {
        SetKeyBoxMode(true);
        kind_ = kAssignKey;
        SetModified(true);
    });
    connect(mouseCheck_, &QCheckBox::clicked, this, [this] {
        SetKeyBoxMode(false);
        kind_ = kAssignKey;
        SetModified(true);
    });
    connect(recordDelaysCheck_, &QCheckBox::clicked, this, [this] {
        recordDelays_ = WriteRecordDelayOption(profiles_, recordDelays_ == 0 ? 1 : 0);
        recordDelaysCheck_->setChecked(recordDelays_ == 1);
    });

    mouseCombo_ = combo(ids::kMouseCombo);
    mediaCombo_ = combo(ids::kMediaCombo);
    functionCombo_ = combo(ids::kFunctionCombo);
    for (QComboBox* c : {mouseCombo_, mediaCombo_, functionCombo_})
        connect(c, &QComboBox::activated, this, [this] { SetModified(true); });
    mediaCombo_->setMaxVisibleItems(18);
    functionCombo_->setMaxVisibleItems(11);

    macroCombo_ = combo(ids::kMacroCombo);
    macroCombo_->setEditable(true);
    macroCombo_->setInsertPolicy(QComboBox::NoInsert);
    macroCombo_->setMaxVisibleItems(16);
    macroCombo_->lineEdit()->setMaxLength(int(kMaxMacroNameLength));
    connect(macroCombo_, &QComboBox::currentIndexChanged, this,
            [this](int index) { SelectMacro(index); });
    connect(macroCombo_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { RenameMacro(text); });

    cycles_ = new QLineEdit(this);
    cycles_->setObjectName("cycles");
    cycles_->setFont(EditorFont(12));
    cycles_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,4}"), this));
    connect(cycles_, &QLineEdit::textEdited, this,
            [this](const QString& text) { CyclesEdited(text); });
    controls_[ids::kCycles] = cycles_;

    actionView_ = new ActionListView(actions_, this);
    actionView_->setObjectName(QString::number(ids::kActionList));
    actionView_->setFont(EditorFont(8));
    controls_[ids::kActionList] = actionView_;
    connect(actionView_, &ActionListView::modified, this, [this] { SetModified(true); });
    connect(actionView_, &ActionListView::delayEditStarting, this, [this] { StopRecording(); });
    // Told once the edit has ended, so that the message does not cut into it.
    connect(
        actionView_, &ActionListView::delayTooLong, this,
        [this] {
            ShowMessage(QString::fromStdString(
                FormatText(LookupText(TextKey("MACRO_ACTION_ERR_DELAY_MAX"), language_),
                           int(kMaxMacroDelay))));
        },
        Qt::QueuedConnection);
}

void KeyEditor::PlaceControls() {
    keyButtons_.Place(*this, sets_[kKeySet]);
    macroButtons_.Place(*this, sets_[kMacroSet]);
    for (const auto& [id, key] : kPlaced)
        PlaceControl(*Control(id), Skin(), skin::kButtonSection, key);
    actionView_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void KeyEditor::FillFixedLists() {
    const LanguageTexts texts(language_);
    const auto fill = [](QComboBox* c, const QStringList& items) {
        const int at = std::max(0, c->currentIndex());
        c->clear();
        c->addItems(items);
        c->setCurrentIndex(std::min(at, int(items.size()) - 1));
    };
    QStringList mouse, media, functions;
    for (KeyCode key : kMouseCodes) mouse << QString::fromStdU16String(KeyName(texts, key));
    for (const MediaFunction& m : MediaFunctionTable)
        media << QString::fromStdU16String(KeyName(texts, m.key));
    for (const char* key : DeviceFunctionTable) functions << Text(key, language_);
    fill(mouseCombo_, mouse);
    fill(mediaCombo_, media);
    fill(functionCombo_, functions);
}

void KeyEditor::LoadMacroList() {
    suppressMacroNotify_ = true;
    macroCombo_->clear();
    {
        std::lock_guard lock(ModelLock());
        macros_ = WorkingModel().macros;
    }
    for (MacroRecord& m : macros_) {
        m.isNew = 0;
        macroCombo_->addItem(QString::fromStdU16String(MacroName(m)));
    }
    macroCombo_->setCurrentIndex(-1);
    suppressMacroNotify_ = false;
}

void KeyEditor::Place() {
    const QSize size = this->size();
    QScreen* screen = nullptr;
    if (!opening_.keyRect.isEmpty()) screen = QGuiApplication::screenAt(opening_.keyRect.center());
    if (!screen && parentWidget()) screen = parentWidget()->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const bool centred = opening_.macroOnly || opening_.keyRect.isEmpty();
    move(EditorPlacement(opening_.keyRect, size, screen->geometry(), centred));
}

// ---------------------------------------------------------------- texts

void KeyEditor::OnLanguage(int index) {
    language_ = std::clamp(index, 0, 4);
    if (!controlsMade_) return;
    const auto text = [this](std::string_view key) { return Text(key, language_); };
    const std::pair<int, std::string_view> captions[] = {
        {ids::kOk, TextKey("MACRO_OK")},
        {ids::kCancel, TextKey("MACRO_CANCLE")},
        {ids::kApply, TextKey("MACRO_APPLY")},
        {ids::kPageMacro, TextKey("MACRO_SETTING")},
        {ids::kAddMacro, TextKey("MACRO_ADD")},
        {ids::kDeleteMacro, TextKey("MACRO_DELETE")},
        {ids::kRecord,
         recorder_.Recording() ? TextKey("MACRO_ACTION_STOP_RECORD") : TextKey("A_RECORD")},
        {ids::kDeleteAction, TextKey("A_DELETE")},
        {ids::kClearActions, TextKey("A_CLEAR")},
        {ids::kMoveTop, TextKey("A_TOP")},
        {ids::kMoveUp, TextKey("A_UP")},
        {ids::kMoveDown, TextKey("A_DOWN")},
        {ids::kMoveBottom, TextKey("A_BOTTOM")},
        {ids::kCopyMacro, TextKey("MACRO_COPY")},
        {ids::kPasteMacro, TextKey("MACRO_PASTE")},
        {ids::kPageKey, TextKey("SINGLE_KEY")},
        {ids::kPageMedia, TextKey("MULTI_MEDIA")},
        {ids::kPageFunction, TextKey("FUNCTION_KEY")},
    };
    for (const auto& [id, key] : captions) {
        ImageButton* b = Button(id);
        const bool page = id == ids::kPageKey || id == ids::kPageMedia || id == ids::kPageFunction;
        b->setText(page && opening_.macroOnly ? QString() : text(key));
        b->SetCaptionStyle(true, FittingSize(b->text(), page ? 10 : 9, b->width()), kFace,
                           kCaptionColors[0], kCaptionColors[1], kCaptionColors[2],
                           kCaptionColors[3], kCaptionColors[4], ImageButton::kDefaultCaptionFlags);
    }
    const std::pair<int, std::string_view> labels[] = {
        {ids::kKeyPrompt, TextKey("SINGLE_STATIC")},
        {ids::kKeyboardKeyLabel, TextKey("IDS_MACRO_KB_KEY")},
        {ids::kMouseLabel, TextKey("IDS_MACRO_MOU_KEY")},
        {ids::kMediaPrompt, TextKey("MEDIA_EDIT_TISHI")},
        {ids::kFunctionPrompt, TextKey("FUNCTION_TISHI")},
        {ids::kMacroNameLabel, TextKey("MACRO_NAME_SETTING")},
        {ids::kCyclesLabel, TextKey("MACRO_CYCLES")},
        {ids::kRecordDelaysLabel, TextKey("RECORD_DELAY")},
    };
    for (const auto& [id, key] : labels) static_cast<QLabel*>(Control(id))->setText(text(key));
    static_cast<QLabel*>(Control(ids::kHeading))
        ->setText(
            text(opening_.macroOnly ? TextKey("MACRO_EDIT_TISHI") : TextKey("KEY_SETTING_TISHI")));
    Button(ids::kClear)->SetTooltip(text(TextKey("COMPOSITE_PROMPT_CLEAR")), true);
    Button(ids::kKeyPicker)->SetTooltip(text(TextKey("COMPOSITE_PROMPT_OSK")), true);
    setWindowTitle(
        text(opening_.macroOnly ? TextKey("MACRO_EDIT_TISHI") : TextKey("KEY_SETTING_TISHI")));
    FillFixedLists();
    if (keyCode_ != 0 && keyboardCheck_->isChecked()) ShowKeyName();
    actionView_->Model().SetLanguage(language_);
}

// ---------------------------------------------------------------- pages

void KeyEditor::ShowPage(bool initial) {
    page_ = PageOfKind(kind_);
    const int setOfPage[] = {kKeySet, kMacroSet, kMediaSet, kFunctionSet};
    Button(ids::kPagePicture)->SetSheets(sets_[size_t(setOfPage[int(page_)])]);
    if (page_ != Page::Macro) StopRecording();

    switch (page_) {
    case Page::Macro: {
        const uint16_t id = uint16_t(storedValue_ & 0xFFFF);
        if (initial) {
            const auto it = std::find_if(macros_.begin(), macros_.end(),
                                         [id](const MacroRecord& m) { return m.id == id; });
            const int index = id == 0 || it == macros_.end() ? 0 : int(it - macros_.begin());
            macroCombo_->setCurrentIndex(macros_.empty() ? -1 : index);
            currentMacro_ = macros_.empty() ? -1 : index;
            ShowMacro(false);
        } else if (firstMacroVisit_) {
            firstMacroVisit_ = false;
            if (id == 0 && !macros_.empty()) {
                macroCombo_->setCurrentIndex(0);
                currentMacro_ = 0;
                ShowMacro(false);
            }
        }
        break;
    }
    case Page::Media:
        if (initial && storedValue_ < uint32_t(mediaCombo_->count()))
            mediaCombo_->setCurrentIndex(int(storedValue_));
        break;
    case Page::Function:
        if (initial && storedValue_ < uint32_t(functionCombo_->count()))
            functionCombo_->setCurrentIndex(int(storedValue_));
        break;
    case Page::Key: {
        if (initial) keyCode_ = KeyCode(storedValue_);
        const auto mouse = std::find(kMouseCodes.begin(), kMouseCodes.end(), keyCode_);
        if (kind_ == kAssignKey && keyCode_ != 0 && mouse != kMouseCodes.end()) {
            mouseCombo_->setCurrentIndex(int(mouse - kMouseCodes.begin()));
            SetKeyBoxMode(false);
        } else if (kind_ == kAssignKey && keyCode_ != 0) {
            ShowKeyName();
            SetKeyBoxMode(true);
        } else {
            SetKeyBoxMode(true);
        }
        break;
    }
    }

    const auto show = [this](std::span<const int> list, bool on) {
        for (int id : list) Control(id)->setVisible(on);
    };
    show(kMacroPageControls, page_ == Page::Macro);
    show(kKeyPageControls, page_ == Page::Key);
    show(kMediaPageControls, page_ == Page::Media);
    show(kFunctionPageControls, page_ == Page::Function);
    if (opening_.macroOnly)
        for (int id : {ids::kKeyPrompt, ids::kMediaPrompt, ids::kFunctionPrompt})
            Control(id)->hide();
    const int pageButtons[] = {ids::kPageKey, ids::kPageMacro, ids::kPageMedia, ids::kPageFunction};
    for (int i = 0; i < 4; ++i) Button(pageButtons[i])->SetHighlighted(i == int(page_));

    // The page's input takes the keyboard focus.
    switch (page_) {
    case Page::Key:
        keyBox_->setFocus();
        break;
    case Page::Media:
        mediaCombo_->setFocus();
        break;
    case Page::Function:
        functionCombo_->setFocus();
        break;
    default:
        break;
    }
    UpdateCapture();
}

void KeyEditor::ChoosePage(uint16_t kind) {
    if (kind_ != kind) kind_ = kind;
    ShowPage(false);
    SetModified(true);
}

void KeyEditor::SetKeyBoxMode(bool keyboard) {
    keyBox_->setEnabled(keyboard);
    mouseCombo_->setEnabled(!keyboard);
    keyboardCheck_->setChecked(keyboard);
    mouseCheck_->setChecked(!keyboard);
}

void KeyEditor::SetModified(bool modified) {
    modified_ = modified;
    if (ImageButton* apply = Button(ids::kApply)) apply->setEnabled(modified);
}

void KeyEditor::Clear() {
    if (kind_ != kAssignKey && kind_ != kAssignDefault) ChoosePage(kAssignKey);
    if (kind_ != kAssignKey) return;
    keyBox_->clear();
    keyCode_ = 0;
    kind_ = kAssignDefault;
    SetKeyBoxMode(true);
    // The key's own function again is a change Apply must be able to write.
    SetModified(true);
}

// ---------------------------------------------------------------- commands

void KeyEditor::OnCommand(int id) {
    switch (id) {
    case ids::kOk:
        ApplyAssignment();
        CloseEditor();
        QDialog::accept();
        return;
    case ids::kCancel:
        return reject();
    case ids::kApply:
        ApplyAssignment();
        return;
    case ids::kPageKey:
        if (kind_ != kAssignKey && kind_ != kAssignDefault) ChoosePage(kAssignKey);
        return;
    case ids::kPageMacro:
        return ChoosePage(kAssignMacro);
    case ids::kPageMedia:
        return ChoosePage(kAssignMedia);
    case ids::kPageFunction:
        return ChoosePage(kAssignDeviceFunction);
    case ids::kClear:
        return Clear();
    case ids::kKeyPicker:
        return OpenKeyPicker();
    case ids::kAddMacro:
        return AddMacro();
    case ids::kDeleteMacro:
        return DeleteMacro();
    case ids::kRecord:
        return ToggleRecording();
    case ids::kDeleteAction:
        return DeleteAction();
    case ids::kClearActions:
        return ClearActions();
    case ids::kMoveTop:
        return MoveAction(MoveTarget::Top);
    case ids::kMoveUp:
        return MoveAction(MoveTarget::Up);
    case ids::kMoveDown:
        return MoveAction(MoveTarget::Down);
    case ids::kMoveBottom:
        return MoveAction(MoveTarget::Bottom);
    case ids::kCopyMacro:
        return CopyMacro();
    case ids::kPasteMacro:
        return PasteMacro();
    default:
        return;
    }
}

bool KeyEditor::ApplyAssignment() {
    actionView_->EndEdit();
    StopRecording();
    const int profile = context_.currentProfile.load();
    if (profile < 0) {
        ShowMessage(Text(TextKey("APPLY_PROMPT"), language_));
        return false;
    }
    StoreMacro(currentMacro_);

    AssignmentChoice choice;
    choice.kind = kind_;
    switch (kind_) {
    case kAssignKey:
        choice.value = keyboardCheck_->isChecked()
                           ? keyCode_
                           : kMouseCodes[size_t(std::max(0, mouseCombo_->currentIndex()))];
        break;
    case kAssignMacro:
        if (!macros_.empty()) {
            // No macro picked plays the first one, as the keyboard would.
            const int index =
                currentMacro_ >= 0 && currentMacro_ < int(macros_.size()) ? currentMacro_ : 0;
            choice.value = macros_[size_t(index)].id;
        }
        choice.cycles = uint8_t(std::clamp(cycles_->text().toInt(), 1, int(kMaxCycles)));
        break;
    case kAssignMedia:
        choice.value = uint32_t(std::max(0, mediaCombo_->currentIndex()));
        break;
    case kAssignDeviceFunction:
        choice.value = uint32_t(std::max(0, functionCombo_->currentIndex()));
        break;
    default:
        break;
    }

    if (EditorMakes(kind_)) {
        t740::ApplyAssignment(context_, profile, opening_.row, choice, macros_);
    } else {
        // Only the macros: the key keeps what the editor cannot show.
        StoreMacroList(context_, macros_);
        std::lock_guard lock(ModelLock());
        if (context_.frontEnd) context_.frontEnd->RefreshKeyButtons();
    }
    for (MacroRecord& m : macros_) m.isNew = 0;
    SetModified(false);
    emit applied();
    return true;
}

void KeyEditor::CloseEditor() {
    StopRecording();
    actionView_->EndEdit();
    actions_.Clear();
    actionView_->Refresh();
    suppressMacroNotify_ = true;
    macroCombo_->clear();
    suppressMacroNotify_ = false;
    macros_.clear();
    macros_.shrink_to_fit(); // a hundred macros are 1.6 MB
    currentMacro_ = -1;
    SetModified(false);
    openCount_ = 0;
    captured_ = false;
    if (keyboardGrabber() == this) releaseKeyboard();
}

void KeyEditor::reject() {
    if (openCount_ > 0) CloseEditor();
    QDialog::reject();
}

void KeyEditor::closeEvent(QCloseEvent* event) {
    // Closing the window is Cancel.
    if (openCount_ > 0) CloseEditor();
    SkinnedDialog::closeEvent(event);
}

// ---------------------------------------------------------------- keys

void KeyEditor::showEvent(QShowEvent* event) {
    SkinnedDialog::showEvent(event);
    shownSignalled_ = false;
    UpdateCapture();
}

void KeyEditor::paintEvent(QPaintEvent* event) {
    SkinnedDialog::paintEvent(event);
    if (!shownSignalled_ && openCount_ > 0) {
        shownSignalled_ = true;
        emit shown();
    }
}

void KeyEditor::hideEvent(QHideEvent* event) {
    SkinnedDialog::hideEvent(event);
    UpdateCapture();
}

void KeyEditor::UpdateCapture() {
    // While a key or a macro is being captured the keyboard belongs to this
    // dialog: Super, Menu, Print and Alt+Tab reach it instead of the desktop.
    const bool wanted = isVisible() && openCount_ > 0 && nested_ == 0 &&
                        (page_ == Page::Key || recorder_.Recording());
    captured_ = wanted;
    if (wanted && keyboardGrabber() != this)
        grabKeyboard();
    else if (!wanted && keyboardGrabber() == this)
        releaseKeyboard();
    // The desktop refuses a grab for a window not yet mapped, or while it
    // holds the keyboard itself (a window switcher): ask again shortly.
    if (wanted && windowHandle() && !windowHandle()->setKeyboardGrabEnabled(true) &&
        grabRetries_ < kGrabRetries) {
        ++grabRetries_;
        QTimer::singleShot(kGrabRetryMs, this, [this] { UpdateCapture(); });
    } else if (!wanted) {
        grabRetries_ = 0;
    }
}

bool KeyEditor::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
        event->type() == QEvent::ShortcutOverride) {
        auto& key = static_cast<QKeyEvent&>(*event);
        if (event->type() == QEvent::ShortcutOverride) {
            // No shortcut fires while keys are captured.
            if (captured_) event->accept();
            return captured_ ? true : SkinnedDialog::event(event);
        }
        if (HandleKeyEvent(key)) return true;
        // Enter and Escape never close the dialog, pressed or released.
        if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter ||
            key.key() == Qt::Key_Escape) {
            key.accept();
            return true;
        }
    }
    return SkinnedDialog::event(event);
}

bool KeyEditor::HandleKeyEvent(QKeyEvent& event) {
    if (!captured_) return false;
    // X11 and Wayland both carry the evdev code plus 8 as the native scan code.
    const quint32 native = event.nativeScanCode();
    const KeyCode code = native >= 8 ? KeyCodeOfLinuxKey(native - 8) : 0;
    if (code == 0 || IsMediaCode(code)) return false;
    event.accept();
    const bool press = event.type() == QEvent::KeyPress;
    if (recorder_.Recording()) {
        const int added = recorder_.OnKey(actions_, code, press, event.isAutoRepeat(),
                                          uint32_t(event.timestamp()), recordDelays_ == 1);
        if (added > 0) {
            ActionsChanged();
            SetModified(true);
        }
        return true;
    }
    if (page_ == Page::Key && press && !event.isAutoRepeat() && keyboardCheck_->isChecked())
        CaptureKey(code);
    return true;
}

void KeyEditor::CaptureKey(KeyCode key) {
    keyCode_ = key;
    ShowKeyName();
    kind_ = kAssignKey;
    SetModified(true);
}

void KeyEditor::ShowKeyName() {
    keyBox_->setText(QString::fromStdU16String(KeyName(LanguageTexts(language_), keyCode_)));
    keyBox_->deselect(); // a name, not a text to copy
}

void KeyEditor::OnKeyPicked(KeyCode key) {
    if (key == 0) return;
    if (page_ != Page::Key) {
        kind_ = kAssignKey;
        ShowPage(false);
    }
    if (!keyboardCheck_->isChecked()) SetKeyBoxMode(true);
    CaptureKey(key);
}

void KeyEditor::OpenKeyPicker() {
    Nested([this] {
        KeyPicker picker(language_, this);
        picker.setStyleSheet(styleSheet());
        if (picker.exec() == QDialog::Accepted) OnKeyPicked(picker.Chosen());
    });
}

void KeyEditor::ShowMessage(const QString& text) {
    Nested([&] {
        if (messageSink_) messageSink_(text);
    });
}

bool KeyEditor::Ask(const QString& question) {
    return Nested([&] { return questionSink_ && questionSink_(question); });
}

void KeyEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        if (!recorder_.Recording())
            urlOpener_(QUrl::fromLocalFile(
                QString::fromStdString((paths_.helpFolder / "index.html").string())));
        return;
    }
    SkinnedDialog::keyPressEvent(event);
}

bool KeyEditor::eventFilter(QObject* watched, QEvent* event) {
    // The click that starts a recording: its time, on the key events' clock.
    if (watched == Control(ids::kRecord) && event->type() == QEvent::MouseButtonRelease)
        recordClickTime_ = uint32_t(static_cast<QMouseEvent*>(event)->timestamp());
    return SkinnedDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- macros

MacroRecord KeyEditor::NewMacro(const QString& name) const {
    MacroRecord m;
    SetMacroName(m, name.toStdU16String());
    m.cycles = 1;
    m.isNew = 1; // its id may have been a deleted macro's: that one's keys do not follow
    m.playMode = kPlayOnce;
    m.id = FreeMacroId(macros_);
    return m;
}

void KeyEditor::SelectMacro(int index) {
    if (suppressMacroNotify_) return;
    if (currentMacro_ != -1) StoreMacro(currentMacro_);
    currentMacro_ = index;
    ShowMacro(false);
}

void KeyEditor::AddMacro() {
    if (macros_.size() >= kMaxMacros) {
        ShowMessage(QString::fromStdString(
            FormatText(LookupText(TextKey("MACRO_ERR_MAX"), language_), int(kMaxMacros))));
        return;
    }
    if (macros_.empty()) newNameCounter_ = 0;
    const QString prefix = Text(TextKey("MACRO_NEW_PREFIX"), language_);
    QString name;
    // A name that begins an existing one ("Macro 1" of "Macro 10") is passed over.
    do {
        name = prefix + QString::number(++newNameCounter_);
    } while (macroCombo_->findText(name, Qt::MatchStartsWith) >= 0);

    StoreMacro(currentMacro_);
    macros_.push_back(NewMacro(name));
    suppressMacroNotify_ = true;
    macroCombo_->addItem(name);
    macroCombo_->setCurrentIndex(macroCombo_->count() - 1);
    suppressMacroNotify_ = false;
    currentMacro_ = int(macros_.size()) - 1;
    ShowMacro(false);
    SetModified(true);
}

void KeyEditor::RenameMacro(const QString& name) {
    const std::u16string text = name.toStdU16String();
    if (!macros_.empty() && currentMacro_ >= 0 && currentMacro_ < int(macros_.size())) {
        SetMacroName(macros_[size_t(currentMacro_)], text);
        // The item's text follows without the edit losing its cursor.
        const int cursor = macroCombo_->lineEdit()->cursorPosition();
        suppressMacroNotify_ = true;
        macroCombo_->setItemText(currentMacro_, name);
        suppressMacroNotify_ = false;
        macroCombo_->lineEdit()->setText(name);
        macroCombo_->lineEdit()->setCursorPosition(cursor);
    } else if (macros_.empty()) {
        if (name.isEmpty()) return;
        macros_.push_back(NewMacro(name));
        suppressMacroNotify_ = true;
        macroCombo_->addItem(name);
        macroCombo_->setCurrentIndex(0);
        suppressMacroNotify_ = false;
        macroCombo_->lineEdit()->setCursorPosition(int(name.size()));
        currentMacro_ = 0;
        ShowMacro(false);
    } else {
        return; // a list but no current macro: nothing to rename
    }
    SetModified(true);
}

void KeyEditor::DeleteMacro() {
    if (macros_.empty() || currentMacro_ < 0 || currentMacro_ >= int(macros_.size())) return;
    const MacroRecord& macro = macros_[size_t(currentMacro_)];
    if (macro.isNew != 1) {
        bool used = false;
        {
            std::lock_guard lock(ModelLock());
            used = MacroInUse(WorkingModel(), macro.id);
        }
        if (used && !Ask(Text(TextKey("MACRO_DELETE_CONFIRM_OF_KEYS"), language_))) return;
    }
    const int index = currentMacro_;
    macros_.erase(macros_.begin() + index);
    suppressMacroNotify_ = true;
    macroCombo_->removeItem(index);
    currentMacro_ = macros_.empty() ? -1 : std::max(0, index - 1);
    macroCombo_->setCurrentIndex(currentMacro_);
    suppressMacroNotify_ = false;
    ShowMacro(false);
    SetModified(true);
}

void KeyEditor::CyclesEdited(const QString& text) {
    const int cycles = text.left(4).toInt();
    if (cycles < 1)
        cycles_->setText(QStringLiteral("1"));
    else if (cycles > kMaxCycles)
        cycles_->setText(QString::number(kMaxCycles));
    SetModified(true);
}

void KeyEditor::ShowMacro(bool enableOnly) {
    if (macros_.empty()) currentMacro_ = -1;
    const bool current = currentMacro_ >= 0 && currentMacro_ < int(macros_.size());
    if (!enableOnly) {
        if (current) {
            const MacroRecord& m = macros_[size_t(currentMacro_)];
            cycles_->setText(QString::number(m.cycles));
            actions_.Load(MacroActions(m));
        } else {
            actions_.Clear();
        }
        actionView_->Refresh();
    }
    for (int id : kActionButtons) Button(id)->setEnabled(current);
}

void KeyEditor::StoreMacro(int index) {
    if (macros_.empty() || index < 0 || index >= int(macros_.size())) return;
    MacroRecord& m = macros_[size_t(index)];
    m.cycles = uint8_t(cycles_->text().toInt() & 0xFF);
    const auto& rows = actions_.Rows();
    m.actionCount = uint16_t(rows.size());
    std::copy(rows.begin(), rows.end(), m.actions.begin());
}

void KeyEditor::ToggleRecording() {
    ImageButton* record = Button(ids::kRecord);
    if (recorder_.Recording()) {
        StopRecording();
        return;
    }
    actionView_->EndEdit();
    recorder_.Start(recordClickTime_);
    recordClickTime_.reset();
    record->setText(Text(TextKey("MACRO_ACTION_STOP_RECORD"), language_));
    record->SetHighlighted(true);
    for (int id : {ids::kAddMacro, ids::kDeleteMacro, ids::kMacroCombo})
        Control(id)->setEnabled(false);
    UpdateCapture();
}

void KeyEditor::StopRecording() {
    if (!recorder_.Recording()) return;
    recorder_.Stop();
    ImageButton* record = Button(ids::kRecord);
    record->setText(Text(TextKey("MACRO_ACTION_RECORD"), language_));
    record->SetHighlighted(false);
    for (int id : {ids::kAddMacro, ids::kDeleteMacro, ids::kMacroCombo})
        Control(id)->setEnabled(true);
    UpdateCapture();
}

void KeyEditor::ActionsChanged() {
    actionView_->Refresh();
}

void KeyEditor::DeleteAction() {
    actionView_->EndEdit();
    if (!actions_.DeleteSelected()) return;
    ActionsChanged();
    SetModified(true);
}

void KeyEditor::ClearActions() {
    if (actions_.Size() == 0) return;
    if (!Ask(Text(TextKey("MACRO_ACTION_CLEAR_CONFIRM"), language_))) return;
    actions_.Clear();
    ActionsChanged();
    SetModified(true);
}

void KeyEditor::MoveAction(MoveTarget target) {
    actionView_->EndEdit();
    if (actions_.MoveSelected(target)) ActionsChanged();
    actionView_->setFocus();
    SetModified(true);
}

void KeyEditor::CopyMacro() {
    if (currentMacro_ < 0) return;
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(FormatMacroActions(actions_.Rows())));
}

void KeyEditor::PasteMacro() {
    if (currentMacro_ < 0) return;
    StopRecording();
    actionView_->EndEdit();
    MacroTextError error;
    const auto pasted =
        ParseMacroActions(QGuiApplication::clipboard()->text().toStdString(), &error);
    if (pasted && actions_.Size() + pasted->size() > kMaxMacroActions)
        error.reason = "a macro holds at most " + std::to_string(kMaxMacroActions) + " actions";
    if (!pasted || !error.reason.empty()) {
        ShowMessage(QString::fromStdString(
            FormatText(LookupText(TextKey("MACRO_PASTE_ERROR"), language_), error.reason)));
        return;
    }
    // After the selected row, or at the end, with the delays of the text.
    InsertOptions options;
    options.afterSelection = options.select = options.ownDelay = true;
    for (const MacroAction& a : *pasted) actions_.Insert(a, options);
    ActionsChanged();
    SetModified(true);
}

// ---------------------------------------------------------------- lookups

QWidget* KeyEditor::Control(int id) const {
    if (ImageButton* b = Button(id)) return b;
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

ImageButton* KeyEditor::Button(int id) const {
    if (ImageButton* b = keyButtons_.Button(id)) return b;
    return macroButtons_.Button(id);
}

} // namespace t740
