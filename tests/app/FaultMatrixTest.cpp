// Every transfer with the keyboard against every fault the simulated
// keyboard can make: lost replies, replies to another command, busy
// answers, refused writes, and an unplug after each request of the transfer
// in turn. Each run ends within its time-out rules; a transfer that reports
// success left the keyboard holding exactly what a clean run leaves; the
// store and the model are as before or as a clean run leaves them, never
// between.
#include "SimHarness.h"
#include "core/app/AppContext.h"
#include "core/app/Profiles.h"
#include "core/app/Sync.h"
#include "core/device/Commands.h"
#include "core/device/Packet.h"
#include "core/lighting/KeyColors.h"
#include "core/lighting/Lighting.h"
#include "core/model/ProfileFile.h"
#include "core/util/AtomicFile.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <optional>

using namespace t740;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

constexpr ExchangeTiming kTiming{40ms, 2ms, 41ms};
// For what sets a scene on the keyboard: no fault is meant there, and a
// busy machine can hold a reply back for longer than kTiming allows.
constexpr ExchangeTiming kSceneTiming{1000ms, 10ms, 1001ms};

MacroRecord Macro(uint16_t id, size_t actions) {
    MacroRecord m;
    m.id = id;
    SetMacroName(m, u"m" + std::u16string(1, char16_t(u'0' + id)));
    m.actionCount = uint16_t(actions);
    for (size_t i = 0; i < actions; ++i) m.actions[i] = MacroAction{30, 0x01E, uint16_t(i & 1)};
    return m;
}

ImageModel Blank() {
    ImageModel m;
    m.image = BlankImage();
    return m;
}

// A model that touches every part of an upload: macros, and assignments in
// each profile's table.
ImageModel Edited() {
    ImageModel m;
    m.image = BlankImage();
    for (uint16_t id = 1; id <= 3; ++id) m.macros.push_back(Macro(id, 20 * id));
    for (int p = 0; p < kProfileCount; ++p) {
        m.Record(p, 0x01E) = KeyAssignment{kAssignMacro, 1, uint32_t(p + 1), 0, 0};
        m.Record(p, 0x030) = KeyAssignment{kAssignDisabled, 0, 0, 0, 0};
    }
    return m;
}

// What a transfer reports: success or not, where it has a result at all.
using Run = std::function<std::optional<bool>()>;

class FaultMatrix;

struct Transfer {
    const char* name;
    // Sets the scene (store, model, state) and returns the transfer.
    std::function<Run(FaultMatrix&)> prepare;
    // The keyboard's regions the transfer writes, compared whole.
    std::vector<std::pair<int, int>> regions;
};

class FaultMatrix : public ::testing::TestWithParam<Transfer> {
public:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("t740-faults-" + std::to_string(getpid()));
        fs::remove_all(folder);
        setenv("T740LMX_SIM", "socket=off", 1);
        unsetenv("T740LMX_SIM_STATE");
        link.SetTiming(kTiming);
        const BindResult bound = link.Bind(kSimulatorLibrary);
        ASSERT_TRUE(bound.ok) << bound.reason;
        control = simtest::Control::Find();
        ASSERT_TRUE(control.apply && control.reset);
        context.link = &link;
        context.storeFolder = folder / "T740LMX";
        context.macroCapacity = 64 * 128;
        EnsureStoreFolder(context);
    }
    void TearDown() override {
        if (control.end) {
            control.end();
            control.reset(1);
            control.clearLog();
        }
        fs::remove_all(folder);
        std::lock_guard lock(ModelLock());
        WorkingModel() = ImageModel{};
    }

    fs::path Store() const { return ProfileFilePath(context.storeFolder, 0); }
    std::string StoreBytes() const {
        std::string bytes;
        return ReadWholeFile(Store(), bytes) ? bytes : std::string();
    }
    std::vector<Bytes> Memory(const std::vector<std::pair<int, int>>& regions) const {
        std::vector<Bytes> out;
        for (const auto& [region, index] : regions) out.push_back(control.Memory(region, index));
        return out;
    }
    static std::string ModelBytes() {
        std::lock_guard lock(ModelLock());
        ImageModel copy = WorkingModel();
        return SerializeImageFile(copy);
    }
    // A factory keyboard, a store holding `stored` and a working model
    // holding `working`; the profile is read again from the keyboard.
    void Scene(const ImageModel& stored, const ImageModel& working) {
        control.reset(1);
        control.clearLog();
        context.currentProfile = -1;
        ImageModel s = stored;
        ASSERT_TRUE(ExportImageFile(Store(), s));
        std::lock_guard lock(ModelLock());
        WorkingModel() = working;
    }

    fs::path folder;
    AppContext context;
    DeviceLink link;
    simtest::Control control{};
    LightingState lighting;
};

// What one run left behind.
struct Result {
    std::optional<bool> reported;
    std::string store, model;
    std::vector<Bytes> memory;
    size_t requests = 0;
    Clock::duration took{};
};

Result RunOnce(FaultMatrix& t, const Transfer& transfer, const std::string& fault) {
    const Run run = transfer.prepare(t);
    if (!fault.empty()) t.control.apply(fault.c_str());
    Result r;
    const auto start = Clock::now();
    auto done = std::async(std::launch::async, run);
    // A hang is a failure; the process cannot go on after it.
    if (done.wait_for(60s) != std::future_status::ready) {
        ADD_FAILURE() << transfer.name << " with " << fault << " hangs";
        std::abort();
    }
    r.reported = done.get();
    r.took = Clock::now() - start;
    r.requests = t.control.Log(T740SIM_LOG_RECEIVED).size();
    t.control.reset(0); // faults cleared, plugged in, memory kept
    r.store = t.StoreBytes();
    r.model = FaultMatrix::ModelBytes();
    r.memory = t.Memory(transfer.regions);
    return r;
}

TEST_P(FaultMatrix, EndsOnTimeWithTheKeyboardStoreAndModelWhole) {
    const Transfer& transfer = GetParam();
    const Result before = [&] {
        transfer.prepare(*this);
        Result r;
        r.store = StoreBytes();
        r.model = ModelBytes();
        r.memory = Memory(transfer.regions);
        return r;
    }();
    const Result clean = RunOnce(*this, transfer, "");
    ASSERT_NE(clean.reported, std::optional<bool>(false)) << "a clean run fails";
    ASSERT_GT(clean.requests, 0u);
    if (!transfer.regions.empty()) {
        ASSERT_NE(clean.memory, before.memory) << "writes nothing";
    }

    std::vector<std::string> faults = {"drop=1",   "drop=3",  "wrong-command=1", "wrong-command=3",
                                       "busy=1",   "busy=3",  "busy-fe=1",       "busy-fe=3",
                                       "refuse=1", "refuse=3"};
    for (size_t n = 1; n <= clean.requests; ++n)
        faults.push_back("unplug-after=" + std::to_string(n));

    // Each faulted request costs at most three attempts of a reply time and
    // a pause; an unplugged keyboard costs nothing more per request.
    const auto attempt = kTiming.replyTimeout + kTiming.retryPause;
    int failures = 0;
    for (const std::string& fault : faults) {
        SCOPED_TRACE(fault);
        const Result r = RunOnce(*this, transfer, fault);
        EXPECT_LE(r.took, clean.took * 2 + 3 * 3 * attempt + 2s);
        if (r.reported == false) ++failures;
        // Reported success means the keyboard holds all of it.
        if (r.reported == true) {
            EXPECT_EQ(r.memory, clean.memory);
        }
        EXPECT_TRUE(r.store == before.store || r.store == clean.store) << "a store between";
        EXPECT_TRUE(r.model == before.model || r.model == clean.model) << "a model between";
    }
    // The faults bite wherever the transfer has a result to report.
    if (clean.reported) {
        EXPECT_GT(failures, 0);
    }
}

Run UploadRun(FaultMatrix& t, bool all) {
    t.Scene(Blank(), Edited());
    return [&t, all]() -> std::optional<bool> { return UploadImage(t.context, all).ok; };
}

const std::vector<std::pair<int, int>> kImageRegions = {{T740SIM_REGION_KEYMAP, 0},
                                                        {T740SIM_REGION_KEYMAP, 1},
                                                        {T740SIM_REGION_KEYMAP, 2},
                                                        {T740SIM_REGION_MACROS, 0}};

void PrintTo(const Transfer& t, std::ostream* os) {
    *os << t.name;
}

const Transfer kTransfers[] = {
    {"FullUpload", [](FaultMatrix& t) { return UploadRun(t, true); }, kImageRegions},
    {"ProfileUpload", [](FaultMatrix& t) { return UploadRun(t, false); }, kImageRegions},
    {"Reload",
     [](FaultMatrix& t) {
         // The keyboard holds the edited image; the store and model the old.
         t.Scene(Blank(), Edited());
         t.link.SetTiming(kSceneTiming);
         EXPECT_TRUE(UploadImage(t.context, true).ok);
         t.link.SetTiming(kTiming);
         t.control.clearLog();
         t.context.currentProfile = -1;
         ImageModel blank;
         blank.image = BlankImage();
         std::lock_guard lock(ModelLock());
         WorkingModel() = blank;
         return Run([&t]() -> std::optional<bool> { return ReloadFromDevice(t.context).loaded; });
     },
     {}},
    {"LightingWrite",
     [](FaultMatrix& t) {
         t.Scene(Blank(), Blank());
         t.lighting = LightingState{};
         return Run([&t]() -> std::optional<bool> {
             return WriteBlockBytes(t.link, t.lighting, block::kBrightness, {2, 4}) == kResultOk;
         });
     },
     {{T740SIM_REGION_PARAMS, 0}}},
    {"ColorSetUpload",
     [](FaultMatrix& t) {
         t.Scene(Blank(), Blank());
         return Run([&t]() -> std::optional<bool> {
             std::array<Color, kKeyPositions> colors{};
             for (int k = 0; k < kKeyPositions; ++k)
                 colors[size_t(k)] = MakeColor(0, uint8_t(k), 9);
             return UploadColorSet(t.link, 1, colors) == kResultOk;
         });
     },
     {{T740SIM_REGION_COLORS, 1}}},
    {"Restore",
     [](FaultMatrix& t) {
         ImageModel backup = Edited();
         const fs::path file = t.folder / "backup.kbp";
         EXPECT_TRUE(ExportImageFile(file, backup));
         t.Scene(Blank(), Blank());
         return Run([&t, file]() -> std::optional<bool> {
             return ImportProfileFile(t.context, file) == ImportResult::Imported;
         });
     },
     kImageRegions},
};

INSTANTIATE_TEST_SUITE_P(Transfers, FaultMatrix, ::testing::ValuesIn(kTransfers),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
