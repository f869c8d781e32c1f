/*
 * The per-key colouring controls: brush and base colour, two painting tools, an editable list of
 * colour sets and three RGB boxes. The colour set files are kept twice: shown_ lives on the
 * window's thread and is read at once, and WorkerFiles lives on the job worker, which saves.
 * ChangeFile applies each change to both copies, and Reload rebuilds shown_ from the texts the
 * worker reads. Device writes are posted through jobs_, and their results come back on the
 * window's thread. Painting a key changes memory, the file and the view only after the device
 * reports success.
 */
#include "gui/lighting/KeyColoring.h"

#include "core/device/Commands.h"
#include "core/device/Transaction.h"
#include "core/lighting/LightingControls.h"
#include "core/model/KeyButtons.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "core/util/AtomicFile.h"
#include "gui/device/DeviceJobs.h"
#include "gui/lighting/PanelControls.h"
#include "gui/lighting/PictureButton.h"
#include "gui/main/KeyboardView.h"
#include "gui/skin/Accessible.h"
#include "gui/skin/ColorButton.h"
#include "gui/skin/ImageButton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace t740 {

namespace fs = std::filesystem;

namespace {

// The light position of a key button, G1-G5 or Fn; kNoPosition for the
// right Win key, G6-G9 and D1-D6.
int LightPositionOf(int buttonId) {
    // Searches the key table first, then the G button table, then the Fn button.
    for (const KeyButton& k : KeyButtonTable)
        if (k.button == buttonId) return k.position;
    for (const GButton& g : GButtonTable)
        if (g.button == buttonId) return g.position;
    return buttonId == kFnButton ? kFnPosition : kNoPosition;
}

// The reverse of LightPositionOf. Returns nullptr when no button has the position or the view has
// none for it.
ImageButton* KeyButtonAt(const KeyboardView& view, int position) {
    for (const KeyButton& k : KeyButtonTable)
        if (k.position == position) return view.Button(k.button);
    for (const GButton& g : GButtonTable)
        if (g.position == position) return view.Button(g.button);
    return position == kFnPosition ? view.Button(kFnButton) : nullptr;
}

} // namespace

// The colour set files as the device worker keeps them: each read when
// first needed after a Forget, and saved after every change.
class KeyColoring::WorkerFiles {
public:
    explicit WorkerFiles(fs::path folder) : folder_(std::move(folder)) {}
    ColorSetFile& Of(int profile) {
        // One slot per profile. The file is built from its path the first time it is asked for.
        std::optional<ColorSetFile>& file = files_[size_t(profile)];
        if (!file) file.emplace(ColorSetFilePath(folder_, profile));
        return *file;
    }
    void Forget() {
        // Each file is dropped, so the next Of builds it again from disk.
        for (auto& file : files_) file.reset();
    }

private:
    fs::path folder_;
    std::array<std::optional<ColorSetFile>, kProfileCount> files_;
};

KeyColoring::KeyColoring(PanelControls& controls, fs::path storeFolder, KeyboardView& view,
                         DeviceJobs& jobs, LightingState& state, Write write, QObject* parent)
    : QObject(parent), storeFolder_(std::move(storeFolder)), view_(view), jobs_(jobs),
      state_(state), write_(std::move(write)), files_(std::make_shared<WorkerFiles>(storeFolder_)) {
    QWidget* w = &controls.Window();
    brushLabel_ = controls.Label("CONTROL_USERysStatic");
    baseLabel_ = controls.Label("CONTROL_USERjsStatic");
    toolLabel_ = controls.Label("CONTROL_USERgjStatic");
    brush_ = controls.Color("CONTROL_USERysButton");
    connect(brush_, &ColorButton::ColorChosen, this, &KeyColoring::OnBrushColor);
    base_ = controls.Color("CONTROL_USERjsButton");
    connect(base_, &ColorButton::ColorChosen, this, &KeyColoring::OnBaseColor);
    tools_ = {controls.Picture("CONTROL_USERgjStaPic1", "user1down.bmp"),
              controls.Picture("CONTROL_USERgjStaPic2", "user2up.bmp")};
    connect(tools_[0], &QAbstractButton::clicked, this, [this] { OnTool(0); });
    connect(tools_[1], &QAbstractButton::clicked, this, [this] { OnTool(1); });

    setList_ = controls.Place("CONTROL_umCombo", new QComboBox(w));
    setList_->setEditable(true);
    // Typing adds no item. The typed text is taken as a new name for the present set through
    // OnSetRenamed.
    setList_->setInsertPolicy(QComboBox::NoInsert);
    connect(setList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) SelectSet(index);
    });
    // textEdited fires only for the user's typing, not for text set from code.
    connect(setList_->lineEdit(), &QLineEdit::textEdited, this, &KeyColoring::OnSetRenamed);

    QLabel* rgbLabel = controls.Label("CONTROL_RGBStatic");
    rgbLabel->setText(QStringLiteral("RGB"));
    const char* rgbKeys[3] = {"COLOR_R", "COLOR_G", "COLOR_B"};
    for (int i = 0; i < 3; ++i) {
        rgb_[size_t(i)] = controls.Place(rgbKeys[i], new QLineEdit(w));
        rgb_[size_t(i)]->setMaxLength(8);
        connect(rgb_[size_t(i)], &QLineEdit::textChanged, this, [this, i] { OnRgbEdited(i); });
    }
    // The controls SetShown shows or hides together.
    group_ = {brushLabel_, brush_,   baseLabel_, base_,   toolLabel_, tools_[0],
              tools_[1],   setList_, rgbLabel,   rgb_[0], rgb_[1],    rgb_[2]};
}

KeyColoring::~KeyColoring() = default;

void KeyColoring::OnLanguage(int index) {
    const std::pair<QLabel*, std::string_view> texts[] = {{brushLabel_, LightKey("Color")},
                                                          {baseLabel_, LightKey("JColor")},
                                                          {toolLabel_, LightKey("Tool")}};
    for (const auto& [label, key] : texts)
        label->setText(QString::fromStdString(LookupLightText(key, index)));
    const auto text = [index](std::string_view key) {
        return QString::fromStdString(LookupText(key, index));
    };
    SetAccessibleText(*brush_, text(TextKey("ACC_BRUSH_COLOR")));
    SetAccessibleText(*base_, text(TextKey("ACC_BASE_COLOR")));
    SetAccessibleText(*tools_[0], text(TextKey("ACC_TOOL_BRUSH")));
    SetAccessibleText(*tools_[1], text(TextKey("ACC_TOOL_BASE")));
    SetAccessibleText(*setList_, text(TextKey("ACC_COLOR_SET")));
    // Both the list and its line edit get the name, since a screen reader may land on either.
    SetAccessibleText(*setList_->lineEdit(), text(TextKey("ACC_COLOR_SET")));
    const std::string_view rgb[3] = {TextKey("ACC_RED"), TextKey("ACC_GREEN"), TextKey("ACC_BLUE")};
    for (size_t i = 0; i < rgb_.size(); ++i) SetAccessibleText(*rgb_[i], text(rgb[i]));
}

void KeyColoring::SetShown(bool shown) {
    for (QWidget* control : group_) control->setVisible(shown);
}

// ---------------------------------------------------------------- files

ColorSetFile& KeyColoring::File() {
    // Until Reload fills it, a profile's slot is built from its path with a default IniFile, not
    // from the file on disk.
    std::optional<ColorSetFile>& file = shown_[size_t(Profile())];
    if (!file) file.emplace(ColorSetFilePath(storeFolder_, Profile()), IniFile());
    return *file;
}

void KeyColoring::ChangeFile(Change change) {
    // The change is applied to the window's copy at once, then to the worker's copy, which saves
    // it. The two copies stay alike only while every change goes through here.
    change(File());
    jobs_.PostFileWork(
        [files = files_, profile = Profile(), change = std::move(change)] {
            ColorSetFile& file = files->Of(profile);
            change(file);
            return file.Save();
        },
        [this](bool) { emit colorSetsWritten(); });
}

void KeyColoring::SaveSettings() {
    // The set and its settings are copied when this is called, so later edits do not change what
    // is stored.
    ChangeFile([set = sets_.set, settings = sets_.settings](ColorSetFile& file) {
        file.StoreColorSetSettings(set, settings);
    });
}

void KeyColoring::ReadFiles(std::function<void()> then) {
    Reload({}, std::move(then));
}

void KeyColoring::RestoreTemplate(fs::path templateFile, std::function<void()> then) {
    Reload(std::move(templateFile), std::move(then));
}

void KeyColoring::Reload(fs::path templateFile, std::function<void()> then) {
    // Shared between the two lambdas: the worker fills the texts and the done callback parses them
    // on the window's thread.
    auto texts = std::make_shared<std::array<std::string, kProfileCount>>();
    jobs_.PostFileWork(
        [files = files_, texts, templateFile = std::move(templateFile),
         target = ColorSetFilePath(storeFolder_, Profile())] {
            bool copied = true;
            if (!templateFile.empty()) {
                std::string bytes;
                // A template is copied over the present profile's file before the files are
                // forgotten, so the rereading picks it up. A failed read or write makes copied
                // false, but the files are still reread.
                copied = ReadWholeFile(templateFile, bytes) && WriteFileAtomically(target, bytes);
            }
            files->Forget();
            for (int p = 0; p < kProfileCount; ++p) (*texts)[size_t(p)] = files->Of(p).Text();
            return copied;
        },
        [this, texts, then = std::move(then)](bool) {
            for (int p = 0; p < kProfileCount; ++p)
                shown_[size_t(p)].emplace(ColorSetFilePath(storeFolder_, p),
                                          IniFile::Parse((*texts)[size_t(p)]));
            if (then) then();
        });
}

// ---------------------------------------------------------------- sets

void KeyColoring::FillSetList() {
    LoadColorSetNames(File(), sets_);
    // Refilling would otherwise call SelectSet and write the set.
    const QSignalBlocker block(setList_);
    setList_->clear();
    for (const std::string& name : sets_.names) setList_->addItem(QString::fromStdString(name));
}

void KeyColoring::ReadPresentSet() {
    ReadColorSet(File(), Profile(), LightPositions(), sets_, keyColors_);
}

void KeyColoring::LoadColorSet() {
    ReadPresentSet();
    // The state's set follows the present set read from the file.
    state_.colorSet = sets_.set;
    SendLoadPair();
}

void KeyColoring::SendLoadPair() {
    // Nothing is written in it, so nothing fails that the user should hear of.
    jobs_.Post(
        [](DeviceLink& link) {
            Transaction t(link);
            return DeviceResult(t.End());
        },
        nullptr);
}

void KeyColoring::RecomputeFollowsBase() {
    t740::RecomputeFollowsBase(state_, LightPositions(), keyColors_);
}

void KeyColoring::ShowSetControls() {
    {
        const QSignalBlocker block(setList_);
        // Blocked, or SelectSet would run and write the set again.
        setList_->setCurrentIndex(sets_.set);
    }
    brush_->SetColor(sets_.settings.brushColor);
    base_->SetColor(sets_.settings.baseColor);
    tools_[0]->SetPicture(sets_.settings.tool == 0 ? "user1down.bmp" : "user1up.bmp");
    tools_[1]->SetPicture(sets_.settings.tool == 1 ? "user2down.bmp" : "user2up.bmp");
}

void KeyColoring::ShowKeyColors() {
    view_.ShowKeyColors(keyColors_, Profile());
    // The keyboard shows the page of the set, which may hold other colours
    // (another profile's set of the same number, or a page never written):
    // it gets the set's, or the keys show the page.
    const int profile = Profile(), set = sets_.set;
    // Filled on the worker by SyncColorSet, and read here only after the job has run.
    auto held = std::make_shared<std::optional<std::array<Color, kKeyPositions>>>();
    // The profile's colours as they were when the job was posted; the check below compares against
    // them.
    const auto colors = keyColors_.colors[size_t(profile)];
    jobs_.Post(
        [set, colors, held](DeviceLink& link) {
            return SyncColorSet(link, set, colors, LightPositions(), *held);
        },
        [this, profile, set, colors, held](DeviceResult result) {
            auto& shown = keyColors_.colors[size_t(profile)];
            // A later change (another set, a new base colour) has its own write.
            if (profile == Profile() && set == sets_.set && shown == colors && *held &&
                **held != colors) {
                // Taken only while the profile, the set and the shown colours are unchanged since
                // posting, and the worker held colours that differ.
                shown = **held;
                // The keys are redrawn only while the lighting view is on in per-key mode.
                if (state_.lightingViewOn && state_.mode == kPerKeyMode)
                    view_.ShowKeyColors(keyColors_, profile);
            }
            // A failure is reported even when colours were taken.
            if (result != kResultOk) emit writeFailed(result);
        });
}

void KeyColoring::ShowBaseColor() {
    base_->SetColor(sets_.settings.baseColor);
}

void KeyColoring::SelectSet(int set) {
    // ChangeFile applies StorePresentSet to the window's copy at once, so LoadColorSet, which
    // reads File(), already sees the new present set.
    state_.colorSet = set;
    write_({ColorSetField(set)});
    ChangeFile([set](ColorSetFile& file) { file.StorePresentSet(set); });
    LoadColorSet();
    ShowSetControls();
    ShowKeyColors();
}

void KeyColoring::OnSetRenamed(const QString& name) {
    const int s = sets_.set;
    // With no set in range, nothing is renamed.
    if (s < 0 || s >= kColorSetCount) return;
    // The name is changed in memory, in the list and in both file copies.
    sets_.names[size_t(s)] = name.toStdString();
    {
        const QSignalBlocker block(setList_);
        setList_->setItemText(s, name);
    }
    ChangeFile([s, text = name.toStdString()](ColorSetFile& file) { file.StoreSetName(s, text); });
}

// ---------------------------------------------------------------- painting

void KeyColoring::Paint(int buttonId) {
    const int position = LightPositionOf(buttonId);
    if (position == kNoPosition) return; // no light under this key
    // ToolEntry gives what the chosen tool paints; with no entry, nothing is painted.
    const std::optional<KeyColorEntry> entry = ToolEntry(sets_.settings);
    if (!entry) return;
    const int profile = Profile(), set = sets_.set;
    // The device is written first; memory, the file and the key's frame change only when it
    // reports kResultOk.
    jobs_.Post([set, position, color = entry->color](
                   DeviceLink& link) { return WriteKeyColor(link, set, position, color); },
               [this, profile, set, position, entry = *entry, buttonId](DeviceResult result) {
                   if (result != kResultOk) return emit writeFailed(result);
                   if (profile != Profile()) return; // the profile changed meanwhile
                   keyColors_.colors[size_t(profile)][size_t(position)] = entry.color;
                   keyColors_.followsBase[size_t(profile)][size_t(position)] = entry.followsBase;
                   ChangeFile([set, position, entry](ColorSetFile& file) {
                       file.StoreKeyColor(set, position, entry);
                   });
                   // The key's frame is changed only while the lighting view is on.
                   if (state_.lightingViewOn)
                       if (ImageButton* b = view_.Button(buttonId))
                           b->SetFrame(entry.color, 0, true);
               });
}

void KeyColoring::OnBrushColor() {
    // Masked to RGB and saved with the set's settings; the device is not written.
    sets_.settings.brushColor = brush_->EffectiveColor() & 0xFFFFFF;
    SaveSettings();
}

void KeyColoring::OnBaseColor() {
    const Color c = base_->EffectiveColor() & 0xFFFFFF;
    // An unchanged base colour does nothing.
    if (c == sets_.settings.baseColor) return;
    const std::vector<int> repainted =
        FollowBaseColor(Profile(), sets_, keyColors_, LightPositions(), c);
    // The positions FollowBaseColor returns get frames in the new base colour, and the same
    // positions are stored with it.
    for (int position : repainted)
        if (ImageButton* b = KeyButtonAt(view_, position)) b->SetFrame(c, 0, true);
    ChangeFile(
        [sets = sets_, repainted](ColorSetFile& file) { StoreBaseColor(file, sets, repainted); });
    // The whole profile's colours are uploaded to the set.
    jobs_.Post([set = sets_.set, colors = keyColors_.colors[size_t(Profile())]](
                   DeviceLink& link) { return UploadColorSet(link, set, colors); },
               [this](DeviceResult result) {
                   if (result != kResultOk) emit writeFailed(result);
               });
}

void KeyColoring::OnTool(int tool) {
    sets_.settings.tool = tool;
    // Redraws both tool pictures from sets_, along with the set list and colours.
    ShowSetControls();
    SaveSettings();
}

void KeyColoring::OnRgbEdited(int box) {
    QLineEdit* e = rgb_[size_t(box)];
    bool ok = false;
    // Text that is not a number leaves ok false and is left as it is.
    const long value = e->text().trimmed().toLong(&ok);
    // The boxes only show a number; one past a colour byte is cut to it.
    if (ok && value >= 256) {
        const QSignalBlocker block(e);
        // Blocked so that setting the text does not run this handler again. For example, "300"
        // becomes "255".
        e->setText(QStringLiteral("255"));
    }
}

} // namespace t740
