#include "gui/lighting/LightingPanel.h"

#include "core/device/Commands.h"
#include "core/device/Result.h"
#include "core/device/Transaction.h"
#include "core/lighting/LightingControls.h"
#include "core/model/KeyButtons.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "core/util/AtomicFile.h"
#include "gui/device/DeviceJobs.h"
#include "gui/lighting/BitmapSlider.h"
#include "gui/lighting/PictureButton.h"
#include "gui/main/KeyboardView.h"
#include "gui/skin/ColorButton.h"
#include "gui/skin/ImageButton.h"
#include "gui/skin/SkinNames.h"
#include "gui/skin/SkinReader.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <utility>

namespace t740 {

using namespace lighting_ids;

namespace {

constexpr Color kWhite = MakeColor(255, 255, 255);
constexpr int kColorTemplateNumber = 3;
constexpr const char* kChoicePictures[4] = {"hong", "huang", "lv", "lan"};
constexpr const char* kLabelStyle = "color: #e4e4e4; background: transparent; font-size: 8pt;";

bool KnownMode(LightingMode m) {
    return (m >= 1 && m <= 18) || m == kPerKeyMode;
}

bool In(LightingMode m, std::initializer_list<LightingMode> modes) {
    return std::find(modes.begin(), modes.end(), m) != modes.end();
}

// The light position of a key button, G1-G5 or Fn; kNoPosition for the
// right Win key, G6-G9 and D1-D6.
int LightPositionOf(int buttonId) {
    for (const KeyButton& k : KeyButtonTable)
        if (k.button == buttonId) return k.position;
    for (const GButton& g : GButtonTable)
        if (g.button == buttonId) return g.position;
    return buttonId == kFnButton ? kFnPosition : kNoPosition;
}

ImageButton* KeyButtonAt(const KeyboardView& view, int position) {
    for (const KeyButton& k : KeyButtonTable)
        if (k.position == position) return view.Button(k.button);
    for (const GButton& g : GButtonTable)
        if (g.position == position) return view.Button(g.button);
    return position == kFnPosition ? view.Button(kFnButton) : nullptr;
}

void ApplyFields(LightingState& s, const std::vector<BlockField>& fields) {
    auto& copy = s.blocks[size_t(std::clamp(s.currentProfile, 0, 2))];
    for (const BlockField& f : fields)
        for (size_t i = 0; i < f.bytes.size() && f.offset + i < copy.size(); ++i)
            copy[f.offset + i] = f.bytes[i];
}

} // namespace

LightingPanel::LightingPanel(Setup setup)
    : QObject(setup.window), setup_(std::move(setup)), pictures_(setup_.skinFolder) {
    Build();
    HideAll();
}

LightingPanel::~LightingPanel() = default;

template <class W> W* LightingPanel::Add(int id, std::string_view key, W* widget, bool keepSize) {
    widget->setObjectName(QString::number(id));
    if (keepSize) {
        widget->resize(widget->sizeHint());
        MoveControl(*widget, *setup_.skin, skin::kButtonSection, key);
    } else {
        PlaceControl(*widget, *setup_.skin, skin::kButtonSection, key);
    }
    controls_[id] = widget;
    return widget;
}

void LightingPanel::Build() {
    QWidget* w = setup_.window;
    const auto label = [&](int id, std::string_view key) {
        auto* l = Add(id, key, new QLabel(w));
        l->setStyleSheet(kLabelStyle);
        return l;
    };
    const auto picture = [&](int id, std::string_view key, const std::string& name) {
        auto* p = new PictureButton(pictures_, w);
        p->SetPicture(name);
        return Add(id, key, p, true);
    };
    const auto colorButton = [&](int id, std::string_view key) {
        auto* b = Add(id, key, new ColorButton(w));
        b->EnableOtherButton(QStringLiteral("other"));
        b->SetColumnsNumber(10);
        return b;
    };

    label(kLabel, "CONTROL_DengStatic");
    connect(picture(kSwitch, "CONTROL_DengStaPic", "dengup.bmp"), &QAbstractButton::clicked, this,
            &LightingPanel::ToggleView);

    modeList_ = Add(kModeList, "CONTROL_XGcombox", new QComboBox(w));
    modeList_->installEventFilter(this);
    connect(modeList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_ && index >= 0) OnModeSelected(index);
    });

    label(kBrightnessLabel, "CONTROL_LightStatic");
    label(kSpeedLabel, "CONTROL_SpeedStatic");
    for (const auto& [id, key, first] : {std::tuple{kBrightness, "CONTROL_LightSlider", 0},
                                         std::tuple{kSpeed, "CONTROL_SpeedSlider", 10}}) {
        auto* s = Add(id, key, new BitmapSlider(pictures_, first, w), true);
        connect(s, &BitmapSlider::moved, this, [this, id = id](int p) { OnSlider(id, p); });
    }

    label(kDirectionLabel, "CONTROL_BLFXStatic");
    for (const auto& [id, key] : {std::pair{kDirectionFirst, "CONTROL_BLFXLStaPic"},
                                  std::pair{kDirectionSecond, "CONTROL_BLFXRStaPic"}})
        connect(picture(id, key, id == kDirectionFirst ? "leftup.bmp" : "rightdown.bmp"),
                &QAbstractButton::clicked, this, [this, id = id] { OnDirection(id); });

    label(kColorLabel1, "CONTROL_FYYSStatic");
    label(kMultiLabel1, "CONTROL_FYSJSStatic");
    label(kColorLabel2, "CONTROL_HXysStatic");
    label(kMultiLabel2, "CONTROL_HXsjsStatic");
    for (const auto& [id, key] :
         {std::pair{kColor1, "CONTROL_FYYSButton"}, std::pair{kColor2, "CONTROL_HXysButton"}})
        connect(colorButton(id, key), &ColorButton::ColorChosen, this,
                [this, id = id] { OnEffectColor(id); });
    for (const auto& [id, key] :
         {std::pair{kMulti1, "CONTROL_FYSJSStaPic"}, std::pair{kMulti2, "CONTROL_HXsjsStaPic"}})
        connect(picture(id, key, "sjsup.bmp"), &QAbstractButton::clicked, this,
                &LightingPanel::OnMulticolor);

    const char* choiceKeys[4] = {"CONTROL_HONGPIC", "CONTROL_HUANGPIC", "CONTROL_LVPIC",
                                 "CONTROL_LANPIC"};
    for (int i = 0; i < 4; ++i)
        connect(picture(kChoiceRed + i, choiceKeys[i], std::string(kChoicePictures[i]) + ".bmp"),
                &QAbstractButton::clicked, this, [this, i] { OnColorChoice(i); });

    label(kBrushLabel, "CONTROL_USERysStatic");
    label(kBaseLabel, "CONTROL_USERjsStatic");
    label(kToolLabel, "CONTROL_USERgjStatic");
    connect(colorButton(kBrush, "CONTROL_USERysButton"), &ColorButton::ColorChosen, this,
            &LightingPanel::OnBrushColor);
    connect(colorButton(kBase, "CONTROL_USERjsButton"), &ColorButton::ColorChosen, this,
            &LightingPanel::OnBaseColor);
    connect(picture(kTool0, "CONTROL_USERgjStaPic1", "user1down.bmp"), &QAbstractButton::clicked,
            this, [this] { OnTool(0); });
    connect(picture(kTool1, "CONTROL_USERgjStaPic2", "user2up.bmp"), &QAbstractButton::clicked,
            this, [this] { OnTool(1); });

    setList_ = Add(kSetList, "CONTROL_umCombo", new QComboBox(w));
    setList_->setEditable(true);
    setList_->setInsertPolicy(QComboBox::NoInsert);
    connect(setList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_ && index >= 0) OnSetSelected(index);
    });
    connect(setList_->lineEdit(), &QLineEdit::textEdited, this, &LightingPanel::OnSetRenamed);

    label(kRgbLabel, "CONTROL_RGBStatic")->setText(QStringLiteral("RGB"));
    const char* rgbKeys[3] = {"COLOR_R", "COLOR_G", "COLOR_B"};
    for (int i = 0; i < 3; ++i) {
        rgb_[size_t(i)] = Add(kRed + i, rgbKeys[i], new QLineEdit(w));
        rgb_[size_t(i)]->setMaxLength(8);
        connect(rgb_[size_t(i)], &QLineEdit::textChanged, this, [this, i] { OnRgbEdited(i); });
    }

    for (int i = 0; i < 4; ++i)
        if (ImageButton* b = setup_.reportRates[size_t(i)]) {
            b->setEnabled(true);
            connect(b, &QAbstractButton::clicked, this, [this, i] { OnReportRate(i); });
        }
}

void LightingPanel::OnLanguage(int index) {
    const std::pair<int, std::string_view> texts[] = {
        {kLabel, LightKey("Deng")},        {kBrightnessLabel, LightKey("Light")},
        {kDirectionLabel, LightKey("FX")}, {kSpeedLabel, LightKey("Speed")},
        {kColorLabel1, LightKey("Color")}, {kColorLabel2, LightKey("Color")},
        {kBrushLabel, LightKey("Color")},  {kBaseLabel, LightKey("JColor")},
        {kMultiLabel2, LightKey("DC")},    {kMultiLabel1, LightKey("DC")},
        {kToolLabel, LightKey("Tool")}};
    for (const auto& [id, key] : texts)
        if (auto* l = qobject_cast<QLabel*>(Control(id)))
            l->setText(QString::fromStdString(LookupLightText(key, index)));
    // The mode names are in the language too.
    const QSignalBlocker block(modeList_);
    const int selected = modeList_->currentIndex();
    for (int k = 0; k < modeList_->count(); ++k)
        modeList_->setItemText(k, QString::fromStdString(LookupModeText(
                                      std::to_string(state_.modeTable.ModeOfIndex(k)), index)));
    modeList_->setCurrentIndex(selected);
    language_ = index;
}

QWidget* LightingPanel::Control(int id) const {
    const auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}
PictureButton* LightingPanel::Picture(int id) const {
    return qobject_cast<PictureButton*>(Control(id));
}
BitmapSlider* LightingPanel::Slider(int id) const {
    return qobject_cast<BitmapSlider*>(Control(id));
}
ColorButton* LightingPanel::ColorControl(int id) const {
    return qobject_cast<ColorButton*>(Control(id));
}

int LightingPanel::SelectedMode() const {
    return state_.modeTable.ModeOfIndex(modeList_->currentIndex());
}

bool LightingPanel::eventFilter(QObject* watched, QEvent* event) {
    // The arrow keys would walk the mode list and write every mode passed.
    if (watched == modeList_ &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- writes

void LightingPanel::Write(std::vector<BlockField> fields) {
    if (fields.empty()) return;
    ApplyFields(state_, fields);
    LightingState target;
    target.currentProfile = Profile();
    setup_.jobs->Post(
        [target, fields = std::move(fields)](DeviceLink& link) mutable {
            return WriteBlockBytes(link, target, std::move(fields));
        },
        [this](DeviceResult result) {
            if (result == kResultOk) return;
            // The controls show what the keyboard holds, not what it refused.
            emit writeFailed(result);
            Reread();
        });
}

void LightingPanel::Reread(std::function<void()> then) {
    const auto wskb = setup_.storeFolder / kLightingViewFile;
    auto read = std::make_shared<LightingState>(state_);
    setup_.jobs->Post(
        [read, wskb](DeviceLink& link) { return ReadLightingState(link, *read, wskb); },
        [this, read, then = std::move(then)](DeviceResult result) {
            if (result == kResultOk) SetState(*read);
            if (then) then();
        });
}

// ---------------------------------------------------------------- state

void LightingPanel::SetState(const LightingState& state) {
    // The view switch is this panel's own: a read never turns it.
    const bool view = state_.lightingViewOn;
    state_ = state;
    state_.lightingViewOn = view;
    RefreshLightingControls();
}

void LightingPanel::OnProfileReload(const LightingState& state) {
    state_ = state;
    if (state_.modeTable.Contains(kPerKeyMode)) {
        FillSetList();
        LoadColorSet();
        RecomputeFollowsBase(state_, LightPositions(), keyColors_);
    }
    RefreshLightingControls();
}

void LightingPanel::ReadProfileLighting(int profile, std::function<void()> then) {
    auto read = std::make_shared<LightingState>(state_);
    const auto wskb = setup_.storeFolder / kLightingViewFile;
    setup_.jobs->Post(
        [read, wskb](DeviceLink& link) { return ReadLightingState(link, *read, wskb); },
        [this, read, profile, then = std::move(then)](DeviceResult result) {
            // The blocks of all three profiles were read; the one shown is
            // the profile chosen, whichever the keyboard has current.
            read->currentProfile = profile;
            if (result == kResultOk) DecodeCurrentBlock(*read, false);
            state_ = *read;
            if (state_.modeTable.Contains(kPerKeyMode)) {
                FillSetList();
                LoadColorSet();
            }
            RefreshLightingControls();
            if (state_.lightingViewOn) SetViewOff();
            if (then) then();
        });
}

ColorSetFile& LightingPanel::File() {
    if (!file_ || fileProfile_ != Profile()) {
        file_.emplace(ColorSetFilePath(setup_.storeFolder, Profile()));
        fileProfile_ = Profile();
    }
    return *file_;
}

void LightingPanel::FillSetList() {
    // The file may have changed behind the cached copy (a restore).
    file_.reset();
    LoadColorSetNames(File(), sets_);
    const QSignalBlocker block(setList_);
    setList_->clear();
    for (const std::string& name : sets_.names) setList_->addItem(QString::fromStdString(name));
}

void LightingPanel::LoadColorSet() {
    ColorSetFile& file = File();
    const size_t p = size_t(Profile());
    sets_.set = file.PresentSet();
    sets_.settings = file.Settings(sets_.set);
    for (int position : LightPositions()) {
        const KeyColorEntry e = file.KeyEntry(sets_.set, position);
        keyColors_.colors[p][size_t(position)] = e.color;
        keyColors_.followsBase[p][size_t(position)] = e.followsBase;
    }
    state_.colorSet = sets_.set;
    setup_.jobs->Post(
        [](DeviceLink& link) {
            Transaction t(link);
            return DeviceResult(t.End());
        },
        nullptr);
}

// ---------------------------------------------------------------- showing

void LightingPanel::HideAll() {
    for (auto& [id, widget] : controls_)
        if (id != kLabel && id != kSwitch) widget->hide();
}

void LightingPanel::ShowModeControls(LightingMode m) {
    const bool known = KnownMode(m);
    const bool speed = In(m, {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    const bool direction = In(m, {1, 2, 3, 12, 18});
    const bool first = In(m, {6, 16});
    const bool second = In(m, {1, 2, 3, 5, 7, 8, 9, 10, 13, 14, 15});
    const bool choice = m == 17;
    const bool perKey = m == kPerKeyMode;
    const std::pair<std::vector<int>, bool> groups[] = {
        {{kModeList, kBrightnessLabel, kBrightness}, known},
        {{kSpeedLabel, kSpeed}, speed},
        {{kDirectionLabel, kDirectionFirst, kDirectionSecond}, direction},
        {{kColorLabel1, kColor1, kMultiLabel1, kMulti1}, first},
        {{kColorLabel2, kColor2, kMultiLabel2, kMulti2}, second},
        {{kChoiceRed, kChoiceRed + 1, kChoiceRed + 2, kChoiceRed + 3}, choice},
        {{kBrushLabel, kBrush, kBaseLabel, kBase, kToolLabel, kTool0, kTool1, kSetList, kRgbLabel,
          kRed, kRed + 1, kRed + 2},
         perKey}};
    for (const auto& [ids, shown] : groups)
        for (int id : ids)
            if (QWidget* c = Control(id)) c->setVisible(shown);
}

void LightingPanel::PlaceDirection(LightingMode m) {
    const std::string suffix = In(m, {1, 2, 3}) ? "2" : m == 12 ? "3" : "";
    MoveControl(*Control(kDirectionLabel), *setup_.skin, skin::kButtonSection,
                "CONTROL_BLFXStatic" + suffix);
    MoveControl(*Control(kDirectionFirst), *setup_.skin, skin::kButtonSection,
                "CONTROL_BLFXLStaPic" + suffix);
    MoveControl(*Control(kDirectionSecond), *setup_.skin, skin::kButtonSection,
                "CONTROL_BLFXRStaPic" + suffix);
}

void LightingPanel::ShowDirectionPictures(LightingMode m) {
    const bool first = state_.direction == 255;
    std::string a, b;
    if (m == 18) {
        a = first ? "kuosandown.bmp" : "kuosan.bmp";
        b = first ? "julong.bmp" : "julongdown.bmp";
    } else if (m == 12) {
        a = first ? "updown.bmp" : "upup.bmp";
        b = first ? "downup.bmp" : "downdown.bmp";
    } else {
        a = first ? "leftdown.bmp" : "leftup.bmp";
        b = first ? "rightup.bmp" : "rightdown.bmp";
    }
    Picture(kDirectionFirst)->SetPicture(a);
    Picture(kDirectionSecond)->SetPicture(b);
}

void LightingPanel::ShowMulticolor() {
    const char* name = state_.multicolor ? "sjsdown.bmp" : "sjsup.bmp";
    Picture(kMulti1)->SetPicture(name);
    Picture(kMulti2)->SetPicture(name);
}

void LightingPanel::ShowChoice() {
    for (int i = 0; i < 4; ++i)
        Picture(kChoiceRed + i)
            ->SetPicture(std::string(kChoicePictures[i]) +
                         (i == state_.colorChoice ? "ok.bmp" : ".bmp"));
}

void LightingPanel::ShowReportRate() {
    if (state_.reportRate < 0 || state_.reportRate > 3) return;
    for (int i = 0; i < 4; ++i)
        if (ImageButton* b = setup_.reportRates[size_t(i)])
            b->SetHighlighted(i == state_.reportRate);
}

void LightingPanel::ShowSetControls() {
    {
        const QSignalBlocker block(setList_);
        setList_->setCurrentIndex(sets_.set);
    }
    ColorControl(kBrush)->SetColor(sets_.settings.brushColor);
    ColorControl(kBase)->SetColor(sets_.settings.baseColor);
    Picture(kTool0)->SetPicture(sets_.settings.tool == 0 ? "user1down.bmp" : "user1up.bmp");
    Picture(kTool1)->SetPicture(sets_.settings.tool == 1 ? "user2down.bmp" : "user2up.bmp");
}

void LightingPanel::ShowKeyColors() {
    setup_.view->ShowKeyColors(keyColors_, Profile());
}

void LightingPanel::RefreshLightingControls() {
    filling_ = true;
    // 1. The mode list.
    modeList_->clear();
    state_.modeTable = ModeTable::FromSupported(state_.supportedModes);
    for (LightingMode m : state_.modeTable.Modes())
        modeList_->addItem(QString::fromStdString(LookupModeText(std::to_string(m), language_)));
    // 2-5. Report rate, sliders, effect colour, colour choice.
    ShowReportRate();
    Slider(kBrightness)->SetPosition(state_.brightness);
    Slider(kSpeed)->SetPosition(ShownSpeed(state_.speed));
    ColorControl(kColor1)->SetColor(state_.effectColor);
    ColorControl(kColor2)->SetColor(state_.effectColor);
    ShowMulticolor();
    if (state_.colorChoice < 0 || state_.colorChoice > 3) state_.colorChoice = 0;
    ShowChoice();
    // 6-7. Direction, the colour set controls, the mode.
    ShowDirectionPictures(0);
    ShowSetControls();
    modeList_->setCurrentIndex(state_.modeTable.IndexOfMode(state_.mode));
    if (state_.mode == 12 || state_.mode == 18) ShowDirectionPictures(state_.mode);
    filling_ = false;
    // 8. The view; the key buttons follow when it changed with the read.
    const bool on = state_.lightingViewOn;
    Picture(kSwitch)->SetPicture(on ? "dengdown.bmp" : "dengup.bmp");
    if (on != setup_.view->LightingView()) {
        setup_.view->ClearKeyButtons();
        emit viewChanged(on);
    }
    if (on) {
        ShowModeControls(state_.mode);
        if (state_.mode == kPerKeyMode) ShowKeyColors();
        // 9. The profile's colour set, chosen again.
        if (state_.colorSet >= 0 && state_.colorSet < kColorSetCount)
            OnSetSelected(state_.colorSet);
    } else {
        HideAll();
    }
    // 10.
    PlaceDirection(state_.mode);
}

// ---------------------------------------------------------------- view

void LightingPanel::ToggleView() {
    if (state_.lightingViewOn) return SetViewOff();
    const auto turnOn = [this](bool ok) {
        // A refused check leaves the view off: on, it would paint keys
        // behind a switch that shows off.
        if (!ok) return;
        state_.lightingViewOn = true;
        WriteLightingViewFlag(setup_.storeFolder / kLightingViewFile, true);
        Picture(kSwitch)->SetPicture("dengdown.bmp");
        setup_.view->ClearKeyButtons();
        if (state_.mode == kPerKeyMode) ShowKeyColors();
        ShowModeControls(state_.mode);
        ColorControl(kBase)->SetColor(sets_.settings.baseColor);
        emit viewChanged(true);
    };
    if (profileCheck_)
        profileCheck_(turnOn);
    else
        turnOn(true);
}

void LightingPanel::SetViewOff() {
    state_.lightingViewOn = false;
    WriteLightingViewFlag(setup_.storeFolder / kLightingViewFile, false);
    Picture(kSwitch)->SetPicture("dengup.bmp");
    setup_.view->ClearKeyButtons();
    HideAll();
    emit viewChanged(false);
}

// ---------------------------------------------------------------- controls

void LightingPanel::OnModeSelected(int index) {
    const LightingMode m = state_.modeTable.ModeOfIndex(index);
    setup_.view->ClearKeyButtons();
    PlaceDirection(m);
    ShowDirectionPictures(m);
    if (KnownMode(m)) {
        Write(ModeFields(state_, m));
        if (m == kPerKeyMode) ShowKeyColors();
    }
    state_.mode = m;
    preview_.MarkRestart();
    ShowModeControls(m);
}

void LightingPanel::OnSlider(int id, int position) {
    if (id == kBrightness) {
        if (position == state_.brightness) return;
        state_.brightness = position;
        Write({BrightnessField(position)});
    } else if (id == kSpeed) {
        const int speed = StoredSpeed(position);
        if (speed == state_.speed) return;
        state_.speed = speed;
        Write({SpeedField(position)});
    }
}

void LightingPanel::OnDirection(int id) {
    state_.direction = id == kDirectionFirst ? 255 : 0;
    ShowDirectionPictures(SelectedMode());
    Write({DirectionField(state_.direction == 255)});
}

void LightingPanel::OnEffectColor(int id) {
    const Color c = ColorControl(id)->EffectiveColor() & 0xFFFFFF;
    state_.multicolor = false;
    state_.effectColor = c;
    ShowMulticolor();
    ColorControl(id == kColor1 ? kColor2 : kColor1)->SetColor(c);
    Write(EffectColorFields(c));
}

void LightingPanel::OnMulticolor() {
    state_.multicolor = !state_.multicolor;
    ShowMulticolor();
    Write({MulticolorField(state_.multicolor)});
}

void LightingPanel::OnColorChoice(int choice) {
    state_.colorChoice = choice;
    ShowChoice();
    Write({ColorChoiceField(choice)});
}

void LightingPanel::OnRgbEdited(int box) {
    QLineEdit* e = rgb_[size_t(box)];
    bool ok = false;
    const long value = e->text().trimmed().toLong(&ok);
    // The boxes only show a number; one past a colour byte is cut to it.
    if (ok && value >= 256) {
        const QSignalBlocker block(e);
        e->setText(QStringLiteral("255"));
    }
}

void LightingPanel::OnReportRate(int rate) {
    for (int i = 0; i < 4; ++i)
        if (ImageButton* b = setup_.reportRates[size_t(i)]) b->SetHighlighted(i == rate);
    state_.reportRate = rate;
    Write({ReportRateField(rate)});
}

// ---------------------------------------------------------------- per-key

void LightingPanel::PaintKey(int buttonId) {
    if (SelectedMode() != kPerKeyMode) return;
    const int position = LightPositionOf(buttonId);
    if (position == kNoPosition) return; // no light under this key
    KeyColorEntry entry;
    if (sets_.settings.tool == 1)
        entry = {sets_.settings.baseColor, true};
    else if (sets_.settings.tool == 0)
        entry = {sets_.settings.brushColor, false};
    else
        return;
    const int profile = Profile(), set = sets_.set;
    setup_.jobs->Post(
        [set, position, color = entry.color](DeviceLink& link) {
            const uint8_t rgb[3] = {Red(color), Green(color), Blue(color)};
            Transaction t(link);
            if (!t.Held()) return DeviceResult(t.Result());
            t.Note(WriteKeyColors(link, rgb, position, set));
            return DeviceResult(t.End());
        },
        [this, profile, set, position, entry, buttonId](DeviceResult result) {
            if (result != kResultOk) return emit writeFailed(result);
            if (profile != Profile()) return; // the profile changed meanwhile
            keyColors_.colors[size_t(profile)][size_t(position)] = entry.color;
            keyColors_.followsBase[size_t(profile)][size_t(position)] = entry.followsBase;
            File().SaveKeyColor(set, position, entry);
            emit colorSetsWritten();
            if (state_.lightingViewOn)
                if (ImageButton* b = setup_.view->Button(buttonId))
                    b->SetFrame(entry.color, 0, true);
        });
}

void LightingPanel::OnBrushColor() {
    sets_.settings.brushColor = ColorControl(kBrush)->EffectiveColor() & 0xFFFFFF;
    File().SaveColorSetSettings(sets_.set, sets_.settings);
    emit colorSetsWritten();
}

void LightingPanel::OnBaseColor() {
    const Color c = ColorControl(kBase)->EffectiveColor() & 0xFFFFFF;
    if (c == sets_.settings.baseColor) return;
    sets_.settings.baseColor = c;
    ColorSetFile& file = File();
    file.SaveColorSetSettings(sets_.set, sets_.settings);
    const size_t p = size_t(Profile());
    for (int position : LightPositions()) {
        if (!keyColors_.followsBase[p][size_t(position)]) continue;
        keyColors_.colors[p][size_t(position)] = c;
        file.StoreKeyColor(sets_.set, position, KeyColorEntry{c, true});
        if (ImageButton* b = KeyButtonAt(*setup_.view, position)) b->SetFrame(c, 0, true);
    }
    file.Save();
    emit colorSetsWritten();
    setup_.jobs->Post([set = sets_.set, colors = keyColors_.colors[p]](
                          DeviceLink& link) { return UploadColorSet(link, set, colors); },
                      [this](DeviceResult result) {
                          if (result != kResultOk) emit writeFailed(result);
                      });
}

void LightingPanel::OnTool(int tool) {
    sets_.settings.tool = tool;
    ShowSetControls();
    File().SaveColorSetSettings(sets_.set, sets_.settings);
    emit colorSetsWritten();
}

void LightingPanel::OnSetSelected(int set) {
    state_.colorSet = set;
    Write({ColorSetField(set)});
    File().SetPresentSet(set);
    emit colorSetsWritten();
    LoadColorSet();
    ShowSetControls();
    ShowKeyColors();
}

void LightingPanel::OnSetRenamed(const QString& name) {
    const int s = sets_.set;
    if (s < 0 || s >= kColorSetCount) return;
    sets_.names[size_t(s)] = name.toStdString();
    {
        const QSignalBlocker block(setList_);
        setList_->setItemText(s, name);
    }
    File().SetSetName(s, name.toStdString());
    emit colorSetsWritten();
}

void LightingPanel::RestoreDefaultLighting() {
    // 1. Mode 1, written with the flag it has now; the block below follows.
    if (const int first = state_.modeTable.IndexOfMode(1); first >= 0) {
        {
            const QSignalBlocker block(modeList_);
            modeList_->setCurrentIndex(first);
        }
        OnModeSelected(first);
    }
    // 2-4. What the default block holds.
    state_.brightness = 5;
    state_.speed = 3;
    state_.direction = 0;
    state_.effectColor = kWhite;
    state_.multicolor = true;
    state_.reportRate = 0;
    Slider(kBrightness)->SetPosition(5);
    Slider(kSpeed)->SetPosition(2);
    ShowDirectionPictures(1);
    ColorControl(kColor1)->SetColor(kWhite);
    ColorControl(kColor2)->SetColor(kWhite);
    ShowMulticolor();
    ShowReportRate();
    // 5-6. The template's colour sets.
    if (state_.modeTable.Contains(kPerKeyMode)) {
        std::string bytes;
        if (ReadWholeFile(ColorSetFilePath(setup_.skinFolder, kColorTemplateNumber), bytes))
            WriteFileAtomically(ColorSetFilePath(setup_.storeFolder, Profile()), bytes);
        FillSetList();
        LoadColorSet();
    }
    ShowSetControls();
    // 7.
    Write({{0, std::vector<uint8_t>(kDefaultLightingBlock.begin(), kDefaultLightingBlock.end())}});
    DecodeCurrentBlock(state_, false);
    ShowChoice();
}

// ---------------------------------------------------------------- preview

void LightingPanel::OnPreviewTick() {
    if (!state_.lightingViewOn) return;
    const PreviewFrame& f = preview_.Tick(PreviewSettings::From(state_));
    if (f.action == PreviewFrame::Action::Keep) return;
    // The frames that changed are repainted together, as one rectangle of
    // the window: a hundred small ones cost the window system far more.
    QRect changed;
    for (int slot = 0; slot < kPreviewButtonSlots; ++slot) {
        ImageButton* b = setup_.view->Button(kPreviewFirstButton + slot);
        if (!b) continue;
        const bool on = f.action == PreviewFrame::Action::Paint && f.painted.test(size_t(slot));
        if (f.action == PreviewFrame::Action::Paint && !on) continue; // keeps its frame
        const Color c = on ? f.colors[size_t(slot)] : 0;
        if (b->FrameOn() == on && (!on || b->FrameColor() == c)) continue;
        b->SetFrame(c, 0, on, false);
        changed |= b->geometry();
        ++repaints_;
    }
    if (!changed.isEmpty()) setup_.window->update(changed);
}

int LightingPanel::TakeRepaintCount() {
    return std::exchange(repaints_, 0);
}

} // namespace t740
