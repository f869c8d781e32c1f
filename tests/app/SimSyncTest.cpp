// The application core driving the simulated keyboard: what the firmware
// ends up holding is compared with what the model meant.
#include "RecordingFrontEnd.h"
#include "SimHarness.h"
#include "core/app/AppContext.h"
#include "core/app/Notifications.h"
#include "core/app/Profiles.h"
#include "core/app/Sync.h"
#include "core/app/VerifyUpload.h"
#include "core/device/Commands.h"
#include "core/device/Packet.h"
#include "core/device/Result.h"
#include "core/model/KeyTable.h"
#include "core/model/MacroArea.h"
#include "core/model/ProfileFile.h"
#include "core/text/TextSource.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace t740;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

namespace {

struct KeyTexts : TextSource {
    std::string Text(std::string_view key) const override {
        return key == "MACRO_NEW_PREFIX" ? "Macro " : std::string(key);
    }
    std::string LightText(std::string_view key) const override { return std::string(key); }
    std::string ModeText(int mode) const override { return std::to_string(mode); }
};

MacroRecord Macro(uint16_t id, std::u16string name, size_t actions) {
    MacroRecord m;
    m.id = id;
    SetMacroName(m, name);
    m.actionCount = uint16_t(actions);
    for (size_t i = 0; i < actions; ++i) m.actions[i] = MacroAction{120, 0x01E, uint16_t(i & 1)};
    return m;
}

class SimSync : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("t740-simsync-" + std::to_string(getpid()));
        fs::remove_all(folder);
        setenv("T740LMX_SIM", "socket=off", 1);
        unsetenv("T740LMX_SIM_STATE");
        link.SetEventSink(&notifications);
        link.SetTiming(ExchangeTiming{200ms, 10ms, 201ms});
        const BindResult bound = link.Bind(kSimulatorLibrary);
        ASSERT_TRUE(bound.ok) << bound.reason;
        control = simtest::Control::Find();
        ASSERT_TRUE(control.apply && control.end);
        context.link = &link;
        context.frontEnd = &frontEnd;
        context.texts = &texts;
        context.storeFolder = folder / "T740LMX";
        context.programFolder = folder / "program";
        notifications.Start(bound.deviceCount);
        notifications.WaitIdle();
        std::lock_guard lock(ModelLock());
        WorkingModel() = ImageModel{};
        WorkingModel().image = BlankImage();
    }
    void TearDown() override {
        link.SetEventSink(nullptr);
        if (control.end) {
            control.end();
            control.apply("timing=0");
            control.reset(1);
            control.clearLog();
        }
        fs::remove_all(folder);
        std::lock_guard lock(ModelLock());
        WorkingModel() = ImageModel{};
    }
    // Key map writes the keyboard received, by address.
    std::vector<int> KeyMapWrites() {
        std::vector<int> out;
        for (const auto& e : control.Log(T740SIM_LOG_RECEIVED))
            if (e.data[3] == CMD_WRITE_KEYMAP) out.push_back(e.data[5] | e.data[6] << 8);
        return out;
    }

    fs::path folder;
    KeyTexts texts;
    fake::RecordingFrontEnd frontEnd;
    AppContext context;
    DeviceLink link;
    DeviceNotifications notifications{link, context, frontEnd};
    simtest::Control control{};
};

TEST_F(SimSync, ArrivalTakesTheKeyboardsMatrixAndCapacity) {
    EXPECT_EQ(frontEnd.Calls(), (Calls{"reload", "tray 141", "open"}));
    EXPECT_EQ(context.macroCapacity.load(), 64 * 128);
    std::array<uint8_t, kKeyMapSize> matrix{};
    WriteDeviceKeyMap(context.GetDefaultKeyMap(), matrix);
    const auto firmware = control.Memory(T740SIM_REGION_DEFAULT_KEYMAP);
    EXPECT_TRUE(std::equal(matrix.begin(), matrix.end(), firmware.begin()));
}

TEST_F(SimSync, UploadThenDownloadGivesTheSameAssignments) {
    ASSERT_TRUE(SetCurrentProfile(context, 1));
    control.clearLog();
    {
        std::lock_guard lock(ModelLock());
        ImageModel& m = WorkingModel();
        m.macros.push_back(Macro(1, u"burst", 6));
        m.Record(1, 0x01E) = KeyAssignment{kAssignMacro, 1, 1, 0, 0};    // A plays it
        m.Record(1, 0x030) = KeyAssignment{kAssignDisabled, 0, 0, 0, 0}; // B does nothing
        m.Record(1, 0x02A) = KeyAssignment{kAssignKey, 0, 0x01D, 0, 0};  // Shift is Ctrl
        m.Record(1, 0x120) = KeyAssignment{kAssignProgram, 0, 0, 0, 0};  // not the keyboard's
    }
    ASSERT_TRUE(UploadImage(context, false).ok);
    // Only profile 1's map, after the macro area.
    EXPECT_EQ(KeyMapWrites(), (std::vector<int>{512, 568, 624, 680, 736, 792, 848, 904}));
    const fs::path file = folder / "back.kbp";
    fs::create_directories(folder);
    ASSERT_TRUE(DownloadImage(context, file));
    ImageModel back;
    ASSERT_TRUE(LoadImageFile(file, back));
    EXPECT_EQ(back.Record(1, 0x01E).kind, kAssignMacro);
    EXPECT_EQ(back.Record(1, 0x01E).value, 1u);
    EXPECT_EQ(back.Record(1, 0x030).kind, kAssignDisabled);
    EXPECT_EQ(back.Record(1, 0x02A), (KeyAssignment{kAssignKey, 0, 0x01D, 0, 0}));
    EXPECT_EQ(back.Record(1, 0x120).kind, kAssignDefault);
    EXPECT_EQ(back.Record(0, 0x01E).kind, kAssignDefault);
    ASSERT_EQ(back.macros.size(), 1u);
    EXPECT_EQ(MacroName(back.macros[0]), u"burst");
    EXPECT_EQ(back.macros[0].actionCount, 6);
    EXPECT_EQ(back.macros[0].actions[0].delay, 120u);
}

TEST_F(SimSync, UnplugDuringApplyKeepsTheChangeForTheNextApply) {
    EnsureStoreFolder(context);
    ASSERT_TRUE(CreateBlankImageFile(ProfileFilePath(context.storeFolder, 0)));
    ASSERT_EQ(GetCurrentProfile(context), 0);
    {
        std::lock_guard lock(ModelLock());
        WorkingModel().Record(0, 0x030).kind = kAssignDisabled;
    }
    context.SetSettingsModified(true);
    control.apply("unplug-after=5");
    const ApplyResult failed = Apply(context);
    EXPECT_TRUE(failed.saved);
    EXPECT_FALSE(failed.uploaded);
    EXPECT_TRUE(context.SettingsModified());
    notifications.WaitIdle();

    control.plug();
    ASSERT_TRUE(simtest::Sink{}.WaitFor([&] { return link.DeviceCount() == 1; }));
    notifications.WaitIdle();
    ImageModel stored;
    ASSERT_TRUE(LoadImageFile(ProfileFilePath(context.storeFolder, 0), stored));
    EXPECT_EQ(stored.Record(0, 0x030).kind, kAssignDisabled);
    // Back again, the next Apply brings the change to the keyboard.
    const ApplyResult again = Apply(context);
    EXPECT_TRUE(again.Ok());
    EXPECT_FALSE(context.SettingsModified());
    std::array<uint8_t, kKeyMapSize> map{};
    ASSERT_EQ(ReadKeyMap(link, map, 0), kResultOk);
    const DefaultKeyMap defaults = context.GetDefaultKeyMap();
    int position = -1;
    for (int p = 0; p < kKeyPositionCount; ++p)
        if (DecodeDeviceKeyCode(defaults[size_t(p)]) == 0x030) position = p;
    ASSERT_GE(position, 0);
    EXPECT_EQ(map[size_t(position * 3)], 0); // B disabled: 00 00 00
}

TEST_F(SimSync, MacrosWithoutRoomForNamesComeBackNumbered) {
    control.apply("macro-capacity=1"); // 128 bytes
    context.macroCapacity = 128;
    ASSERT_EQ(GetCurrentProfile(context), 0);
    {
        std::lock_guard lock(ModelLock());
        WorkingModel().macros.push_back(Macro(1, u"a rather long macro name here", 10));
        WorkingModel().macros.push_back(Macro(2, u"another long name", 10));
        ASSERT_LE(MacroAreaSizes(WorkingModel().macros).withoutNames, 128u);
        ASSERT_GT(MacroAreaSizes(WorkingModel().macros).withNames, 128u);
    }
    const UploadResult upload = UploadImage(context, false);
    ASSERT_TRUE(upload.ok);
    EXPECT_EQ(upload.messages.back(), "EXTRA_PROFILE_SPACE_TIGHT");
    fs::create_directories(folder);
    ASSERT_TRUE(DownloadImage(context, folder / "d.kbp"));
    ImageModel back;
    ASSERT_TRUE(LoadImageFile(folder / "d.kbp", back));
    ASSERT_EQ(back.macros.size(), 2u);
    EXPECT_EQ(MacroName(back.macros[1]), u"Macro 2");
}

// A keyboard that keeps one byte of a key map wrong answers the write as
// done; reading back finds the profile and the byte.
TEST_F(SimSync, ReadingBackFindsAByteTheKeyboardKeptWrong) {
    KeyMapBytes map{};
    WriteDeviceKeyMap(context.GetDefaultKeyMap(), map);
    map[3] = 0; // the second position disabled
    const std::vector<std::pair<int, KeyMapBytes>> maps = {{1, map}};
    const MacroList macros = {Macro(1, u"m", 4)};
    const MacroArea area = BuildMacroArea(macros, MacroAreaSizes(macros).withNames, true);
    ASSERT_EQ(WriteMacroArea(link, area), kResultOk);
    ASSERT_EQ(WriteKeyMap(link, map, 1), kResultOk);
    EXPECT_TRUE(VerifyUpload(link, area, maps).Ok());

    control.apply("corrupt-keymap=1");
    ASSERT_EQ(WriteKeyMap(link, map, 1), kResultOk);
    const VerifyResult v = VerifyUpload(link, area, maps);
    EXPECT_EQ(v.result, kResultOk);
    ASSERT_TRUE(v.mismatch);
    EXPECT_EQ(v.mismatch->profile, 1);
    EXPECT_EQ(v.mismatch->offset, 0u);
    EXPECT_EQ(v.mismatch->sent ^ v.mismatch->found, 0x01);
    EXPECT_NE(DescribeVerifyFailure(v).find("key map of profile 2 differs first at byte 0"),
              std::string::npos);
    // Profile 0 was not touched, and reads back as the keyboard has it.
    KeyMapBytes factory{};
    WriteDeviceKeyMap(context.GetDefaultKeyMap(), factory);
    EXPECT_TRUE(
        VerifyUpload(link, {}, std::vector<std::pair<int, KeyMapBytes>>{{0, factory}}).Ok());
}

} // namespace
