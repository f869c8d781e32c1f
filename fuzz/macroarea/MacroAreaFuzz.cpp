// A macro area as the keyboard might return it, damaged in any way: the
// decoder must stay inside the bytes, keep to the limits, and whatever it
// returns must build again into an area that decodes to the same macros.
#include "core/model/MacroArea.h"
#include "core/text/TextSource.h"

#include <cstdint>
#include <cstdlib>

using namespace t740;

namespace {

struct PrefixTexts : TextSource {
    std::string Text(std::string_view) const override { return "Macro "; }
    std::string LightText(std::string_view) const override { return {}; }
    std::string ModeText(int) const override { return {}; }
};

void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PrefixTexts texts;
    const MacroList list = DecodeMacroArea(std::span(data, size), texts);
    Check(list.size() <= kMaxMacros);
    for (size_t i = 0; i < list.size(); ++i) {
        Check(list[i].id == i + 1);
        Check(list[i].actionCount <= kMaxMacroActions);
        Check(MacroNameLength(list[i]) <= kMaxMacroNameLength);
        Check(list[i].name[kMaxMacroNameLength] == u'\0');
    }

    // Keys may come back as other codes (an unknown device code decodes to
    // no key), but counts, cycles, delays, states and names survive.
    const MacroSizes sizes = MacroAreaSizes(list);
    if (sizes.withNames > kMaxMacroAreaSize) return 0;
    const MacroArea area = BuildMacroArea(list, sizes.withNames, true);
    Check(area.size() == sizes.withNames);
    const MacroList again = DecodeMacroArea(area, texts);
    Check(again.size() == list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        Check(again[i].cycles == list[i].cycles);
        Check(MacroName(again[i]) == MacroName(list[i]) || MacroNameLength(list[i]) == 0);
        Check(again[i].actionCount == list[i].actionCount);
        for (size_t j = 0; j < list[i].actionCount; ++j) {
            Check(again[i].actions[j].delay == list[i].actions[j].delay);
            Check(again[i].actions[j].state == list[i].actions[j].state);
        }
    }
    return 0;
}
