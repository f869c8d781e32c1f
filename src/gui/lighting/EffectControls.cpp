/*
 * Builds the effect widgets at the skin places named by PanelControls keys and wires each one to a
 * handler. The handler updates the shared LightingState and passes the changed fields to write_.
 * Show, ShowSettings and the other Show methods carry the state into the widgets with the mode
 * list's signals blocked, so filling the controls writes nothing. The mode list only emits
 * modeChosen. OnLanguage re-texts labels, mode names and accessible names and stores the language
 * that later lookups use. The event filter keeps the wheel and the arrow keys from moving through
 * the modes.
 */
#include "gui/lighting/EffectControls.h"

#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/lighting/BitmapSlider.h"
#include "gui/lighting/PanelControls.h"
#include "gui/lighting/PictureButton.h"
#include "gui/skin/Accessible.h"
#include "gui/skin/ColorButton.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>

namespace t740 {

namespace {

// Picture name stems of the four preset choices, in the same order as choices_. Adding ".bmp"
// gives a choice's picture when not chosen, and "ok.bmp" when chosen.
constexpr const char* kChoicePictures[4] = {"hong", "huang", "lv", "lan"};
constexpr const char* kChoiceKeys[4] = {"CONTROL_HONGPIC", "CONTROL_HUANGPIC", "CONTROL_LVPIC",
                                        "CONTROL_LANPIC"};
// The direction label's key comes first, then the two way buttons' keys. ShowDirection uses the
// same order, and DirectionKey adds the place suffix to each.
constexpr const char* kDirectionKeys[3] = {"CONTROL_BLFXStatic", "CONTROL_BLFXLStaPic",
                                           "CONTROL_BLFXRStaPic"};

// The pictures of the two ways, by DirectionWords: each way's picture when
// not chosen, then when chosen.
struct WayPictures {
    const char* first[2];
    const char* second[2];
};
// What each way is called, by DirectionWords.
constexpr std::string_view kWayNames[3][2] = {
    {TextKey("ACC_DIR_LEFT"), TextKey("ACC_DIR_RIGHT")},
    {TextKey("ACC_DIR_UP"), TextKey("ACC_DIR_DOWN")},
    {TextKey("ACC_DIR_OUT"), TextKey("ACC_DIR_IN")},
};
constexpr std::string_view kChoiceNames[4] = {TextKey("ACC_RED"), TextKey("ACC_YELLOW"),
                                              TextKey("ACC_GREEN"), TextKey("ACC_BLUE")};

// The text of a key in the language with this index.
QString Text(std::string_view key, int language) {
    return QString::fromStdString(LookupText(key, language));
}

// The format's text with the key's text put into it, both looked up in the same language.
QString Formatted(std::string_view format, std::string_view key, int language) {
    return QString::fromStdString(
        FormatText(LookupText(format, language), LookupText(key, language)));
}

// The row is chosen by size_t(words), so rows must follow the order of DirectionWords, as the rows
// of kWayNames do.
constexpr WayPictures kWayPictures[3] = {
    {{"leftup.bmp", "leftdown.bmp"}, {"rightup.bmp", "rightdown.bmp"}},
    {{"upup.bmp", "updown.bmp"}, {"downup.bmp", "downdown.bmp"}},
    {{"kuosan.bmp", "kuosandown.bmp"}, {"julong.bmp", "julongdown.bmp"}},
};

// The skin keys of a direction place end in "", "2" or "3".
std::string DirectionKey(const char* key, DirectionPlace place) {
    // For example, place 1 turns a key into the same key followed by "2".
    static constexpr const char* kSuffixes[3] = {"", "2", "3"};
    return key + std::string(kSuffixes[size_t(place)]);
}

} // namespace

EffectControls::EffectControls(PanelControls& controls, LightingState& state, Write write,
                               QObject* parent)
    : QObject(parent), controls_(controls), state_(state), write_(std::move(write)) {
    QWidget* w = &controls.Window();
    modeList_ = controls.Place("CONTROL_XGcombox", new QComboBox(w));
    // The filter below takes the wheel and the arrow keys from this list.
    modeList_->installEventFilter(this);
    // A wheel turned over the window on its way elsewhere must not change the
    // keyboard's effect: only a list the user chose takes the wheel.
    modeList_->setFocusPolicy(Qt::StrongFocus);
    connect(modeList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 arrives when the list has no current item, and no mode is reported for
        // it.
        if (index >= 0) emit modeChosen(state_.modeTable.ModeOfIndex(index));
    });

    brightnessLabel_ = controls.Label("CONTROL_LightStatic");
    speedLabel_ = controls.Label("CONTROL_SpeedStatic");
    // The brightness pictures start at number 0 and the speed pictures at 10, so each slider's
    // picture number is that start plus its position.
    brightness_ =
        controls.Place("CONTROL_LightSlider", new BitmapSlider(controls.Pictures(), 0, w), true);
    connect(brightness_, &BitmapSlider::moved, this, &EffectControls::OnBrightness);
    speed_ =
        controls.Place("CONTROL_SpeedSlider", new BitmapSlider(controls.Pictures(), 10, w), true);
    connect(speed_, &BitmapSlider::moved, this, &EffectControls::OnSpeed);

    directionLabel_ = controls.Label(kDirectionKeys[0]);
    direction_ = {controls.Picture(kDirectionKeys[1], "leftup.bmp"),
                  controls.Picture(kDirectionKeys[2], "rightdown.bmp")};
    // The first button is the first way, and OnDirection stores 255 for it.
    connect(direction_[0], &QAbstractButton::clicked, this, [this] { OnDirection(true); });
    connect(direction_[1], &QAbstractButton::clicked, this, [this] { OnDirection(false); });

    colors_[0].label = controls.Label("CONTROL_FYYSStatic");
    colors_[0].multicolorLabel = controls.Label("CONTROL_FYSJSStatic");
    colors_[1].label = controls.Label("CONTROL_HXysStatic");
    colors_[1].multicolorLabel = controls.Label("CONTROL_HXsjsStatic");
    colors_[0].color = controls.Color("CONTROL_FYYSButton");
    colors_[1].color = controls.Color("CONTROL_HXysButton");
    colors_[0].multicolor = controls.Picture("CONTROL_FYSJSStaPic", "sjsup.bmp");
    colors_[1].multicolor = controls.Picture("CONTROL_HXsjsStaPic", "sjsup.bmp");
    for (ColorPlace& place : colors_) {
        ColorButton* color = place.color;
        // The button is captured so the handler knows which of the two places chose the colour and
        // updates only the other one.
        connect(color, &ColorButton::ColorChosen, this, [this, color] { OnEffectColor(*color); });
        connect(place.multicolor, &QAbstractButton::clicked, this, &EffectControls::OnMulticolor);
    }

    for (int i = 0; i < 4; ++i) {
        choices_[size_t(i)] =
            controls.Picture(kChoiceKeys[i], std::string(kChoicePictures[i]) + ".bmp");
        // i is captured by value, so each preset button reports its own index, 0-3.
        connect(choices_[size_t(i)], &QAbstractButton::clicked, this,
                [this, i] { OnColorChoice(i); });
    }
}

void EffectControls::OnLanguage(int index) {
    const std::pair<QLabel*, std::string_view> texts[] = {
        {brightnessLabel_, LightKey("Light")},
        {directionLabel_, LightKey("FX")},
        {speedLabel_, LightKey("Speed")},
        {colors_[0].label, LightKey("Color")},
        {colors_[1].label, LightKey("Color")},
        {colors_[1].multicolorLabel, LightKey("DC")},
        {colors_[0].multicolorLabel, LightKey("DC")}};
    for (const auto& [label, key] : texts)
        label->setText(QString::fromStdString(LookupLightText(key, index)));
    // The mode names are in the language too.
    const QSignalBlocker block(modeList_);
    // Signals are blocked, so renaming items emits no modeChosen, and the row in use is put back
    // once the texts have changed.
    const int selected = modeList_->currentIndex();
    for (int k = 0; k < modeList_->count(); ++k)
        modeList_->setItemText(k, QString::fromStdString(LookupModeText(
                                      std::to_string(state_.modeTable.ModeOfIndex(k)), index)));
    modeList_->setCurrentIndex(selected);
    // Stored before the calls below, because ShowColorChoice and ShowDirectionPictures look up
    // their texts in language_.
    language_ = index;

    SetAccessibleText(*modeList_, Text(TextKey("ACC_EFFECT"), index));
    // The sliders' accessible names copy the label texts set in the loop above, so these calls
    // must come after it.
    SetAccessibleText(*brightness_, brightnessLabel_->text());
    SetAccessibleText(*speed_, speedLabel_->text());
    for (ColorPlace& place : colors_) {
        SetAccessibleText(*place.color, Text(TextKey("ACC_EFFECT_COLOR"), index));
        SetAccessibleText(*place.multicolor, Text(TextKey("ACC_MULTICOLOR"), index));
    }
    for (size_t i = 0; i < choices_.size(); ++i)
        SetAccessibleText(*choices_[i],
                          Formatted(TextKey("ACC_PRESET_COLOR"), kChoiceNames[i], index));
    ShowColorChoice();
    ShowDirectionPictures(ControlsOfMode(state_.mode).directionWords);
}

void EffectControls::Show() {
    // Clearing and refilling would otherwise emit currentIndexChanged and report a mode nobody
    // chose.
    const QSignalBlocker block(modeList_);
    modeList_->clear();
    // The table is rebuilt before the rows are added, and the rows follow its order, so
    // ModeOfIndex and IndexOfMode match the list.
    state_.modeTable = ModeTable::FromSupported(state_.supportedModes);
    for (LightingMode m : state_.modeTable.Modes())
        modeList_->addItem(QString::fromStdString(LookupModeText(std::to_string(m), language_)));
    ShowSettings(ControlsOfMode(state_.mode).directionWords);
    // A choice outside 0-3 falls back to 0, so ShowColorChoice marks one of the four presets.
    if (state_.colorChoice < 0 || state_.colorChoice > 3) state_.colorChoice = 0;
    ShowColorChoice();
    // Selected last, after the rows exist, and still under the blocker.
    modeList_->setCurrentIndex(state_.modeTable.IndexOfMode(state_.mode));
}

void EffectControls::ShowRestored() {
    // A restore shows the left-right pictures whatever the mode is.
    ShowSettings(DirectionWords::kLeftRight);
}

void EffectControls::ShowSettings(DirectionWords words) {
    brightness_->SetPosition(state_.brightness);
    // ShownSpeed turns the stored speed into a slider position, and OnSpeed turns it back with
    // StoredSpeed.
    speed_->SetPosition(ShownSpeed(state_.speed));
    for (ColorPlace& place : colors_) place.color->SetColor(state_.effectColor);
    ShowMulticolor();
    ShowDirectionPictures(words);
}

void EffectControls::ShowGroups(const ModeControls& c) {
    const auto show = [](std::initializer_list<QWidget*> group, bool shown) {
        for (QWidget* control : group) control->setVisible(shown);
    };
    // The mode list and brightness show for any known mode; each other group shows only when the
    // mode asks for it.
    show({modeList_, brightnessLabel_, brightness_}, c.Known());
    show({speedLabel_, speed_}, c.Shows(kSpeedGroup));
    show({directionLabel_, direction_[0], direction_[1]}, c.Shows(kDirectionGroup));
    for (size_t i = 0; i < colors_.size(); ++i) {
        const ColorPlace& p = colors_[i];
        show({p.label, p.color, p.multicolorLabel, p.multicolor},
             c.Shows(i == 0 ? kFirstColorGroup : kSecondColorGroup));
    }
    show({choices_[0], choices_[1], choices_[2], choices_[3]}, c.Shows(kColorChoiceGroup));
}

void EffectControls::ShowDirection(LightingMode mode) {
    const ModeControls c = ControlsOfMode(mode);
    QWidget* const controls[3] = {directionLabel_, direction_[0], direction_[1]};
    for (size_t i = 0; i < 3; ++i)
        controls_.Move(*controls[i], DirectionKey(kDirectionKeys[i], c.directionPlace));
    ShowDirectionPictures(c.directionWords);
}

void EffectControls::ShowDirectionPictures(DirectionWords words) {
    const WayPictures& pictures = kWayPictures[size_t(words)];
    // A direction of 255 means the first way. With 255, button 0 gets first[1], its chosen
    // picture, and button 1 gets second[0]. With any other value, button 0 gets first[0] and
    // button 1 gets second[1].
    const bool first = state_.direction == 255;
    direction_[0]->SetPicture(pictures.first[first]);
    direction_[1]->SetPicture(pictures.second[!first]);
    const QString selected = Text(TextKey("ACC_SELECTED"), language_);
    for (size_t i = 0; i < 2; ++i)
        SetAccessibleText(
            *direction_[i],
            Formatted(TextKey("ACC_DIRECTION"), kWayNames[size_t(words)][i], language_),
            (i == 0) == first ? selected : QString());
}

void EffectControls::ShowMulticolor() {
    // The state holds one multicolour flag, so both switches always show the same picture.
    const char* name = state_.multicolor ? "sjsdown.bmp" : "sjsup.bmp";
    for (ColorPlace& place : colors_) place.multicolor->SetPicture(name);
}

void EffectControls::ShowColorChoice() {
    const QString selected = Text(TextKey("ACC_SELECTED"), language_);
    for (int i = 0; i < 4; ++i) {
        PictureButton& choice = *choices_[size_t(i)];
        // For example, with colorChoice 2, choice 2 gets its stem plus "ok.bmp" and the other
        // three get their stem plus ".bmp".
        choice.SetPicture(std::string(kChoicePictures[i]) +
                          (i == state_.colorChoice ? "ok.bmp" : ".bmp"));
        choice.setAccessibleDescription(i == state_.colorChoice ? selected : QString());
    }
}

bool EffectControls::SelectMode(LightingMode mode) {
    const int index = state_.modeTable.IndexOfMode(mode);
    if (index < 0) return false;
    // Blocked so that choosing the mode from code does not emit modeChosen.
    const QSignalBlocker block(modeList_);
    modeList_->setCurrentIndex(index);
    return true;
}

LightingMode EffectControls::SelectedMode() const {
    return state_.modeTable.ModeOfIndex(modeList_->currentIndex());
}

bool EffectControls::eventFilter(QObject* watched, QEvent* event) {
    // Only a focused list gets the wheel. StrongFocus in the constructor means the wheel alone
    // never gives the list focus.
    if (watched == modeList_ && event->type() == QEvent::Wheel && !modeList_->hasFocus()) {
        event->ignore();
        return true;
    }
    // The arrow keys would walk the mode list and write every mode passed.
    if (watched == modeList_ &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Both the press and the release of an arrow key are swallowed. All other keys reach
            // the list as usual.
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the user's

void EffectControls::OnBrightness(int position) {
    // An unchanged value writes nothing.
    if (position == state_.brightness) return;
    state_.brightness = position;
    write_({BrightnessField(position)});
}

void EffectControls::OnSpeed(int position) {
    // The position is compared in its stored form, but SpeedField below is given the slider
    // position.
    const int speed = StoredSpeed(position);
    if (speed == state_.speed) return;
    state_.speed = speed;
    write_({SpeedField(position)});
}

void EffectControls::OnDirection(bool firstWay) {
    // 255 stands for the first way and 0 for the second, as ShowDirectionPictures reads it.
    state_.direction = firstWay ? 255 : 0;
    // The pictures follow the mode selected in the list.
    ShowDirectionPictures(ControlsOfMode(SelectedMode()).directionWords);
    write_({DirectionField(firstWay)});
}

void EffectControls::OnEffectColor(ColorButton& chosen) {
    // Keeps the low three bytes, the RGB, so for example 0xFF123456 becomes 0x123456.
    const Color c = chosen.EffectiveColor() & 0xFFFFFF;
    // Choosing a colour turns multicolour off, so both switches are re-pictured.
    state_.multicolor = false;
    state_.effectColor = c;
    ShowMulticolor();
    for (ColorPlace& place : colors_)
        if (place.color != &chosen) place.color->SetColor(c);
    write_(EffectColorFields(c));
}

void EffectControls::OnMulticolor() {
    // Toggles the flag, then shows it on both switches and writes it.
    state_.multicolor = !state_.multicolor;
    ShowMulticolor();
    write_({MulticolorField(state_.multicolor)});
}

void EffectControls::OnColorChoice(int choice) {
    state_.colorChoice = choice;
    ShowColorChoice();
    write_({ColorChoiceField(choice)});
}

} // namespace t740
