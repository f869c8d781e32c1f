// One text lookup in the shipped English file, as the key lists and the key
// tooltips do it (hundreds at a time), against parsing the file for every
// lookup.
#include "core/text/TextTables.h"
#include "core/util/IniFile.h"

#include <benchmark/benchmark.h>

using namespace t740;

namespace {

void LookupTextOfAKeyName(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(LookupText("IDS_KEYBOARD_PAGE_DOWN", 0));
}
BENCHMARK(LookupTextOfAKeyName);

void ParseTheFileForEachLookup(benchmark::State& state) {
    const auto path = LanguageFilePath(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(IniFile::Load(path).Get("TEXT", "IDS_KEYBOARD_PAGE_DOWN"));
}
BENCHMARK(ParseTheFileForEachLookup);

} // namespace
