// Any text as T740LMX_SIM: what parses describes its faults in a form that
// parses back to the same faults.
#include "sim/Settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace t740::sim;

namespace {

// Each setting left unset counts as 0, so the round trip below compares Faults rather than
// Settings: a text that sets a fault to 0 and one that leaves it out both give the same Faults,
// and that difference is not a failure.
Faults FaultsOf(const Settings& s) {
    Faults f;
    f.drop = s.drop.value_or(0);
    f.wrongCommand = s.wrongCommand.value_or(0);
    f.busy = s.busy.value_or(0);
    f.busyFE = s.busyFE.value_or(0);
    f.refuse = s.refuse.value_or(0);
    f.unplugAfter = s.unplugAfter.value_or(0);
    f.corruptKeyMap = s.corruptKeyMap.value_or(0);
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto settings = ParseSettings(text, &why);
    if (!settings) {
        if (why.empty()) std::abort();
        return 0;
    }
    const Faults faults = FaultsOf(*settings);
    if (faults.drop < 0 || faults.wrongCommand < 0 || faults.busy < 0 || faults.busyFE < 0 ||
        faults.refuse < 0 || faults.unplugAfter < 0 || faults.corruptKeyMap < 0)
        std::abort();
    // The described text is parsed again, reusing the same why string; only the seven fault fields
    // are compared, so any setting outside Faults may differ between the two parses.
    const auto again = ParseSettings(DescribeFaults(faults), &why);
    if (!again || FaultsOf(*again) != faults) std::abort();
    return 0;
}
