// The lighting panel in the main window against the simulated keyboard,
// in-process: what each control shows and what the keyboard receives.
#include "gui/lighting/LightingPanel.h"

#include "SimHarness.h"
#include "WaitUntil.h"
#include "WindowHarness.h"
#include "core/app/Profiles.h"
#include "core/device/Commands.h"
#include "core/device/Packet.h"
#include "core/lighting/ColorSetFile.h"
#include "core/model/ImageModel.h"
#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"
#include "gui/device/DeviceSession.h"
#include "gui/lighting/BitmapSlider.h"
#include "gui/lighting/PictureButton.h"
#include "gui/main/MainWindow.h"
#include "gui/skin/ColorButton.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace t740;
using namespace t740::lighting_ids;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using guitest::WaitUntil;

// One CMD_WRITE_PARAM or CMD_WRITE_KEYCOLORS the keyboard received.
struct Write {
    uint8_t command;
    int address;
    std::vector<uint8_t> bytes;
    bool operator==(const Write&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Write& w) {
    os << "{cmd " << int(w.command) << " @" << w.address << ":";
    for (uint8_t b : w.bytes) os << ' ' << int(b);
    return os << '}';
}
using Transfer = std::vector<Write>; // the writes between one begin and its end

class LightingPanelTest : public ::testing::Test, public guitest::WindowHarness {
protected:
    void SetUp() override {
        Prepare("lighting", "socket=off");
        options.quietStart = true;
        answer = true;
        ASSERT_TRUE(Launch());
        ASSERT_TRUE(Settled(1));
        panel = Find<LightingPanel>();
        ASSERT_TRUE(panel);
        ASSERT_TRUE(WaitUntil([this] { return panel->ModeList()->count() > 0; }));
    }
    void TearDown() override { Finish(); }

    // Waits until every job posted has run and its result came back.
    void Settle() { ASSERT_TRUE(Idle()); }
    ImageButton* ReportRate(int i) {
        return Button(("FUNC_REPORT" + std::to_string(i + 1)).c_str());
    }

    // Sets block bytes of the keyboard's current profile behind the
    // program's back, then lets the panel read them.
    void OnKeyboardSet(int offset, std::vector<uint8_t> bytes) {
        const int p = Context().currentProfile.load();
        ASSERT_EQ(SendBegin(Link()), kResultOk);
        ASSERT_EQ(WriteParams(Link(), bytes, BlockAddress(p < 0 ? 0 : p, offset)), kResultOk);
        ASSERT_EQ(SendEnd(Link()), kResultOk);
        bool done = false;
        panel->Reread([&] { done = true; });
        ASSERT_TRUE(WaitUntil([&] { return done; }));
    }

    void ViewOn() {
        // The profile check runs on the device worker first.
        if (!panel->ViewOn()) panel->ToggleView();
        ASSERT_TRUE(WaitUntil([this] { return panel->ViewOn(); }));
        Settle();
    }

    void ChooseMode(LightingMode mode) {
        const int index = panel->State().modeTable.IndexOfMode(mode);
        ASSERT_GE(index, 0);
        panel->ModeList()->setCurrentIndex(index);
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

    std::vector<uint8_t> Block(int profile) {
        Settle();
        const auto params = control.Memory(T740SIM_REGION_PARAMS);
        return {params.begin() + profile * 42, params.begin() + profile * 42 + 42};
    }

    std::set<int> VisibleControls() {
        std::set<int> out;
        for (int id = 1140; id <= 1215; ++id)
            if (QWidget* c = panel->Control(id); c && c->isVisible()) out.insert(id);
        return out;
    }

    LightingPanel* panel = nullptr;
};

Write Param(int address, std::vector<uint8_t> bytes) {
    return {CMD_WRITE_PARAM, address, std::move(bytes)};
}

TEST_F(LightingPanelTest, EachModeShowsItsControls) {
    window->Open();
    ViewOn();
    ChooseMode(17);
    EXPECT_EQ(VisibleControls(), (std::set<int>{kLabel, kSwitch, kModeList, kBrightnessLabel,
                                                kBrightness, 1194, 1195, 1196, 1197}));
    ChooseMode(12);
    EXPECT_EQ(VisibleControls(),
              (std::set<int>{kLabel, kSwitch, kModeList, kBrightnessLabel, kBrightness, kSpeedLabel,
                             kSpeed, kDirectionLabel, kDirectionFirst, kDirectionSecond}));
    EXPECT_EQ(panel->Picture(kDirectionFirst)->Picture().substr(0, 2), "up");
    ChooseMode(6);
    EXPECT_TRUE(panel->Control(kColor1)->isVisible());
    EXPECT_FALSE(panel->Control(kColor2)->isVisible());
    EXPECT_FALSE(panel->Control(kSpeed)->isVisible());
    ChooseMode(20);
    EXPECT_TRUE(panel->Control(kSetList)->isVisible());
    EXPECT_TRUE(panel->Control(kTool1)->isVisible());

    // A mode the program does not know hides everything but the switch.
    panel->ShowModeControls(19);
    EXPECT_EQ(VisibleControls(), (std::set<int>{kLabel, kSwitch}));

    // Off: only the label and the switch, which shows off.
    panel->ToggleView();
    EXPECT_EQ(VisibleControls(), (std::set<int>{kLabel, kSwitch}));
    EXPECT_EQ(panel->Picture(kSwitch)->Picture(), "dengup.bmp");
}

TEST_F(LightingPanelTest, TheViewTurnsOnOnlyOverTheProfileTheKeyboardHolds) {
    // Changes not applied yet: the user is asked first, and No drops them.
    Context().SetSettingsModified(true);
    answer = false;
    panel->ToggleView();
    ASSERT_TRUE(WaitUntil([this] { return panel->ViewOn(); }));
    EXPECT_EQ(questions, std::vector{LookupText(TextKey("PROFILE_SELECT_PROMPT"), 0)});
    EXPECT_FALSE(Context().SettingsModified());
    panel->ToggleView();
    ASSERT_FALSE(panel->ViewOn());

    // A keyboard that does not take the profile keeps the view off.
    control.apply("refuse=1000");
    panel->ToggleView();
    Settle();
    EXPECT_FALSE(panel->ViewOn());
    EXPECT_FALSE(View().LightingView());
}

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

TEST_F(LightingPanelTest, SpeedRunsTheOtherWayRoundFromTheByte) {
    ViewOn();
    ChooseMode(1);
    OnKeyboardSet(block::kSpeed, {0});
    BitmapSlider* speed = panel->Slider(kSpeed);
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

    BitmapSlider* brightness = panel->Slider(kBrightness);
    const int target = panel->State().brightness == 1 ? 2 : 1;
    const int step = (brightness->width() - 20) / 5;
    QTest::mouseClick(brightness, Qt::LeftButton, {},
                      QPoint(10 + step * target, brightness->height() / 2));
    EXPECT_EQ(brightness->PictureNumber(), target);
    EXPECT_EQ(Transfers(), (std::vector<Transfer>{{Param(42 * p + 1, {uint8_t(target)})}}));
}

TEST_F(LightingPanelTest, TheColourBoxesStopAt255) {
    ViewOn();
    ChooseMode(20);
    QLineEdit* red = panel->RgbBox(0);
    Transfers();
    QTest::keyClicks(red, "300");
    EXPECT_EQ(red->text(), "255");
    red->clear();
    QTest::keyClicks(red, "42");
    EXPECT_EQ(red->text(), "42");
    EXPECT_TRUE(Transfers().empty()) << "the boxes are not sent anywhere";
}

TEST_F(LightingPanelTest, AnUnknownColourChoiceShowsRedAndWritesNothing) {
    ViewOn();
    OnKeyboardSet(block::kColorChoice, {9});
    Transfers();
    EXPECT_EQ(panel->State().colorChoice, 0);
    EXPECT_EQ(panel->Picture(kChoiceRed)->Picture(), "hongok.bmp");
    EXPECT_EQ(panel->Picture(kChoiceRed + 3)->Picture(), "lan.bmp");
    for (const Transfer& t : Transfers())
        for (const Write& w : t) EXPECT_NE(w.address % 42, block::kColorChoice);
    // A click on blue chooses it.
    panel->Picture(kChoiceRed + 3)->click();
    EXPECT_EQ(panel->Picture(kChoiceRed + 3)->Picture(), "lanok.bmp");
    EXPECT_EQ(panel->Picture(kChoiceRed)->Picture(), "hong.bmp");
    EXPECT_EQ(Block(panel->State().currentProfile)[block::kColorChoice], 3);
}

TEST_F(LightingPanelTest, EffectColourAndMulticolourWriteTheirBytes) {
    ViewOn();
    ChooseMode(1);
    const int p = panel->State().currentProfile;
    Transfers();
    panel->Picture(kMulti2)->click();
    const bool multi = panel->State().multicolor;
    EXPECT_EQ(panel->Picture(kMulti2)->Picture(), multi ? "sjsdown.bmp" : "sjsup.bmp");
    EXPECT_EQ(Transfers(), (std::vector<Transfer>{{Param(42 * p + 4, {uint8_t(multi)})}}));

    ColorButton* colour = panel->ColorControl(kColor2);
    colour->SetColor(MakeColor(10, 20, 30));
    emit colour->ColorChosen();
    EXPECT_FALSE(panel->State().multicolor);
    EXPECT_EQ(panel->Picture(kMulti2)->Picture(), "sjsup.bmp");
    EXPECT_EQ(Transfers(),
              (std::vector<Transfer>{{Param(42 * p + 4, {0}), Param(42 * p + 5, {10, 20, 30})}}));

    panel->Picture(kDirectionFirst)->click();
    EXPECT_EQ(panel->Picture(kDirectionFirst)->Picture(), "leftdown.bmp");
    EXPECT_EQ(Transfers(), (std::vector<Transfer>{{Param(42 * p + 3, {255})}}));
}

TEST_F(LightingPanelTest, ReportRateButtonsHighlightOneAndWriteByte15) {
    const int p = panel->State().currentProfile;
    Transfers();
    Button("FUNC_REPORT3")->click();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ReportRate(i)->Highlighted(), i == 2) << i;
    EXPECT_EQ(Transfers(), (std::vector<Transfer>{{Param(42 * p + 15, {2})}}));
    EXPECT_EQ(Block(p)[15], 2);
}

TEST_F(LightingPanelTest, ArrowKeysLeaveTheModeListAlone) {
    window->Open();
    ViewOn();
    ChooseMode(3);
    QComboBox* list = panel->ModeList();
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
        panel->SetList()->setCurrentIndex(2);
        Settle();
        ASSERT_EQ(panel->Sets().set, 2);
    }
    ColorSetFile File() { return ColorSetFile(ColorSetFilePath(folder / "store", 1)); }
};

TEST_F(PerKey, PaintingAWithTheBaseBrushWritesItsThreeBytesAndTheFile) {
    EXPECT_EQ(Block(1)[block::kColorSet], 2);
    panel->Picture(kTool1)->click();
    EXPECT_EQ(panel->Picture(kTool1)->Picture(), "user2down.bmp");
    EXPECT_EQ(panel->Picture(kTool0)->Picture(), "user1up.bmp");
    const Color base = panel->Sets().settings.baseColor;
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
    emit Button("D1")->clicked(); // no light under it
    ChooseMode(5);
    Transfers();
    View().OnKeyButton(1058);
    EXPECT_TRUE(Transfers().empty());
}

TEST_F(PerKey, ABaseColourChangeRepaintsTheBaseKeysOnly) {
    // A with the brush, S with the base.
    ColorButton* brush = panel->ColorControl(kBrush);
    brush->SetColor(MakeColor(0, 0, 200));
    emit brush->ColorChosen();
    panel->Picture(kTool0)->click();
    View().OnKeyButton(1058);
    panel->Picture(kTool1)->click();
    View().OnKeyButton(1059);
    Settle();
    ColorButton* base = panel->ColorControl(kBase);
    Transfers();
    base->SetColor(panel->Sets().settings.baseColor);
    emit base->ColorChosen();
    EXPECT_TRUE(Transfers().empty()) << "the colour it already has";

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

TEST_F(PerKey, OnlyAnotherProgramsColourSetChangeRefillsThePanel) {
    QSignalSpy changed(session, &DeviceSession::storeChanged);
    View().OnKeyButton(1058); // A, painted: the panel writes the file
    Settle();
    QTest::qWait(400);
    Settle();
    EXPECT_EQ(changed.count(), 0) << "the panel's own write";

    ASSERT_TRUE(File().SetSetName(3, "Elsewhere")); // as t740ctl colorset would
    ASSERT_TRUE(WaitUntil([&] { return changed.count() == 1; }));
    EXPECT_EQ(panel->SetList()->itemText(3).toStdString(), "Elsewhere");
}

TEST_F(PerKey, RenamingTheSetListRenamesOnlyTheCurrentSet) {
    const std::string others[] = {File().SetName(0), File().SetName(1), File().SetName(3)};
    QLineEdit* edit = panel->SetList()->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "Night");
    EXPECT_EQ(File().SetName(2), "Night");
    EXPECT_EQ(panel->SetList()->itemText(2), "Night");
    EXPECT_EQ(File().SetName(0), others[0]);
    EXPECT_EQ(File().SetName(1), others[1]);
    EXPECT_EQ(File().SetName(3), others[2]);
    EXPECT_EQ(panel->Sets().set, 2);
}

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
    Button(("FUNC_PROFILE" + std::to_string(p + 1)).c_str())->click();
    ASSERT_TRUE(WaitUntil([&] { return view.count() == 1; }));
    Settle();
    EXPECT_FALSE(panel->ViewOn());
    EXPECT_FALSE(View().LightingView());
    EXPECT_EQ(panel->Slider(kBrightness)->Position(), 2);
    for (const auto& e : control.Log(T740SIM_LOG_RECEIVED))
        EXPECT_NE(PacketCommand(e.data), CMD_WRITE_INFO) << "no profile switch";
}

TEST_F(LightingPanelTest, DefaultRestoresTheLightingOnlyInTheLightingView) {
    const int p = panel->State().currentProfile;
    Button("FUNC_REPORT4")->click();
    ViewOn();
    ChooseMode(9);
    Settle();
    ASSERT_EQ(Block(p)[block::kReportRate], 3);
    // View off: the assignments only.
    panel->ToggleView();
    QSignalSpy applied(window, &MainWindow::applied);
    window->RestoreDefaults();
    ASSERT_TRUE(WaitUntil([&] { return applied.count() == 1; }));
    Settle();
    EXPECT_EQ(Block(p)[block::kReportRate], 3);
    EXPECT_EQ(Block(p)[block::kMode], 9);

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
    EXPECT_EQ(panel->Slider(kSpeed)->PictureNumber(), 12);
}

TEST_F(LightingPanelTest, ThePreviewRepaintsOnlyTheFramesThatChange) {
    window->Open();
    ViewOn();
    ChooseMode(6);
    ColorButton* colour = panel->ColorControl(kColor1);
    colour->SetColor(MakeColor(0, 0, 255));
    emit colour->ColorChosen();
    panel->TakeRepaintCount();
    panel->OnPreviewTick();
    EXPECT_GT(panel->TakeRepaintCount(), 100);
    EXPECT_EQ(KeyButton(1058)->FrameColor(), MakeColor(0, 0, 255));
    panel->OnPreviewTick();
    EXPECT_EQ(panel->TakeRepaintCount(), 0) << "a still effect repaints nothing";
    ChooseMode(4);
    panel->OnPreviewTick();
    panel->TakeRepaintCount();
    panel->OnPreviewTick();
    EXPECT_GT(panel->TakeRepaintCount(), 100) << "the whole keyboard changes colour";
    ChooseMode(17);
    panel->OnPreviewTick();
    EXPECT_FALSE(KeyButton(1058)->FrameOn());
    // The window's timer drives it while shown.
    QSignalSpy ticks(window, &MainWindow::previewTick);
    EXPECT_TRUE(Find<QTimer>("previewTimer")->isActive());
    EXPECT_TRUE(WaitUntil([&] { return ticks.count() >= 2; }, 2000));
    panel->ToggleView();
    EXPECT_FALSE(Find<QTimer>("previewTimer")->isActive());
}

} // namespace
