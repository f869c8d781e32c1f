// Building and decoding a macro area as large as the keyboard holds (100
// macros of 70 actions with 20-character names: 32616 bytes), and encoding
// and decoding a key map in which every keyed position is assigned.
#include "core/model/KeyMap.h"
#include "core/model/KeyTable.h"
#include "core/model/MacroArea.h"
#include "core/text/TextSource.h"

#include <benchmark/benchmark.h>

using namespace t740;

namespace {

// Answers every text lookup with the key itself and every mode with an empty string, so the decode
// benchmark's text cost is only a string copy.
struct PlainTexts : TextSource {
    std::string Text(std::string_view key) const override { return std::string(key); }
    std::string LightText(std::string_view key) const override { return std::string(key); }
    std::string ModeText(int) const override { return {}; }
};

// Fills every record: ids 1 up to the list's size, one shared name, and 70 actions each, whose
// first field runs 0, 10, … 690, whose key cycles through the seven codes, and whose last field
// alternates 0 and 1.
MacroList FullMacroList() {
    const KeyCode keys[] = {0x01E, 0x02A, 0x120, 0x171, 0x162, 0x15E, 0x148};
    MacroList list(kMaxMacros);
    for (size_t i = 0; i < list.size(); ++i) {
        MacroRecord& m = list[i];
        m.id = uint16_t(i + 1);
        SetMacroName(m, u"Macro name of twenty");
        m.actionCount = 70;
        // Bounded by the count set just above, so each record's actions array must have room for
        // 70 entries.
        for (size_t j = 0; j < m.actionCount; ++j)
            m.actions[j] = {uint32_t(j * 10), keys[j % std::size(keys)], uint16_t(j % 2)};
    }
    return list;
}

void BM_BuildMacroArea(benchmark::State& state) {
    const MacroList list = FullMacroList();
    // Computed once, outside the timed loop, so only the build itself is measured.
    const size_t size = MacroAreaSizes(list).withNames;
    for (auto _ : state) {
        MacroArea area = BuildMacroArea(list, size, true);
        // Keeps the built buffer observable so the build is not optimised away.
        benchmark::DoNotOptimize(area.data());
    }
    // The counter shows the area's size, and bytes processed (iterations × size) turns the time
    // into throughput.
    state.counters["bytes"] = double(size);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_BuildMacroArea)->Unit(benchmark::kMicrosecond);

void BM_DecodeMacroArea(benchmark::State& state) {
    const MacroList list = FullMacroList();
    // Built once before timing; each iteration decodes the same bytes.
    const MacroArea area = BuildMacroArea(list, MacroAreaSizes(list).withNames, true);
    const PlainTexts texts;
    for (auto _ : state) {
        MacroList decoded = DecodeMacroArea(area, texts);
        benchmark::DoNotOptimize(decoded.data());
    }
    // Uses the built area's own size rather than the requested one, so the figure is the bytes
    // actually decoded.
    state.counters["bytes"] = double(area.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(area.size()));
}
BENCHMARK(BM_DecodeMacroArea)->Unit(benchmark::kMicrosecond);

// Every key of the table at a position of its own.
DefaultKeyMap FullMatrix() {
    // Value-initialised, so any position left unfilled stays zero.
    DefaultKeyMap m{};
    size_t p = 0;
    // Takes each key with a nonzero code whose device code decodes back to the same key, each at
    // the next free position, and stops when the map is full.
    for (const KeyInfo& k : KeyTable)
        if (k.code && p < m.size() && DecodeDeviceKeyCode(DeviceKeyCodeOfKey(k.code)) == k.code)
            m[p++] = DeviceKeyCodeOfKey(k.code);
    // The G slots, 1 to kGSlotCount, take the positions after the keys while room remains.
    for (int slot = 1; slot <= kGSlotCount && p < m.size(); ++slot)
        m[p++] = DeviceKeyCodeOfGSlot(slot);
    return m;
}

AssignmentTable FullTable() {
    AssignmentTable t;
    // Cleared first, then every row is given a kind, cycling by row % 6: row 7 is case 1, a macro
    // with id 1 + 7 % 100 = 8; row 102 is case 0, a key.
    ClearTable(t);
    for (size_t row = 0; row < t.size(); ++row) {
        KeyAssignment& r = t[row];
        switch (row % 6) {
        case 0:
            r.kind = kAssignKey, r.value = 0x02A;
            break;
        case 1:
            r.kind = kAssignMacro, r.value = 1 + row % 100;
            break;
        case 2:
            r.kind = kAssignMedia, r.value = row % kMediaFunctionCount;
            break;
        case 3:
            r.kind = kAssignDisabled;
            break;
        case 4:
            r.kind = kAssignKey, r.value = 0x171;
            break;
        default:
            r.kind = kAssignDeviceFunction, r.value = row % kDeviceFunctionCount;
        }
    }
    return t;
}

void BM_EncodeKeyMap(benchmark::State& state) {
    const DefaultKeyMap defaults = FullMatrix();
    const AssignmentTable table = FullTable();
    const MacroList macros = FullMacroList();
    // Resolves macro ids against the same list the benchmark built; it captures that list by
    // reference, and the list lives until the loop ends.
    const MacroIndexLookup lookup = [&](uint32_t id) { return DeviceMacroIndex(macros, id); };
    for (auto _ : state) {
        DeviceKeyMap map = EncodeKeyMap(table, defaults, lookup);
        benchmark::DoNotOptimize(map.data());
    }
}
BENCHMARK(BM_EncodeKeyMap)->Unit(benchmark::kMicrosecond);

void BM_DecodeKeyMap(benchmark::State& state) {
    const DefaultKeyMap defaults = FullMatrix();
    const MacroList macros = FullMacroList();
    // Encoded once before timing, from the same table, defaults and macros as the encode
    // benchmark.
    const DeviceKeyMap map = EncodeKeyMap(
        FullTable(), defaults, [&](uint32_t id) { return DeviceMacroIndex(macros, id); });
    // One table reused by every iteration, each decode writing over the last.
    AssignmentTable table;
    for (auto _ : state) {
        DecodeKeyMap(map, defaults, table);
        benchmark::DoNotOptimize(table.data());
    }
}
BENCHMARK(BM_DecodeKeyMap)->Unit(benchmark::kMicrosecond);

} // namespace
