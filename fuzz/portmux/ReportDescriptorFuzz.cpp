// Any bytes as a HID report descriptor from a hidraw node: the collections
// carry distinct, non-zero report ids, and a descriptor cut short yields
// what its whole form yields up to the cut.
#include "portmux/ReportDescriptor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace t740::portmux;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> whole(data, size);
    const std::vector<HidCollection> all = ParseTopLevelCollections(whole);
    Check(all.size() <= size / 2); // each takes a collection item at least
    for (const HidCollection& c : all) {
        std::vector<uint8_t> ids = c.reportIds;
        std::sort(ids.begin(), ids.end());
        Check(std::adjacent_find(ids.begin(), ids.end()) == ids.end());
        Check(std::find(ids.begin(), ids.end(), 0) == ids.end());
    }
    // Every collection but the last of the shorter form is whole; the last
    // may lack report ids that come after the cut.
    const std::vector<HidCollection> part = ParseTopLevelCollections(whole.first(size / 2));
    Check(part.size() <= all.size());
    for (size_t i = 0; i < part.size(); ++i) {
        Check(part[i].usagePage == all[i].usagePage && part[i].usage == all[i].usage);
        const auto& p = part[i].reportIds;
        const auto& a = all[i].reportIds;
        Check(p.size() <= a.size() && std::equal(p.begin(), p.end(), a.begin()));
        if (i + 1 < part.size()) Check(p == a);
    }
    return 0;
}
