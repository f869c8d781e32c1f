// The macro editor's action list and recorder: where actions go in, whose
// delay a gap becomes, and what a user's key presses record.
#include "core/app/ActionList.h"

#include "core/app/MacroRecorder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace t740;

namespace {

constexpr KeyCode kA = 0x01E, kB = 0x030, kC = 0x02E, kPrint = 0x137, kPause = 0x045;
constexpr uint16_t kDown = kKeyPress, kUp = kKeyRelease;

std::vector<MacroAction> Rows(std::initializer_list<MacroAction> rows) {
    return rows;
}

ActionList ListOf(std::initializer_list<MacroAction> rows) {
    ActionList list;
    list.Load(std::vector<MacroAction>(rows));
    return list;
}

TEST(ActionList, AGapGoesToTheRowBeforeAndTheNewRowTakesItsOldDelay) {
    ActionList list;
    EXPECT_EQ(list.Insert({70, kA, kDown}, {}), 0u);
    EXPECT_EQ(list.Rows(), Rows({{0, kA, kDown}})); // a first row has no gap before it

    list.Insert({30, kA, kUp}, {});
    EXPECT_EQ(list.Rows(), Rows({{30, kA, kDown}, {0, kA, kUp}}));

    // After a selected row: it takes the gap, the new row its old delay.
    list.Select(0);
    EXPECT_EQ(list.Insert({5, kB, kDown}, {.select = true, .afterSelection = true}), 1u);
    EXPECT_EQ(list.Rows(), Rows({{5, kA, kDown}, {30, kB, kDown}, {0, kA, kUp}}));
    EXPECT_EQ(list.Selection(), 1u);

    // Own delays are kept; a state above release is a press.
    list.Insert({123, kC, 7}, {.ownDelay = true});
    EXPECT_EQ(list.Rows().back(), (MacroAction{123, kC, kDown}));
    EXPECT_EQ(list.Selection(), 1u); // not selected
}

TEST(ActionList, HoldsAtMost2000Rows) {
    ActionList list;
    std::vector<MacroAction> many(kMaxMacroActions, MacroAction{10, kA, kDown});
    list.Load(many);
    EXPECT_TRUE(list.Full());
    EXPECT_FALSE(list.Insert({10, kB, kDown}, {}));
    EXPECT_EQ(list.Size(), kMaxMacroActions);
    many.push_back({});
    list.Load(many);
    EXPECT_EQ(list.Size(), kMaxMacroActions);
}

TEST(ActionList, MovesKeepTheirDelayAndDeletesDoNotMergeIt) {
    struct Case {
        MoveTarget target;
        size_t from, to;
    };
    for (const Case& c : {Case{MoveTarget::Top, 2, 0}, Case{MoveTarget::Up, 1, 0},
                          Case{MoveTarget::Up, 0, 0}, Case{MoveTarget::Down, 1, 2},
                          Case{MoveTarget::Down, 3, 3}, Case{MoveTarget::Bottom, 0, 3}}) {
        ActionList list = ListOf({{10, kA, kDown}, {20, kA, kUp}, {30, kB, kDown}, {40, kB, kUp}});
        const MacroAction moved = list.Rows()[c.from];
        list.Select(c.from);
        ASSERT_TRUE(list.MoveSelected(c.target));
        EXPECT_EQ(list.Rows()[c.to], moved) << c.from << " to " << c.to;
        EXPECT_EQ(list.Selection(), c.to);
    }
    ActionList list = ListOf({{10, kA, kDown}, {20, kA, kUp}, {30, kB, kDown}});
    EXPECT_FALSE(list.MoveSelected(MoveTarget::Top)); // nothing selected
    EXPECT_FALSE(list.DeleteSelected());
    list.Select(1);
    ASSERT_TRUE(list.DeleteSelected());
    EXPECT_EQ(list.Rows(), Rows({{10, kA, kDown}, {30, kB, kDown}}));
    EXPECT_EQ(list.Selection(), 1u); // the next row
    ASSERT_TRUE(list.DeleteSelected());
    EXPECT_EQ(list.Selection(), 0u); // the last went: the one before
    ASSERT_TRUE(list.DeleteSelected());
    EXPECT_EQ(list.Selection(), std::nullopt);
}

TEST(ActionList, TypedDelaysAreCutToTheLimitAndRoundedDown) {
    struct Case {
        const char* text;
        uint32_t delay;
        bool tooLong;
    };
    for (const Case& c :
         {Case{"12345", 12340, false}, Case{"50000", 40000, true}, Case{"40000", 40000, false},
          Case{"40009", 40000, true}, Case{"9", 0, false}, Case{"0", 0, false},
          Case{"99999999999999999999", 40000, true}, Case{"120\n999", 120, false}}) {
        const auto edit = ActionList::ParseDelay(c.text);
        ASSERT_TRUE(edit) << c.text;
        EXPECT_EQ(edit->delay, c.delay) << c.text;
        EXPECT_EQ(edit->tooLong, c.tooLong) << c.text;
    }
    EXPECT_FALSE(ActionList::ParseDelay(""));
    EXPECT_FALSE(ActionList::ParseDelay("\n12"));
}

// Key events at times in milliseconds.
struct Event {
    KeyCode key;
    bool press;
    uint32_t time;
    bool autoRepeat = false;
};

ActionList Record(ActionList list, std::initializer_list<Event> events, bool delays = true,
                  std::optional<uint32_t> start = 1000) {
    MacroRecorder recorder;
    recorder.Start(start);
    for (const Event& e : events)
        recorder.OnKey(list, e.key, e.press, e.autoRepeat, e.time, delays);
    return list;
}

TEST(MacroRecorder, RecordsThePressesAndTheGapsBetweenThem) {
    // Into an empty list the time before the first key is lost.
    EXPECT_EQ(Record({}, {{kA, true, 1300}, {kA, false, 1420}, {kB, true, 1500}}).Rows(),
              Rows({{120, kA, kDown}, {80, kA, kUp}, {0, kB, kDown}}));
    // Onto a list without a selection the wait from Record becomes the old
    // last row's delay.
    EXPECT_EQ(Record(ListOf({{0, kC, kDown}}), {{kA, true, 1300}}).Rows(),
              Rows({{300, kC, kDown}, {0, kA, kDown}}));
    // After a selected row, one after the other; the selected row's old gap
    // ends up after the last of them.
    ActionList selected = ListOf({{10, kC, kDown}, {20, kC, kUp}});
    selected.Select(0);
    EXPECT_EQ(Record(selected, {{kA, true, 1100}, {kA, false, 1150}}).Rows(),
              Rows({{100, kC, kDown}, {50, kA, kDown}, {10, kA, kUp}, {20, kC, kUp}}));
    // The event clock wraps at 2^32.
    EXPECT_EQ(Record(ListOf({{0, kC, kDown}}), {{kA, true, 20}}, true, 0xFFFFFFF0u).Rows(),
              Rows({{30, kC, kDown}, {0, kA, kDown}}));
    // A gap shows as the keyboard keeps it: in 10 ms steps, 40 s at most.
    EXPECT_EQ(Record({}, {{kA, true, 1000}, {kA, false, 1819}, {kB, true, 99000}}).Rows(),
              Rows({{810, kA, kDown}, {40000, kA, kUp}, {0, kB, kDown}}));
}

TEST(MacroRecorder, AHeldKeyRecordsOnePressAndOneRelease) {
    const ActionList list = Record({}, {{kA, true, 1000},
                                        {kA, false, 1500, true}, // the system's repeats
                                        {kA, true, 1500, true},
                                        {kA, true, 1530}, // a repeat not flagged as one
                                        {kA, false, 1600}});
    EXPECT_EQ(list.Rows(), Rows({{600, kA, kDown}, {0, kA, kUp}}));
}

TEST(MacroRecorder, WithoutDelaysEveryGapIs50) {
    EXPECT_EQ(Record(ListOf({{0, kC, kDown}}),
                     {{kA, true, 1300}, {kA, false, 9000}, {kPrint, false, 9999}}, false)
                  .Rows(),
              Rows({{50, kC, kDown},
                    {50, kA, kDown},
                    {50, kA, kUp},
                    {50, kPrint, kDown},
                    {0, kPrint, kUp}}));
}

TEST(MacroRecorder, PrintScreenIsOnePressAndOneRelease) {
    // Here the press arrives as well: it records as pressed.
    EXPECT_EQ(Record({}, {{kPrint, true, 1000}, {kPrint, false, 1090}}).Rows(),
              Rows({{90, kPrint, kDown}, {0, kPrint, kUp}}));
    // A release alone gets its press right after the action before it (2 ms,
    // which the keyboard keeps as 0).
    EXPECT_EQ(Record(ListOf({{0, kA, kDown}}), {{kPrint, false, 1400}}).Rows(),
              Rows({{0, kA, kDown}, {400, kPrint, kDown}, {0, kPrint, kUp}}));
    // Other keys released without a press are just releases.
    EXPECT_EQ(Record({}, {{kPause, false, 1400}}).Rows(), Rows({{0, kPause, kUp}}));
}

TEST(MacroRecorder, RecordsNothingWhenStoppedOrForMediaKeys) {
    ActionList list;
    MacroRecorder recorder;
    EXPECT_EQ(recorder.OnKey(list, kA, true, false, 10, true), 0);
    recorder.Start(std::nullopt);
    EXPECT_EQ(recorder.OnKey(list, kA, true, false, 10, true), 1);
    recorder.Stop();
    EXPECT_EQ(recorder.OnKey(list, kA, false, false, 20, true), 0);
    EXPECT_EQ(list.Size(), 1u);
    EXPECT_TRUE(IsMediaCode(0x16D));
    EXPECT_TRUE(IsMediaCode(0x16C));
    EXPECT_FALSE(IsMediaCode(kA));
}

TEST(RecordDelayOption, IsStoredUnderAFixedNameAsZeroOrOne) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("t740-record-delay-" + std::to_string(getpid()) + ".ini");
    const SettingsKey key(file, "PROFILES");
    EXPECT_EQ(ReadRecordDelayOption(key), 0); // default
    EXPECT_EQ(WriteRecordDelayOption(key, 1), 1);
    EXPECT_EQ(ReadRecordDelayOption(key), 1);
    EXPECT_EQ(key.ReadString(kRecordDelayName), "1");
    EXPECT_EQ(WriteRecordDelayOption(key, 7), 0);
    EXPECT_EQ(ReadRecordDelayOption(key), 0);
    key.WriteString(kRecordDelayName, "junk");
    EXPECT_EQ(ReadRecordDelayOption(key), 0);
    std::filesystem::remove(file);
}

} // namespace
