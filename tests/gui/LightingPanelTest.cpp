// The lighting panel in the main window against the simulated keyboard,
// in-process: what each control shows and what the keyboard receives.
#include "gui/lighting/LightingPanel.h"

#include "SimHarness.h"
#include "WaitUntil.h"
#include "WindowHarness.h"
#include "core/app/Profiles.h"
#include "core/device/Commands.h"
#include "core/device/DeviceLink.h"
#include "core/device/Packet.h"
#include "core/lighting/ColorSetFile.h"
#include "core/model/ImageModel.h"
#include "core/model/KeyButtons.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/device/DeviceSession.h"
#include "gui/lighting/BitmapSlider.h"
#include "gui/lighting/PictureButton.h"
#include "gui/main/MainWindow.h"
#include "gui/skin/ColorButton.h"
#include "gui/skin/ImageButton.h"
#include "gui/skin/SkinNames.h"

#include <QAccessible>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace t740;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using guitest::WaitUntil;

// One CMD_WRITE_PARAM or CMD_WRITE_KEYCOLORS the keyboard received.
struct Write {
    uint8_t command;
    int address;
    std::vector<uint8_t> bytes;
    // Defaulted equality and the printer below let whole transfers be compared with EXPECT_EQ and
    // shown in full when they differ.
    bool operator==(const Write&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Write& w) {
    os << "{cmd " << int(w.command) << " @" << w.address << ":";
    for (uint8_t b : w.bytes) os << ' ' << int(b);
    return os << '}';
}
using Transfer = std::vector<Write>; // the writes between one begin and its end
using Names = std::set<std::string>;

// Counts what a tick repaints: the paint events the key buttons get, and
// the keys whose frame the preview layer over them draws again.
class PaintCounter : public QObject {
public:
    // Watches each preview key slot that has a button, and the child named previewLayer if the
    // window has one; HasLayer reports whether it does.
    explicit PaintCounter(MainWindow& window) : layer_(window.findChild<QWidget*>("previewLayer")) {
        for (int slot = 0; slot < kPreviewButtonSlots; ++slot)
            if (ImageButton* b =
                    window.findChild<KeyboardView*>()->Button(kPreviewFirstButton + slot)) {
                b->installEventFilter(this);
                keys_.push_back(b);
            }
        if (layer_) layer_->installEventFilter(this);
    }
    bool HasLayer() const { return layer_; }
    struct Paints {
        int keys = 0;   // paint events of the keys themselves
        int frames = 0; // keys whose frame the layer drew
    };
    // What was repainted since the last call, once the window has drawn.
    Paints Take() {
        // Pending paints are delivered first, then the counts are handed back and reset to zero.
        // Each call therefore covers only what happened since the previous call.
        QCoreApplication::processEvents();
        return std::exchange(paints_, {});
    }

protected:
    // Never consumes the event, so counting leaves painting unchanged. A paint on a key counts one
    // key paint. A paint on the layer counts each watched key whose rectangle meets the painted
    // region, so a region over two keys adds two frames.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        if (watched != layer_) {
            ++paints_.keys;
            return false;
        }
        const QRegion& region = static_cast<QPaintEvent*>(event)->region();
        for (const ImageButton* b : keys_)
            if (region.intersects(QRect(
                    b->mapTo(layer_->parentWidget(), QPoint(0, 0)) - layer_->pos(), b->size())))
                ++paints_.frames;
        return false;
    }

private:
    QWidget* layer_;
    std::vector<const ImageButton*> keys_;
    Paints paints_;
};

class LightingPanelTest : public ::testing::Test, public guitest::WindowHarness {
protected:
    // answer is the reply the harness gives to the program's questions; it starts as yes here. The
    // wait on the mode list lets the panel fill it before any test chooses a mode by index.
    void SetUp() override {
        Prepare("lighting", "socket=off");
        options.quietStart = true;
        answer = true;
        ASSERT_TRUE(Launch());
        ASSERT_TRUE(Settled(1));
        panel = window->findChild<LightingPanel*>();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(WaitUntil([this] { return ModeList()->count() > 0; }));
    }
    void TearDown() override { Finish(); }

    // Waits until every job posted has run and its result came back.
    void Settle() { ASSERT_TRUE(Idle()); }

    // Sets block bytes of the keyboard's current profile behind the
    // program's back, then lets the panel read them.
    void OnKeyboardSet(int offset, std::vector<uint8_t> bytes) {
        // The bytes go to the current profile, or to profile 0 when none is known, in one
        // begin/end pair. Reread then makes the panel show them, and the wait lasts until its
        // callback has run.
        const int p = Context().currentProfile.load();
        ASSERT_EQ(SendBegin(Link()), kResultOk);
        ASSERT_EQ(WriteParams(Link(), bytes, BlockAddress(p < 0 ? 0 : p, offset)), kResultOk);
        ASSERT_EQ(SendEnd(Link()), kResultOk);
        bool done = false;
        panel->Reread([&] { done = true; });
        ASSERT_TRUE(WaitUntil([&] { return done; }));
    }

    // A lighting control, by its skin key.
    template <class W = QWidget> W* Find(const char* key) {
        W* control = window->findChild<W*>(QString::fromLatin1(key));
        if (!control) ADD_FAILURE() << "no control " << key;
        return control;
    }
    PictureButton* Picture(const char* key) { return Find<PictureButton>(key); }
    BitmapSlider* Slider(const char* key) { return Find<BitmapSlider>(key); }
    ColorButton* ColorControl(const char* key) { return Find<ColorButton>(key); }
    // i counts from 0, while the skin names run from FUNC_REPORT1 to FUNC_REPORT4.
    ImageButton* ReportRate(int i) {
        return Find<ImageButton>(("FUNC_REPORT" + std::to_string(i + 1)).c_str());
    }
    QComboBox* ModeList() { return Find<QComboBox>("CONTROL_XGcombox"); }
    QComboBox* SetList() { return Find<QComboBox>("CONTROL_umCombo"); }
    void ClickSwitch() { Picture("CONTROL_DengStaPic")->click(); }

    // Clicks only when the view is off, because a click on a view that is on turns it off.
    void ViewOn() {
        // The profile check runs on the device worker first.
        if (!panel->ViewOn()) ClickSwitch();
        ASSERT_TRUE(WaitUntil([this] { return panel->ViewOn(); }));
        Settle();
    }

    void ChooseMode(LightingMode mode) {
        const int index = panel->State().modeTable.IndexOfMode(mode);
        ASSERT_GE(index, 0);
        ModeList()->setCurrentIndex(index);
        Settle();
    }

    // The writes since the last call, grouped by begin/end pair.
    std::vector<Transfer> Transfers() {
        Settle();
        std::vector<Transfer> out;
        bool open = false;
        for (const auto& e : control.Log(T740SIM_LOG_RECEIVED)) {
            const uint8_t cmd = PacketCommand(e.data);
            if (cmd == CMD_BEGIN) {
                out.emplace_back();
                open = true;
            } else if (cmd == CMD_END) {
                open = false;
            } else if (cmd == CMD_WRITE_PARAM || cmd == CMD_WRITE_KEYCOLORS) {
                EXPECT_TRUE(open) << "a write outside a begin/end pair";
                // A write that comes before any begin still gets a group of its own, besides the
                // failure reported above.
                if (out.empty()) out.emplace_back();
                out.back().push_back(
                    {cmd, PacketAddress(e.data), {e.data + 8, e.data + 8 + PacketLength(e.data)}});
            }
        }
        control.clearLog();
        // Pairs with nothing in them carry no write.
        std::erase_if(out, [](const Transfer& t) { return t.empty(); });
        return out;
    }

    // Each profile's block is 42 bytes of the parameter region, so profile 1 takes bytes 42 to 83.
    // For the same reason, tests expect writes at 42 * profile + offset.
    std::vector<uint8_t> Block(int profile) {
        Settle();
        const auto params = control.Memory(T740SIM_REGION_PARAMS);
        return {params.begin() + profile * 42, params.begin() + profile * 42 + 42};
    }

    // The lighting controls shown, by skin key.
    Names VisibleControls() {
        Names out;
        const auto look = [&](std::string_view key) {
            const QString name = QString::fromUtf8(key.data(), qsizetype(key.size()));
            if (QWidget* c = window->findChild<QWidget*>(name); c && c->isVisible())
                out.insert(std::string(key));
        };
        for (std::string_view key : skin::kLightingControls) look(key);
        for (std::string_view key : {"COLOR_R", "COLOR_G", "COLOR_B"}) look(key);
        return out;
    }

    LightingPanel* panel = nullptr;
};

Write Param(int address, std::vector<uint8_t> bytes) {
    return {CMD_WRITE_PARAM, address, std::move(bytes)};
}

// The switch and its label stay shown in every state, including with the view off and with an
// unknown mode.
const Names kAlwaysShown = {"CONTROL_DengStatic", "CONTROL_DengStaPic"};

Names With(Names names) {
    names.insert(kAlwaysShown.begin(), kAlwaysShown.end());
    return names;
}

// Modes 17, 12, 6 and 20 each show their own set of controls. In mode 12 the left direction
// picture starts with up. In mode 6, CONTROL_FYYSButton is shown while CONTROL_HXysButton and the
// speed slider are hidden.
TEST_F(LightingPanelTest, EachModeShowsItsControls) {
    window->Open();
    ViewOn();
    ChooseMode(17);
    EXPECT_EQ(VisibleControls(),
              With({"CONTROL_XGcombox", "CONTROL_LightStatic", "CONTROL_LightSlider",
                    "CONTROL_HONGPIC", "CONTROL_HUANGPIC", "CONTROL_LVPIC", "CONTROL_LANPIC"}));
    ChooseMode(12);
    EXPECT_EQ(VisibleControls(),
              With({"CONTROL_XGcombox", "CONTROL_LightStatic", "CONTROL_LightSlider",
                    "CONTROL_SpeedStatic", "CONTROL_SpeedSlider", "CONTROL_BLFXStatic",
                    "CONTROL_BLFXLStaPic", "CONTROL_BLFXRStaPic"}));
    EXPECT_EQ(Picture("CONTROL_BLFXLStaPic")->Picture().substr(0, 2), "up");
    ChooseMode(6);
    EXPECT_TRUE(Find("CONTROL_FYYSButton")->isVisible());
    EXPECT_FALSE(Find("CONTROL_HXysButton")->isVisible());
    EXPECT_FALSE(Find("CONTROL_SpeedSlider")->isVisible());
    ChooseMode(20);
    EXPECT_TRUE(Find("CONTROL_umCombo")->isVisible());
    EXPECT_TRUE(Find("CONTROL_USERgjStaPic2")->isVisible());

    // A mode the program does not know hides everything but the switch.
    OnKeyboardSet(block::kMode, {19});
    EXPECT_EQ(VisibleControls(), kAlwaysShown);

    // Off: only the label and the switch, which shows off.
    ClickSwitch();
    EXPECT_EQ(VisibleControls(), kAlwaysShown);
    EXPECT_EQ(Picture("CONTROL_DengStaPic")->Picture(), "dengup.bmp");
}

// With unapplied changes, the first click asks PROFILE_SELECT_PROMPT once. Answering No clears the
// modified flag and still turns the view on, so the second click turns it off.
TEST_F(LightingPanelTest, TheViewTurnsOnOnlyOverTheProfileTheKeyboardHolds) {
    // Changes not applied yet: the user is asked first, and No drops them.
    Context().SetSettingsModified(true);
    answer = false;
    ClickSwitch();
    ASSERT_TRUE(WaitUntil([this] { return panel->ViewOn(); }));
    EXPECT_EQ(questions, std::vector{LookupText(TextKey("PROFILE_SELECT_PROMPT"), 0)});
    EXPECT_FALSE(Context().SettingsModified());
    ClickSwitch();
    ASSERT_FALSE(panel->ViewOn());

    // A keyboard that does not take the profile keeps the view off.
    control.apply("refuse=1000");
    ClickSwitch();
    Settle();
    EXPECT_FALSE(panel->ViewOn());
    EXPECT_FALSE(View().LightingView());
}

// The first Transfers call drops the writes made by choosing mode 1. Mode 6 writes only the mode
// byte at the block's start. Mode 5 also writes byte 4, the multicolour flag, with the value the
// panel already holds, and both writes go in one begin/end pair.
TEST_F(LightingPanelTest, AModeIsWrittenWithTheFlagItCarriesInOnePair) {
    ViewOn();
    ChooseMode(1);
    const int p = panel->State().currentProfile;
    const bool multi = panel->State().multicolor;
    Transfers();
    ChooseMode(6);
    EXPECT_EQ(Transfers(), (std::vector<Transfer>{{Param(42 * p, {6})}}));
    ChooseMode(5);
    EXPECT_EQ(Transfers(),
              (std::vector<Transfer>{{Param(42 * p, {5}), Param(42 * p + 4, {uint8_t(multi)})}}));
    EXPECT_EQ(Block(p)[0], 5);
}

// A byte of 0 shows as position 5 and picture 15. A click at the left end gives position 0 and
// picture 10, and writes 5 to byte 2. So the byte is 5 minus the position, and the picture is 10
// plus it.
TEST_F(LightingPanelTest, SpeedRunsTheOtherWayRoundFromTheByte) {
    ViewOn();
    ChooseMode(1);
    OnKeyboardSet(block::kSpeed, {0});
    BitmapSlider* speed = Slider("CONTROL_SpeedSlider");
    EXPECT_EQ(speed->Position(), 5);
    EXPECT_EQ(speed->PictureNumber(), 15);
    Transfers();
    QTest::mouseClick(speed, Qt::LeftButton, {}, QPoint(2, speed->height() / 2));
    EXPECT_EQ(speed->Position(), 0);
    EXPECT_EQ(speed->PictureNumber(), 10);
    const int p = panel->State().currentProfile;
    EXPECT_EQ(Transfers(), (std::vector<Transfer>{{Param(42 * p + 2, {5})}}));
    // The same place again writes nothing.
    QTest::mouseClick(speed, Qt::LeftButton, {}, QPoint(4, speed->height() / 2));
    EXPECT_TRUE(Transfers().empty());

    BitmapSlider* brightness = Slider("CONTROL_LightSlider");
    // A target unlike the current brightness makes sure a write follows. The click point leaves 10
    // pixels before the first step and splits the width less 20 into five steps; for target 2 it
    // is 10 + 2 * step. Brightness shows its position as the picture number and writes it to byte
    // 1.
    const int target = panel->State().brightness == 1 ? 2 : 1;
    const int step = (brightness->width() - 20) / 5;
    QTest::mouseClick(brightness, Qt::LeftButton, {},
                      QPoint(10 + step * target, brightness->height() / 2));
    EXPECT_EQ(brightness->PictureNumber(), target);
    EXPECT_EQ(Transfers(), (std::vector<Transfer>{{Param(42 * p + 1, {uint8_t(target)})}}));
}

// The slider presents itself to assistive tools as a slider named with the Light text, with the
// range and the position it draws.
TEST_F(LightingPanelTest, AScreenReaderMeetsASliderItCanReadAndSet) {
    ViewOn();
    ChooseMode(1);
    BitmapSlider* brightness = Slider("CONTROL_LightSlider");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(brightness);
    ASSERT_TRUE(a && a->valueInterface());
    EXPECT_EQ(a->role(), QAccessible::Slider);
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), LookupLightText("Light", 0));
    EXPECT_EQ(a->valueInterface()->maximumValue().toInt(), BitmapSlider::kMaximum);
    EXPECT_EQ(a->valueInterface()->currentValue().toInt(), brightness->Position());

    // Set by the reader, it writes as a move would.
    const int target = brightness->Position() == 2 ? 3 : 2;
    // Clears earlier writes, so only the write caused by the reader's value is compared.
    Transfers();
    a->valueInterface()->setCurrentValue(target);
    EXPECT_EQ(brightness->Position(), target);
    const int p = panel->State().currentProfile;
    EXPECT_EQ(Transfers(), (std::vector<Transfer>{{Param(42 * p + 1, {uint8_t(target)})}}));
}

// Typing 300 is capped at 255 in the box itself, and a later 42 is kept as typed.
TEST_F(LightingPanelTest, TheColourBoxesStopAt255) {
    ViewOn();
    ChooseMode(20);
    QLineEdit* red = Find<QLineEdit>("COLOR_R");
    Transfers();
    QTest::keyClicks(red, "300");
    EXPECT_EQ(red->text(), "255");
    red->clear();
    QTest::keyClicks(red, "42");
    EXPECT_EQ(red->text(), "42");
    EXPECT_TRUE(Transfers().empty()) << "the boxes are not sent anywhere";
}

// A colour-choice byte of 9 is shown as choice 0, the red picture, and the panel does not write
// the byte back. address % 42 gives the offset within a profile's block.
TEST_F(LightingPanelTest, AnUnknownColourChoiceShowsRedAndWritesNothing) {
    ViewOn();
    OnKeyboardSet(block::kColorChoice, {9});
    Transfers();
    EXPECT_EQ(panel->State().colorChoice, 0);
    EXPECT_EQ(Picture("CONTROL_HONGPIC")->Picture(), "hongok.bmp");
    EXPECT_EQ(Picture("CONTROL_LANPIC")->Picture(), "lan.bmp");
    for (const Transfer& t : Transfers())
        for (const Write& w : t) EXPECT_NE(w.address % 42, block::kColorChoice);
    // A click on blue chooses it.
    Picture("CONTROL_LANPIC")->click();
    EXPECT_EQ(Picture("CONTROL_LANPIC")->Picture(), "lanok.bmp");
    EXPECT_EQ(Picture("CONTROL_HONGPIC")->Picture(), "hong.bmp");
    // Blue is stored as choice 3 in the block once clicked.
    EXPECT_EQ(Block(panel->State().currentProfile)[block::kColorChoice], 3);
}

// Clicking multicolour flips the panel's flag and writes it to byte 4. Choosing an effect colour
// turns multicolour off and writes 0 to byte 4 and the three colour bytes from byte 5, together in
// one pair. The left direction picture writes 255 to byte 3.
TEST_F(LightingPanelTest, EffectColourAndMulticolourWriteTheirBytes) {
    ViewOn();
    ChooseMode(1);
    const int p = panel->State().currentProfile;
    Transfers();
    PictureButton* multicolor = Picture("CONTROL_HXsjsStaPic");
    multicolor->click();
    const bool multi = panel->State().multicolor;
    EXPECT_EQ(multicolor->Picture(), multi ? "sjsdown.bmp" : "sjsup.bmp");
    EXPECT_EQ(Transfers(), (std::vector<Transfer>{{Param(42 * p + 4, {uint8_t(multi)})}}));

    ColorButton* colour = ColorControl("CONTROL_HXysButton");
    colour->SetColor(MakeColor(10, 20, 30));
    emit colour->ColorChosen();
    EXPECT_FALSE(panel->State().multicolor);
    EXPECT_EQ(multicolor->Picture(), "sjsup.bmp");
    EXPECT_EQ(Transfers(),
              (std::vector<Transfer>{{Param(42 * p + 4, {0}), Param(42 * p + 5, {10, 20, 30})}}));

    Picture("CONTROL_BLFXLStaPic")->click();
    EXPECT_EQ(Picture("CONTROL_BLFXLStaPic")->Picture(), "leftdown.bmp");
    EXPECT_EQ(Transfers(), (std::vector<Transfer>{{Param(42 * p + 3, {255})}}));
}

// No view is turned on, because the report rate is written in either state. Button 2 alone lights,
// and 2 is written to byte 15.
TEST_F(LightingPanelTest, ReportRateButtonsHighlightOneAndWriteByte15) {
    const int p = panel->State().currentProfile;
    Transfers();
    ReportRate(2)->click();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ReportRate(i)->Highlighted(), i == 2) << i;
    EXPECT_EQ(Transfers(), (std::vector<Transfer>{{Param(42 * p + 15, {2})}}));
    EXPECT_EQ(Block(p)[15], 2);
}

// A focused mode list ignores the arrow keys: mode 3 stays, and nothing is written.
TEST_F(LightingPanelTest, ArrowKeysLeaveTheModeListAlone) {
    window->Open();
    ViewOn();
    ChooseMode(3);
    QComboBox* list = ModeList();
    list->setFocus();
    Transfers();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right})
        QTest::keyClick(list, key);
    EXPECT_EQ(panel->State().mode, 3);
    EXPECT_TRUE(Transfers().empty());
}

// Per-key colours on profile 1, colour set 2.
class PerKey : public LightingPanelTest {
protected:
    // The profile is made current through the context and the panel reads again before the view
    // goes on, so the view opens over profile 1. Then mode 20 and set 2 are chosen.
    void SetUp() override {
        LightingPanelTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(SetCurrentProfile(Context(), 1));
        bool done = false;
        panel->Reread([&] { done = true; });
        ASSERT_TRUE(WaitUntil([&] { return done; }));
        ASSERT_EQ(panel->State().currentProfile, 1);
        ViewOn();
        ChooseMode(20);
        SetList()->setCurrentIndex(2);
        Settle();
        ASSERT_EQ(SetList()->currentIndex(), 2) << "the set the file now names";
    }
    // Profile 1's colour set file under the harness's store folder.
    ColorSetFile File() { return ColorSetFile(ColorSetFilePath(folder / "store", 1)); }
};

// Set 2 is stored in the block's colour set byte. With the base tool chosen, painting A (button
// 1058, position 61 of the set) sends one pair holding one key-colour write of the base colour.
// The file marks that key as following the base. Page 2 of the colour region holds set 2 at three
// bytes per position, so A's red is at 61 * 3 = 183.
TEST_F(PerKey, PaintingAWithTheBaseBrushWritesItsThreeBytesAndTheFile) {
    EXPECT_EQ(Block(1)[block::kColorSet], 2);
    Picture("CONTROL_USERgjStaPic2")->click();
    EXPECT_EQ(Picture("CONTROL_USERgjStaPic2")->Picture(), "user2down.bmp");
    EXPECT_EQ(Picture("CONTROL_USERgjStaPic1")->Picture(), "user1up.bmp");
    const Color base = ColorControl("CONTROL_USERjsButton")->GetColor();
    Transfers();
    View().OnKeyButton(1058); // A
    const auto transfers = Transfers();
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(transfers[0],
              (Transfer{{CMD_WRITE_KEYCOLORS, 1207, {Red(base), Green(base), Blue(base)}}}));
    const KeyColorEntry entry = File().KeyEntry(2, 61);
    EXPECT_EQ(entry.color, base);
    EXPECT_TRUE(entry.followsBase);
    EXPECT_TRUE(KeyButton(1058)->FrameOn());
    EXPECT_EQ(KeyButton(1058)->FrameColor(), base);
    const auto page = control.Memory(T740SIM_REGION_COLORS, 2);
    EXPECT_EQ(page[61 * 3], Red(base));

    // A key without a light, and any key outside mode 20, paint nothing.
    emit window->findChild<ImageButton*>("D1")->clicked(); // no light under it
    ChooseMode(5);
    Transfers();
    View().OnKeyButton(1058);
    EXPECT_TRUE(Transfers().empty());
}

// The brush is set to (0, 0, 200) first. S is button 1059, at position 62.
TEST_F(PerKey, ABaseColourChangeRepaintsTheBaseKeysOnly) {
    // A with the brush, S with the base.
    ColorButton* brush = ColorControl("CONTROL_USERysButton");
    brush->SetColor(MakeColor(0, 0, 200));
    emit brush->ColorChosen();
    Picture("CONTROL_USERgjStaPic1")->click();
    View().OnKeyButton(1058);
    Picture("CONTROL_USERgjStaPic2")->click();
    View().OnKeyButton(1059);
    Settle();
    ColorButton* base = ColorControl("CONTROL_USERjsButton");
    Transfers();
    emit base->ColorChosen(); // the colour it shows, the set's already
    EXPECT_TRUE(Transfers().empty()) << "the colour it already has";

    // A new base colour rewrites the whole page as eight writes in one pair. S's green lands at 62
    // * 3 + 1 = 187, while A's blue stays 200 at 61 * 3 + 2 = 185, in the page, in the file and on
    // the frames.
    base->SetColor(MakeColor(0, 255, 0));
    emit base->ColorChosen();
    const auto transfers = Transfers();
    ASSERT_EQ(transfers.size(), 1u);
    ASSERT_EQ(transfers[0].size(), 8u) << "the whole page: " << ::testing::PrintToString(transfers);
    const auto page = control.Memory(T740SIM_REGION_COLORS, 2);
    EXPECT_EQ(page[62 * 3 + 1], 255) << "S follows the base";
    EXPECT_EQ(page[61 * 3 + 2], 200) << "A keeps its brush colour";
    EXPECT_EQ(File().KeyEntry(2, 62).color, MakeColor(0, 255, 0));
    EXPECT_EQ(File().KeyEntry(2, 61).color, MakeColor(0, 0, 200));
    EXPECT_EQ(KeyButton(1059)->FrameColor(), MakeColor(0, 255, 0));
    EXPECT_EQ(KeyButton(1058)->FrameColor(), MakeColor(0, 0, 200));
}

// storeChanged must come for another program's change to the file and not for the panel's own
// write. A notice of the panel's own write arriving within the 400 ms wait would be counted.
TEST_F(PerKey, OnlyAnotherProgramsColourSetChangeRefillsThePanel) {
    QSignalSpy changed(session, &DeviceSession::storeChanged);
    QSignalSpy written(panel, &LightingPanel::colorSetsWritten);
    View().OnKeyButton(1058); // A, painted: the panel writes the file
    Settle();
    EXPECT_EQ(written.count(), 1) << "told once the file is written";
    QTest::qWait(400);
    Settle();
    EXPECT_EQ(changed.count(), 0) << "the panel's own write";

    ASSERT_TRUE(File().SetSetName(3, "Elsewhere")); // as t740ctl colorset would
    ASSERT_TRUE(WaitUntil([&] { return changed.count() == 1; }));
    Settle(); // the files are read again on the device worker
    EXPECT_EQ(SetList()->itemText(3).toStdString(), "Elsewhere");
}

TEST_F(PerKey, AnotherProgramsSetChoiceWinsOverTheBlockReadBehindIt) {
    // The window reads the files again, then the block: the set the file
    // names reaches the block before the block is read.
    QSignalSpy changed(session, &DeviceSession::storeChanged);
    // Choosing set 3 in the file alone moves the list, the block's colour set byte and the file's
    // present set to 3.
    ASSERT_TRUE(File().SetPresentSet(3)); // as t740ctl colorset would
    ASSERT_TRUE(WaitUntil([&] { return changed.count() == 1; }));
    Settle();
    EXPECT_EQ(SetList()->currentIndex(), 3);
    EXPECT_EQ(Block(1)[block::kColorSet], 3);
    EXPECT_EQ(File().PresentSet(), 3);
}

TEST_F(PerKey, RenamingTheSetListRenamesOnlyTheCurrentSet) {
    // The other three names are kept to show that only set 2 changes.
    const std::string others[] = {File().SetName(0), File().SetName(1), File().SetName(3)};
    // The window hears of each write once the file holds it.
    std::vector<std::string> namesWhenTold;
    // Records set 2's name from the file at each signal, so the last entry shows what the file
    // held when the panel said it was written.
    QObject::connect(panel, &LightingPanel::colorSetsWritten, panel,
                     [&] { namesWhenTold.push_back(File().SetName(2)); });
    // The set list is editable, and its line edit renames the set shown.
    QLineEdit* edit = SetList()->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "Night");
    Settle(); // the file is written on the device worker
    ASSERT_FALSE(namesWhenTold.empty());
    EXPECT_EQ(namesWhenTold.back(), "Night");
    EXPECT_EQ(File().SetName(2), "Night");
    EXPECT_EQ(SetList()->itemText(2), "Night");
    EXPECT_EQ(File().SetName(0), others[0]);
    EXPECT_EQ(File().SetName(1), others[1]);
    EXPECT_EQ(File().SetName(3), others[2]);
    EXPECT_EQ(SetList()->currentIndex(), 2);
}

// Refuses the writes of the first colour page upload that follows a read
// of a page, and nothing else: the page is read, the upload is not taken.
class RefuseFirstUpload : public PacketObserver {
public:
    // read_ is set by any colour page read sent to the keyboard. The first key-colour write after
    // such a read makes the keyboard refuse eight writes, and the atomic exchange lets that happen
    // only once.
    explicit RefuseFirstUpload(const simtest::Control& control) : control_(control) {}
    void OnPacket(uint32_t, Direction direction, std::chrono::steady_clock::time_point,
                  const uint8_t* bytes, size_t) override {
        if (direction != Direction::ToDevice) return;
        const uint8_t command = PacketCommand(bytes);
        if (command == CMD_READ_KEYCOLORS) read_ = true;
        if (command == CMD_WRITE_KEYCOLORS && read_ && !fired_.exchange(true))
            control_.apply("refuse=8"); // this write and the upload's seven others
    }
    bool Fired() const { return fired_; }

private:
    const simtest::Control& control_;
    bool read_ = false;
    std::atomic<bool> fired_ = false;
};

// Profile 1 paints A blue on set 2; profile 0 then shows its own set 2,
// whose file says A is red, while the keyboard's page 2 still has it blue
// (the profiles' sets of one number share the page).
class SharedPage : public PerKey {
protected:
    // Profile 1 paints A pure blue, checked at byte 61 * 3 + 2 of page 2. Then the first profile
    // button switches to profile 0 (the buttons count from 1), and that profile's view is turned
    // on in mode 20.
    void SetUp() override {
        PerKey::SetUp();
        if (HasFatalFailure()) return;
        ColorButton* brush = ColorControl("CONTROL_USERysButton");
        brush->SetColor(kBlue);
        emit brush->ColorChosen();
        Picture("CONTROL_USERgjStaPic1")->click();
        View().OnKeyButton(1058); // A
        Settle();
        ASSERT_EQ(Page()[61 * 3 + 2], 255);

        QSignalSpy selected(window, &MainWindow::profileSelected);
        window->findChild<ImageButton*>(QStringLiteral("FUNC_PROFILE1"))->click();
        ASSERT_TRUE(WaitUntil([&] { return selected.count() == 1; }));
        Settle();
        ASSERT_EQ(panel->State().currentProfile, 0);
        ViewOn();
        ChooseMode(20);
    }
    void ShowSet2() {
        SetList()->setCurrentIndex(2);
        Settle();
        ASSERT_EQ(Block(0)[block::kColorSet], 2);
    }
    std::vector<uint8_t> Page() { return control.Memory(T740SIM_REGION_COLORS, 2); }
    // Each key button's colour frame against the page's colour of its key.
    void ExpectKeysShowThePage() {
        // Buttons whose position lies outside 0 to kKeyPositions - 1 have no place in the page and
        // are skipped. For every other button, the frame must equal the page's three bytes at
        // position * 3.
        const auto page = Page();
        for (const t740::KeyButton& k : KeyButtonTable) {
            if (k.position < 0 || k.position >= kKeyPositions) continue;
            const auto at = size_t(k.position) * 3;
            EXPECT_EQ(KeyButton(k.button)->FrameColor(),
                      MakeColor(page[at], page[at + 1], page[at + 2]))
                << "key button " << k.button;
        }
    }
    static constexpr Color kBlue = MakeColor(0, 0, 255);
    static constexpr Color kRed = MakeColor(255, 0, 0);
};

TEST_F(SharedPage, ASetShownIsWrittenToItsPage) {
    // Showing set 2 for profile 0 uploads that profile's file, so A turns red in the page and on
    // its frame.
    ShowSet2();
    EXPECT_EQ(KeyButton(1058)->FrameColor(), kRed) << "profile 0's file";
    ExpectKeysShowThePage();
}

TEST_F(SharedPage, ARefusedWriteShowsThePageTheKeyboardHolds) {
    // The observer is detached right after the upload. With the upload refused, the user is told,
    // every frame shows the keyboard's page with A still blue, and profile 0's file keeps A red.
    QSignalSpy failed(panel, &LightingPanel::writeFailed);
    RefuseFirstUpload refuse(control);
    Link().SetObserver(&refuse);
    ShowSet2();
    Link().SetObserver(nullptr);
    ASSERT_TRUE(refuse.Fired());
    EXPECT_GE(failed.count(), 1) << "the user is told";
    EXPECT_EQ(KeyButton(1058)->FrameColor(), kBlue) << "the keyboard's page";
    ExpectKeysShowThePage();
    EXPECT_EQ(ColorSetFile(ColorSetFilePath(folder / "store", 0)).KeyEntry(2, 61).color, kRed)
        << "the file keeps the set";

    // A paint the keyboard refuses leaves the keys showing the page.
    const int told = int(failed.count());
    // Refusing the paint of S must add exactly one failure notice and leave the frames matching
    // the page.
    control.apply("refuse=3");
    View().OnKeyButton(1059); // S
    Settle();
    EXPECT_EQ(failed.count(), told + 1);
    ExpectKeysShowThePage();
}

// The current profile's brightness is changed on the keyboard directly. Clicking that profile's
// own button then reads it again and shows position 2. It turns both views off and sends no
// CMD_WRITE_INFO.
TEST_F(LightingPanelTest, TheHighlightedProfileButtonRereadsAndTurnsTheViewOff) {
    window->Open();
    ViewOn();
    const int p = panel->State().currentProfile;
    ASSERT_GE(p, 0);
    // Behind the program's back the keyboard's brightness changed.
    ASSERT_EQ(SendBegin(Link()), kResultOk);
    ASSERT_EQ(WriteParams(Link(), std::vector<uint8_t>{2}, BlockAddress(p, 1)), kResultOk);
    ASSERT_EQ(SendEnd(Link()), kResultOk);
    control.clearLog();
    QSignalSpy view(panel, &LightingPanel::viewChanged);
    window->findChild<ImageButton*>(QStringLiteral("FUNC_PROFILE%1").arg(p + 1))->click();
    ASSERT_TRUE(WaitUntil([&] { return view.count() == 1; }));
    Settle();
    EXPECT_FALSE(panel->ViewOn());
    EXPECT_FALSE(View().LightingView());
    EXPECT_EQ(Slider("CONTROL_LightSlider")->Position(), 2);
    for (const auto& e : control.Log(T740SIM_LOG_RECEIVED))
        EXPECT_NE(PacketCommand(e.data), CMD_WRITE_INFO) << "no profile switch";
}

TEST_F(LightingPanelTest, AnotherProfilesButtonReadsItsLightingOnce) {
    window->Open();
    ViewOn();
    const int p = panel->State().currentProfile;
    ASSERT_GE(p, 0);
    // Three profiles, taken in turn: after 2 comes 0.
    const int other = (p + 1) % 3;
    // Behind the program's back the other profile's brightness changed.
    ASSERT_EQ(SendBegin(Link()), kResultOk);
    ASSERT_EQ(WriteParams(Link(), std::vector<uint8_t>{2}, BlockAddress(other, 1)), kResultOk);
    ASSERT_EQ(SendEnd(Link()), kResultOk);
    const auto parameterReads = [this] {
        int n = 0;
        for (const auto& e : control.Log(T740SIM_LOG_RECEIVED))
            n += PacketCommand(e.data) == CMD_READ_PARAM;
        control.clearLog();
        return n;
    };
    // The write above may still bring a read of its own (the keyboard's
    // notice of it arrives on the transport's thread): count only once the
    // keyboard has heard nothing for a while.
    const auto quiet = [this] {
        // Starts at a size no log has, so the first pass always goes round again. It returns when
        // two passes 150 ms apart see the same count and the worker is idle, and it fails after
        // 100 passes.
        size_t heard = size_t(-1);
        for (int i = 0; i < 100; ++i) {
            Settle();
            QTest::qWait(150);
            const size_t now = control.Log(T740SIM_LOG_RECEIVED).size();
            if (now == heard && session->Worker().Idle()) return;
            heard = now;
        }
        ADD_FAILURE() << "the keyboard never went quiet";
    };
    // What one read of the lighting asks the keyboard for.
    quiet();
    control.clearLog();
    bool reread = false;
    panel->Reread([&] { reread = true; });
    ASSERT_TRUE(WaitUntil([&] { return reread; }));
    quiet();
    // The number of parameter reads one plain reread makes is the yardstick. The switch to the
    // other profile must make exactly as many, then show its brightness 2 with the view off.
    const int oneRead = parameterReads();
    ASSERT_GT(oneRead, 0);

    QSignalSpy selected(window, &MainWindow::profileSelected);
    window->findChild<ImageButton*>(QStringLiteral("FUNC_PROFILE%1").arg(other + 1))->click();
    ASSERT_TRUE(WaitUntil([&] { return selected.count() == 1; }));
    quiet();
    // The profile selection reports that the keyboard took the switch.
    EXPECT_TRUE(selected.at(0).at(0).toBool());
    EXPECT_EQ(parameterReads(), oneRead) << "the switch's read is the only one";
    EXPECT_EQ(panel->State().currentProfile, other);
    EXPECT_FALSE(panel->ViewOn());
    EXPECT_EQ(Slider("CONTROL_LightSlider")->Position(), 2) << "the new profile's lighting shows";
}

TEST_F(LightingPanelTest, ASwitchTheKeyboardRefusesWritesNoLightingAndIsToldOfOnce) {
    window->Open();
    const int p = panel->State().currentProfile;
    ASSERT_GE(p, 0);
    QSignalSpy selected(window, &MainWindow::profileSelected);
    // refuse=0 lets the keyboard take the switch, and refuse=1000 turns it away; profileSelected's
    // first argument must match. Either way the view ends off. A refused switch sends no parameter
    // write and brings only the PROFILE_SWITCH_FAILED message.
    const auto switchTo = [&](int profile, bool taken) {
        control.apply(taken ? "refuse=0" : "refuse=1000");
        messages.clear();
        control.clearLog();
        const int before = int(selected.count());
        window->findChild<ImageButton*>(QStringLiteral("FUNC_PROFILE%1").arg(profile + 1))->click();
        ASSERT_TRUE(WaitUntil([&] { return selected.count() == before + 1; }));
        Settle();
        ASSERT_EQ(selected.last().at(0).toBool(), taken);
        EXPECT_FALSE(panel->ViewOn()) << "a profile button turns the view off";
        if (taken) return;
        // The lighting it could not read is not chosen again on the
        // keyboard: the user changed no lighting, and hears of the switch
        // alone.
        for (const auto& e : control.Log(T740SIM_LOG_RECEIVED))
            EXPECT_NE(PacketCommand(e.data), CMD_WRITE_PARAM);
        EXPECT_EQ(messages, std::vector<std::string>{LookupText("PROFILE_SWITCH_FAILED", 0)});
    };
    // The view was on when the last read the keyboard answered was made.
    ViewOn();
    // First a refusal follows a switch that was taken with the view on. Then the view is turned on
    // again, so the last refusal happens while the view is on.
    switchTo((p + 1) % 3, true);
    switchTo((p + 2) % 3, false);
    // And the view on at the refused switch.
    switchTo(p, true);
    ViewOn();
    switchTo((p + 1) % 3, false);
}

TEST_F(LightingPanelTest, DefaultRestoresTheLightingOnlyInTheLightingView) {
    // Report rate 3 and mode 9 are set first, so each restore can be seen to keep them or reset
    // them.
    const int p = panel->State().currentProfile;
    ReportRate(3)->click();
    ViewOn();
    ChooseMode(9);
    Settle();
    ASSERT_EQ(Block(p)[block::kReportRate], 3);
    // View off: the assignments only.
    ClickSwitch();
    QSignalSpy applied(window, &MainWindow::applied);
    window->RestoreDefaults();
    ASSERT_TRUE(WaitUntil([&] { return applied.count() == 1; }));
    Settle();
    EXPECT_EQ(Block(p)[block::kReportRate], 3);
    EXPECT_EQ(Block(p)[block::kMode], 9);

    // With the view on, the first 35 bytes of the block become the default lighting block. This
    // shows as mode 1, with report-rate button 0 lit and speed picture 12.
    ViewOn();
    window->RestoreDefaults();
    ASSERT_TRUE(WaitUntil([&] { return applied.count() == 2; }));
    Settle();
    const auto b = Block(p);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 35),
              std::vector<uint8_t>(kDefaultLightingBlock.begin(), kDefaultLightingBlock.end()));
    EXPECT_EQ(panel->State().mode, 1);
    EXPECT_TRUE(ReportRate(0)->Highlighted());
    EXPECT_FALSE(ReportRate(3)->Highlighted());
    EXPECT_EQ(Slider("CONTROL_SpeedSlider")->PictureNumber(), 12);
}

// A still blue effect in mode 6. The first tick draws more than 100 frames, and the pixel one in
// from the key's left edge turns blue while the middle of the key keeps its pixel. Grabs also
// paint, so their paints are taken and dropped before the next tick is counted.
TEST_F(LightingPanelTest, ThePreviewRepaintsOnlyTheFramesThatChange) {
    window->Open();
    ViewOn();
    ChooseMode(6);
    ColorButton* colour = ColorControl("CONTROL_FYYSButton");
    colour->SetColor(MakeColor(0, 0, 255));
    emit colour->ColorChosen();
    PaintCounter paints(*window);
    ASSERT_TRUE(paints.HasLayer());
    const auto tick = [this] { emit window->previewTick(); };
    // A pixel of the key's frame, and one inside it, as the window shows them.
    ImageButton* key = KeyButton(1058);
    const QPoint frame = key->mapTo(window, QPoint(1, key->height() / 2));
    const QPoint inside = key->mapTo(window, QPoint(key->width() / 2, key->height() / 2));
    const QRgb insideBefore = window->grab().toImage().pixel(inside);
    tick();
    EXPECT_GT(paints.Take().frames, 100);
    EXPECT_EQ(key->FrameColor(), MakeColor(0, 0, 255));
    EXPECT_EQ(window->grab().toImage().pixel(frame), qRgb(0, 0, 255));
    EXPECT_EQ(window->grab().toImage().pixel(inside), insideBefore);
    paints.Take(); // the grabs'
    tick();
    const PaintCounter::Paints still = paints.Take();
    EXPECT_EQ(still.frames + still.keys, 0) << "a still effect repaints nothing";
    // The first tick after the mode change is not counted. The second must repaint more than 100
    // frames through the layer and no key.
    ChooseMode(4);
    tick();
    paints.Take();
    tick();
    const PaintCounter::Paints moving = paints.Take();
    EXPECT_GT(moving.frames, 100) << "the whole keyboard changes colour";
    EXPECT_EQ(moving.keys, 0) << "the keys themselves are not repainted";
    EXPECT_EQ(window->grab().toImage().pixel(frame), ToQColor(key->FrameColor()).rgb());
    // Every frame shows its own colour, the left and right bars and the top
    // and bottom ones, whichever row of keys it is in.
    const QImage shown = window->grab().toImage();
    int framesOn = 0;
    for (int slot = 0; slot < kPreviewButtonSlots; ++slot) {
        const ImageButton* b = KeyButton(kPreviewFirstButton + slot);
        if (!b || !b->isVisible() || !b->FrameOn()) continue;
        ++framesOn;
        const QRgb colour = ToQColor(b->FrameColor()).rgb();
        // Each bar is sampled one pixel in from the middle of the key's left, right, top and
        // bottom edges.
        for (const QPoint bar :
             {QPoint(1, b->height() / 2), QPoint(b->width() - 2, b->height() / 2),
              QPoint(b->width() / 2, 1), QPoint(b->width() / 2, b->height() - 2)})
            EXPECT_EQ(shown.pixel(b->mapTo(window, bar)), colour)
                << "key " << kPreviewFirstButton + slot << " at " << bar.x() << "," << bar.y();
    }
    EXPECT_GT(framesOn, 100);
    ChooseMode(17);
    tick();
    // Mode 17 turns A's frame off, and its edge pixel no longer shows the frame colour.
    EXPECT_FALSE(KeyButton(1058)->FrameOn());
    EXPECT_NE(window->grab().toImage().pixel(frame), ToQColor(key->FrameColor()).rgb())
        << "a frame that goes off shows the key again";
    // The window's timer drives it while shown.
    QSignalSpy ticks(window, &MainWindow::previewTick);
    EXPECT_TRUE(window->findChild<QTimer*>("previewTimer")->isActive());
    EXPECT_TRUE(WaitUntil([&] { return ticks.count() >= 2; }, 2000));
    // Minimised, as the window is where no tray takes it, nothing moves.
    window->showMinimized();
    // The preview timer runs only while the window is shown normally with the view on. Minimising
    // stops it, restoring starts it, and turning the view off stops it again.
    EXPECT_FALSE(window->findChild<QTimer*>("previewTimer")->isActive());
    window->showNormal();
    EXPECT_TRUE(window->findChild<QTimer*>("previewTimer")->isActive());
    ClickSwitch();
    EXPECT_FALSE(window->findChild<QTimer*>("previewTimer")->isActive());
}

} // namespace
