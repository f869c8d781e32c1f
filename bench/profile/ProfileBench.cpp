// Saving and loading the largest profile file the model makes: 100 macros
// of 2000 actions each, and a text on every key row.
#include "core/model/ProfileFile.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

using namespace t740;
namespace fs = std::filesystem;

namespace {

// A function-local static: the lambda runs on the first call only, and both benchmarks share the
// one model by reference.
ImageModel& FullModel() {
    static ImageModel model = [] {
        ImageModel m;
        m.image = BlankImage();
        for (uint16_t i = 0; i < 100; ++i) {
            MacroRecord r;
            SetMacroName(r, u"a macro with a name of some length");
            r.id = uint16_t(i + 1);
            r.actionCount = 2000;
            for (size_t a = 0; a < 2000; ++a)
                r.actions[a] =
                    MacroAction{uint32_t(a * 10), KeyCode(0x01E + a % 20), uint16_t(a & 1)};
            m.macros.push_back(r);
        }
        // Each of three tables, rows 1 to 255, is made a text assignment with a text of its own in
        // the string table, so every key row carries a string.
        for (int t = 0; t < 3; ++t)
            for (KeyRow row = 1; row < 256; ++row) {
                m.Record(t, row).kind = kAssignText;
                m.strings.Set(StringTable::EntryOf(t, row), u"a text block typed by the key");
            }
        return m;
    }();
    return model;
}

fs::path BenchFile() {
    // The process id in the name keeps two runs at once from writing the same file.
    return fs::temp_directory_path() / ("t740-bench-" + std::to_string(getpid()) + ".kbp");
}

void BM_SaveProfile(benchmark::State& state) {
    ImageModel& model = FullModel();
    const fs::path file = BenchFile();
    for (auto _ : state)
        if (!ExportImageFile(file, model)) state.SkipWithError("save failed");
    // The file's size is read after the loop, from the last save.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(file)));
    fs::remove(file);
}

void BM_LoadProfile(benchmark::State& state) {
    const fs::path file = BenchFile();
    // Written once before timing; every iteration loads it into the same model.
    ExportImageFile(file, FullModel());
    ImageModel model;
    for (auto _ : state)
        if (!LoadImageFile(file, model)) state.SkipWithError("load failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(file)));
    fs::remove(file);
}

} // namespace

// Real time rather than CPU time, so the waits on the file system count.
BENCHMARK(BM_SaveProfile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadProfile)->Unit(benchmark::kMillisecond)->UseRealTime();
