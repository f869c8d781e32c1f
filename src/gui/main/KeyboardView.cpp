/*
 * Builds and drives the buttons of the keyboard picture: the G and key buttons, Fn, the hidden
 * D1-D6, the lock and layer indicators, and the flip controls. The constructor creates them and
 * registers the G, key and Fn buttons by number. LayoutKeyButtons must follow to place them and to
 * store the sheets that every later redraw reads. Clicks on registered buttons go through
 * OnKeyButton, either to the editor callback or, in the lighting view, to the painter callback.
 * Arrow keys move focus between keys, and only one key is in the Tab chain at a time.
 */
#include "gui/main/KeyboardView.h"

#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/main/Flip.h"
#include "gui/skin/Accessible.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QKeyEvent>
#include <algorithm>
#include <climits>
#include <cstdlib>

namespace t740 {

namespace {

// Order matters: locks_[3] is the layer indicator that SetLayer and NameIndicators treat as such.
constexpr std::string_view kLockKeys[] = {"LOCK_CAPS", "LOCK_NUM", "LOCK_SCROLL", "LOCK_AB"};
constexpr std::string_view kFlipIndicatorKey = "FLIP_0";
constexpr std::string_view kFlipKeys[] = {"FLIP_1", "FLIP_2"};
// G buttons at indices 0 to 4 carry a layer caption and stay enabled. From index 5 on they are
// disabled and open the editor in either view.
constexpr int kLabelledGButtons = 5;
// fKeys_ is indexed by a key's code minus this one, so F1 is fKeys_[0] and F4 is fKeys_[3].
constexpr KeyCode kF1Code = 0x03B; // F1-F4 follow it

// Linear search that returns -1 when the number belongs to no G button.
int GIndexOf(int number) {
    for (int i = 0; i < kGButtonCount; ++i)
        if (GButtonTable[size_t(i)].button == number) return i;
    return -1;
}

const KeyButton* KeyOf(int number) {
    for (const KeyButton& k : KeyButtonTable)
        if (k.button == number) return &k;
    return nullptr;
}

} // namespace

KeyboardView::KeyboardView(QWidget& window, SettingsKey profiles)
    : QObject(&window), window_(window), profiles_(std::move(profiles)) {
    // Each registered button can be found by Button(number). It is filtered for arrow keys and
    // routed to OnKeyButton on click.
    const auto keyButton = [this](int number, const std::string& skinKey) {
        ImageButton* b = Make(QString::fromStdString(skinKey));
        buttons_[number] = b;
        b->installEventFilter(this);
        connect(b, &QAbstractButton::clicked, this, [this, number] { OnKeyButton(number); });
        return b;
    };
    for (int i = 0; i < kGButtonCount; ++i)
        g_[size_t(i)] = keyButton(GButtonTable[size_t(i)].button, skin::GButtonKey(i + 1));
    for (size_t i = 0; i < KeyButtonTable.size(); ++i) {
        const KeyButton& k = KeyButtonTable[i];
        keys_[i] = keyButton(k.button, skin::KeyButtonKey(KeyRowOfCode(k.key)));
        if (k.key >= kF1Code && k.key < kF1Code + fKeys_.size())
            fKeys_[size_t(k.key - kF1Code)] = keys_[i];
    }
    fn_ = keyButton(kFnButton, "KEY_FN");
    // D1-D6 have no key the editor or the brush knows: a click does nothing.
    for (int i = 0; i < kDButtonCount; ++i)
        dButtons_[size_t(i)] = Make(QStringLiteral("D%1").arg(i + 1));
    // The indicators and flip controls come from Make alone. They are not in buttons_, so Button()
    // returns null for them and their clicks reach no editor.
    for (size_t i = 0; i < locks_.size(); ++i) locks_[i] = Make(SkinKeyName(kLockKeys[i]));
    flipIndicator_ = Make(SkinKeyName(kFlipIndicatorKey));
    for (size_t i = 0; i < flipButtons_.size(); ++i) {
        flipButtons_[i] = Make(SkinKeyName(kFlipKeys[i]));
        flipButtons_[i]->setFocusPolicy(Qt::TabFocus);
        // The click writes the toggled setting first, so that ApplyFlip reads the new value back.
        connect(flipButtons_[i], &QAbstractButton::clicked, this, [this] {
            ToggleFlip(profiles_);
            ApplyFlip();
        });
    }
    // Only this key takes Tab focus at first. SetFocusKey later moves that role to whichever key
    // gets focus.
    SetFocusKey(keys_[0]);
}

ImageButton* KeyboardView::Make(const QString& name) {
    auto* b = new ImageButton(&window_);
    b->setObjectName(name);
    // No focus by default. SetFocusKey and the flip loop grant Tab focus where it is wanted.
    b->setFocusPolicy(Qt::NoFocus);
    // A key draws its whole rectangle from a sheet: a colour frame repaints
    // the key alone, not the window behind it.
    b->setAttribute(Qt::WA_OpaquePaintEvent);
    return b;
}

ImageButton* KeyboardView::Button(int number) const {
    const auto it = buttons_.find(number);
    return it == buttons_.end() ? nullptr : it->second;
}

// Built from sheets_, so the result only has meaning after LayoutKeyButtons has stored them.
SheetSet KeyboardView::KeySheets() const {
    return {sheets_.normal, sheets_.hover, sheets_.pressed, sheets_.normal, sheets_.highlighted};
}

void KeyboardView::LayoutKeyButtons(const IniFile& skin, const Sheets& sheets) {
    // Stored before any placement, because KeySheets, ShowDisabledFace, ApplyFlip and SetLayer all
    // read sheets_.
    sheets_ = sheets;
    const SheetSet keySheets = KeySheets();
    for (int i = 0; i < kGButtonCount; ++i) {
        ImageButton& b = *g_[size_t(i)];
        PlaceImageButton(b, skin, skin::kButtonSection, skin::GButtonKey(i + 1), keySheets);
        // G6-G9 have no keys of their own on this keyboard: nothing enables them.
        if (i >= kLabelledGButtons) b.setEnabled(false);
        // The layer's slot name in the middle of the cap, under its "G" legend.
        b.SetCaptionStyle(true, 8, QStringLiteral("DejaVu Sans"), 0x0082FF, 0x049BFF, 0x049BFF,
                          0x7F7F7F, 0xE0F0FF, ImageButton::kDefaultCaptionFlags);
    }
    for (size_t i = 0; i < KeyButtonTable.size(); ++i)
        PlaceImageButton(*keys_[i], skin, skin::kButtonSection,
                         skin::KeyButtonKey(KeyRowOfCode(KeyButtonTable[i].key)), keySheets);
    // F1-F4 carry their legend as a caption, in the colours of the printed
    // ones, so that Flip can name them D1-D4.
    for (ImageButton* f : fKeys_)
        f->SetCaptionStyle(true, 8, QStringLiteral("DejaVu Sans Condensed"), 0xF2EFEC, 0x0082FF,
                           0xB8E2FF, 0x635B55, 0xFFCCA8, ImageButton::kDefaultCaptionFlags);
    PlaceImageButton(*fn_, skin, skin::kButtonSection, "KEY_FN", keySheets);

    // D1-D6 have no place in the skin: they stay out of sight, and only their
    // enabled state follows Flip.
    for (ImageButton* button : dButtons_) {
        ImageButton& d = *button;
        d.SetSheets(KeySheets(), false);
        d.setGeometry(0, 0, 0, 0);
        d.hide();
        d.setEnabled(false);
    }

    // The locks are always disabled. Of their sheets, only the fifth (hover) differs from normal.
    const SheetSet lockSheets{sheets.normal, sheets.normal, sheets.normal, sheets.normal,
                              sheets.hover};
    for (size_t i = 0; i < locks_.size(); ++i) {
        PlaceImageButton(*locks_[i], skin, skin::kButtonSection, kLockKeys[i], lockSheets);
        locks_[i]->setEnabled(false);
    }
    PlaceImageButton(*flipIndicator_, skin, skin::kButtonSection, kFlipIndicatorKey, keySheets);
    for (size_t i = 0; i < flipButtons_.size(); ++i)
        PlaceImageButton(*flipButtons_[i], skin, skin::kButtonSection, kFlipKeys[i], keySheets);
    // Redraws the layer indicator and the G captions with the new sheets. A layer set before
    // layout keeps its value.
    SetLayer(layer_);
}

// Lists every G button, key button and Fn, then the two flip buttons. Among the keys, only
// focusKey_ accepts Tab.
std::vector<QWidget*> KeyboardView::TabOrder() const {
    std::vector<QWidget*> order(g_.begin(), g_.end());
    order.insert(order.end(), keys_.begin(), keys_.end());
    order.push_back(fn_);
    order.insert(order.end(), flipButtons_.begin(), flipButtons_.end());
    return order;
}

bool KeyboardView::IsKey(const QObject* object) const {
    const auto is = [object](const auto& list) {
        return std::find(list.begin(), list.end(), object) != list.end();
    };
    return object && (object == fn_ || is(g_) || is(keys_));
}

// key must not be null. Moving TabFocus here keeps a single key in the Tab chain.
void KeyboardView::SetFocusKey(ImageButton* key) {
    if (key == focusKey_) return;
    if (focusKey_) focusKey_->setFocusPolicy(Qt::NoFocus);
    focusKey_ = key;
    focusKey_->setFocusPolicy(Qt::TabFocus);
}

// Non-arrow keys give null. Each visible, enabled candidate ahead of `from` scores its distance
// along the arrow plus twice its offset across. A candidate that does not overlap `from`'s row or
// column gets 2^20 added. For Right from a key centred at (100,50), one centred at (140,52) in the
// same row scores 40 + 4 = 44. One at (120,90), off the row, scores 2^20 + 20 + 80 and loses. Ties
// keep the first candidate checked: G buttons first, then keys, then Fn.
ImageButton* KeyboardView::Neighbour(const ImageButton& from, Qt::Key arrow) const {
    const int dx = arrow == Qt::Key_Right ? 1 : arrow == Qt::Key_Left ? -1 : 0;
    const int dy = arrow == Qt::Key_Down ? 1 : arrow == Qt::Key_Up ? -1 : 0;
    if (dx == 0 && dy == 0) return nullptr;
    const QRect r = from.geometry();
    ImageButton* best = nullptr;
    long bestScore = LONG_MAX;
    const auto consider = [&](ImageButton* b) {
        if (b == &from || !b->isVisible() || !b->isEnabled()) return;
        const QRect o = b->geometry();
        const QPoint d = o.center() - r.center();
        const int along = dx ? d.x() * dx : d.y() * dy;
        if (along <= 0) return;
        const int across = std::abs(dx ? d.y() : d.x());
        // Keys of the same row (for left and right) or column come first.
        const bool inLine = dx ? o.top() < r.bottom() && o.bottom() > r.top()
                               : o.left() < r.right() && o.right() > r.left();
        const long score = (inLine ? 0L : 1L << 20) + along + 2L * across;
        if (score < bestScore) bestScore = score, best = b;
    };
    for (ImageButton* b : g_) consider(b);
    for (ImageButton* b : keys_) consider(b);
    consider(fn_);
    return best;
}

bool KeyboardView::eventFilter(QObject* watched, QEvent* event) {
    if (!IsKey(watched)) return QObject::eventFilter(watched, event);
    auto* key = static_cast<ImageButton*>(watched);
    if (event->type() == QEvent::FocusIn) {
        SetFocusKey(key);
    } else if (event->type() == QEvent::KeyPress) {
        const auto* press = static_cast<QKeyEvent*>(event);
        // Any modifier other than the keypad's lets the event through to the button unchanged.
        // Keypad arrows carry KeypadModifier and still move focus.
        if (press->modifiers() & ~Qt::KeypadModifier) return false;
        // A non-arrow key, or an arrow with no neighbour in that direction, falls through to the
        // default handling.
        if (ImageButton* next = Neighbour(*key, Qt::Key(press->key()))) {
            SetFocusKey(next);
            next->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardView::OnLanguage(int index) {
    language_ = index;
    NameIndicators();
}

// The names depend on language_, layer_ and the stored Flip value, so OnLanguage, SetLayer and
// ApplyFlip each rerun this.
void KeyboardView::NameIndicators() {
    const auto text = [this](std::string_view key) { return LookupText(key, language_); };
    const auto indicator = [&](std::string_view keyName) {
        return QString::fromStdString(FormatText(text(TextKey("ACC_INDICATOR")), text(keyName)));
    };
    SetAccessibleText(*locks_[0], indicator(TextKey("IDS_KEYBOARD_CAPS")));
    SetAccessibleText(*locks_[1], indicator(TextKey("IDS_KEYBOARD_NUM")));
    SetAccessibleText(*locks_[2], indicator(TextKey("IDS_KEYBOARD_SCROLL")));
    SetAccessibleText(*locks_[3],
                      QString::fromStdString(
                          FormatText(text(TextKey("ACC_LAYER")), layer_ == GLayer::B ? "B" : "A")));
    SetAccessibleText(*flipIndicator_,
                      QString::fromStdString(FormatText(text(TextKey("ACC_FLIP_SHOWN")),
                                                        Flipped() ? "D1-D4" : "F1-F4")));
    for (ImageButton* b : flipButtons_)
        SetAccessibleText(*b, QString::fromStdString(text(TextKey("ACC_FLIP"))));
    SetAccessibleText(*fn_, QStringLiteral("Fn"));
}

int KeyboardView::KeyRowOfButton(int buttonId) const {
    // A G button's row depends on the current layer. Numbers that are neither G nor key buttons
    // give -1.
    if (const int i = GIndexOf(buttonId); i >= 0) return GSlotRow(i, layer_);
    if (const KeyButton* k = KeyOf(buttonId)) return KeyRowOfCode(k->key);
    return -1;
}

void KeyboardView::OnKeyButton(int buttonId) {
    const int g = GIndexOf(buttonId);
    // Checked first so that G6-G9 open the editor even in the lighting view. Ordinary G buttons
    // have index 0 to 4, and other buttons have -1.
    if (g >= kLabelledGButtons) {
        OpenAssignmentEditor(buttonId); // in either view
    } else if (lightingViewOn_) {
        if (painter_) painter_(buttonId);
    } else if (std::find(fKeys_.begin(), fKeys_.end(), Button(buttonId)) != fKeys_.end() &&
               Flipped()) {
        // Standing for D1-D4, which are no keys the editor knows: nothing.
    } else if (KeyOf(buttonId)) {
        OpenAssignmentEditor(buttonId);
    }
    // G1-G5 and Fn: nothing in the key view.
}

int KeyboardView::OpenAssignmentEditor(int buttonId) {
    EditorRequest request;
    // Only the macro-edit button asks for the macro page alone.
    request.macroOnly = buttonId == kMacroEditButton;
    const int row = KeyRowOfButton(buttonId);
    // With no row, nothing opens and -1 tells the caller. Without an editor callback the result is
    // still 0.
    if (row < 0) return -1;
    request.row = KeyRow(row);
    request.buttonId = buttonId;
    if (!editor_) return 0;
    // While the editor is open its key shows as selected.
    ImageButton* b = Button(buttonId);
    if (b)
        b->SetSheetList(sheets_.hover, sheets_.hover, sheets_.pressed, sheets_.normal,
                        sheets_.hover);
    // The selected look lasts while the callback runs. The normal key sheets come back when it
    // returns.
    editor_(request);
    if (b) b->SetSheets(KeySheets());
    // SetSheets replaces the disabled face, so G6-G9 need theirs drawn again.
    if (b && !b->isEnabled()) ShowDisabledFace(*b);
    return 0;
}

void KeyboardView::ClearKeyButtons() {
    const auto clear = [](ImageButton* b) {
        b->SetFrame(0, 0, false);
        b->SetHighlighted(false);
    };
    for (ImageButton* b : g_) clear(b);
    for (ImageButton* b : keys_) clear(b);
    clear(fn_);
}

void KeyboardView::ShowKeyColors(const KeyColorTable& table, int profile) {
    // A profile with no colour row changes nothing. A position outside 0 to kKeyPositions - 1
    // leaves that button's frame as it was.
    if (profile < 0 || profile >= int(table.colors.size())) return;
    const auto& colors = table.colors[size_t(profile)];
    const auto frame = [&](ImageButton* b, KeyPosition p) {
        if (p >= 0 && p < kKeyPositions) b->SetFrame(Color(colors[size_t(p)]), 0, true);
    };
    for (size_t i = 0; i < KeyButtonTable.size(); ++i) frame(keys_[i], KeyButtonTable[i].position);
    for (int i = 0; i < kGButtonCount; ++i) frame(g_[size_t(i)], GButtonTable[size_t(i)].position);
    frame(fn_, kFnPosition);
}

namespace {

void ButtonPrompt(ImageButton* b, const ButtonPromptInfo& p) {
    b->SetHighlighted(p.assigned);
    b->SetTooltip(p.tooltip, true);
    // The tooltip doubles as the description only for an assigned key.
    SetAccessibleText(*b, p.name, p.assigned ? p.tooltip : QString());
}

} // namespace

void KeyboardView::ApplyPrompts(const KeyPrompts& prompts) {
    ApplyGPrompts(prompts);
    for (size_t i = 0; i < keys_.size(); ++i) ButtonPrompt(keys_[i], prompts.keys[i]);
}

void KeyboardView::ApplyGPrompts(const KeyPrompts& prompts) {
    for (int i = 0; i < kGButtonCount; ++i) {
        ImageButton* b = g_[size_t(i)];
        const ButtonPromptInfo& p = prompts.g[size_t(i)];
        ButtonPrompt(b, p);
        if (i < kLabelledGButtons) continue;
        // Drawn after SetHighlighted so that the disabled face matches the new highlight.
        ShowDisabledFace(*b);
        // Qt's tooltip, which a disabled button still gets.
        b->setToolTip(p.assigned ? p.tooltip : QString());
    }
}

void KeyboardView::ShowDisabledFace(ImageButton& b) {
    // G6-G9 stay disabled, yet the macro button assigns to G9: what they
    // hold shows on their disabled face.
    b.SetSheetList(sheets_.normal, sheets_.hover, sheets_.pressed,
                   b.Highlighted() ? sheets_.highlighted : sheets_.normal, sheets_.highlighted);
}

bool KeyboardView::Flipped() const {
    // Read from the settings on every call, with no cached copy, so a toggle shows at once.
    return ReadFlip(profiles_) != 0;
}

void KeyboardView::ApplyFlip() {
    const bool flipped = Flipped();
    // F1-F4 stay live (hover, tooltip, highlight) and show the D keys' names.
    for (size_t i = 0; i < fKeys_.size(); ++i)
        fKeys_[i]->setText(QStringLiteral("%1%2").arg(flipped ? 'D' : 'F').arg(i + 1));
    for (ImageButton* d : dButtons_) d->setEnabled(flipped);
    // While flipped, the indicator draws secondNormal in every slot but the fifth.
    const SheetRef& face = flipped ? sheets_.secondNormal : sheets_.normal;
    flipIndicator_->SetSheetList(face, face, face, face, sheets_.highlighted);
    NameIndicators();
}

void KeyboardView::SetLayer(GLayer layer) {
    layer_ = layer;
    ImageButton& indicator = *locks_[3];
    // Layer B draws hover in every slot. Layer A draws normal in every slot except the fifth.
    if (layer == GLayer::B)
        indicator.SetSheetList(sheets_.hover, sheets_.hover, sheets_.hover, sheets_.hover,
                               sheets_.hover);
    else
        indicator.SetSheetList(sheets_.normal, sheets_.normal, sheets_.normal, sheets_.normal,
                               sheets_.hover);
    const QChar letter = layer == GLayer::B ? QChar('B') : QChar('A');
    // G1-G5 take captions such as A1 or B5, and G6-G9 have none.
    for (int i = 0; i < kGButtonCount; ++i)
        g_[size_t(i)]->setText(i < kLabelledGButtons ? QString(letter) + QString::number(i + 1)
                                                     : QString());
    NameIndicators();
}

} // namespace t740
