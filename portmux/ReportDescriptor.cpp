/*
 * Walks a HID report descriptor item by item. Each short item's prefix is decoded into size, type
 * and tag, and its data is read little-endian. The Usage Page and Report ID globals are tracked,
 * with Push and Pop saving and restoring them, along with the local usages since the last main
 * item. An outermost Application collection opens a new HidCollection named by its first usage.
 * Each Input, Output or Feature item inside it that has a nonzero report id adds that id once. An
 * item running past the end, an unmatched End Collection or Pop, or a Push beyond kMaxPushDepth
 * ends the walk with the collections found so far.
 */
#include "portmux/ReportDescriptor.h"

#include <algorithm>
#include <cstdint>

namespace t740::portmux {

namespace {

// The item type is bits 2 and 3 of the prefix; the reserved type 3 matches none of these and is
// passed over.
enum ItemType : uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };

// Main item tags
constexpr uint8_t kInput = 0x8, kOutput = 0x9, kFeature = 0xB, kCollection = 0xA,
                  kEndCollection = 0xC;
// Global item tags
constexpr uint8_t kUsagePage = 0x0, kReportId = 0x8, kPush = 0xA, kPop = 0xB;
// Local item tags
constexpr uint8_t kUsage = 0x0;
// The data value of a Collection item that marks an Application collection.
constexpr uint32_t kApplication = 0x01;
// Prefix of a long item; it is followed by a data-size byte and a long-tag byte, then the data.
constexpr uint8_t kLongItem = 0xFE;
// Nesting deeper than this is not a real device's descriptor.
constexpr size_t kMaxPushDepth = 16;

// Only the globals the parser needs; Push and Pop copy this whole struct.
struct Globals {
    uint32_t usagePage = 0;
    uint32_t reportId = 0;
};

} // namespace

std::vector<HidCollection> ParseTopLevelCollections(std::span<const uint8_t> d) {
    std::vector<HidCollection> out;
    Globals g;
    std::vector<Globals> stack;
    std::vector<uint32_t> usages; // local usages since the last main item
    int depth = 0;
    constexpr size_t kNone = SIZE_MAX;
    // Stays kNone outside an outermost Application collection, so reports met there are ignored.
    size_t current = kNone; // index in out of the open top-level collection

    size_t i = 0;
    while (i < d.size()) {
        const uint8_t prefix = d[i];
        if (prefix == kLongItem) {
            // Long items carry no information we use; skip them whole.
            if (i + 2 >= d.size()) break;
            const size_t size = d[i + 1];
            // For example, a long item at i = 10 with size 5 ends at byte 17, and the next item
            // starts at 18.
            if (i + 3 + size > d.size()) break;
            i += 3 + size;
            continue;
        }
        // A size code of 3 means 4 data bytes. For example, prefix 0x05 gives size 1, type 1
        // (global) and tag 0 (Usage Page); 0xA1 gives size 1, type 0 (main) and tag 0xA
        // (Collection).
        const size_t size = (prefix & 0x3) == 3 ? 4 : (prefix & 0x3);
        if (i + 1 + size > d.size()) break;
        uint32_t value = 0;
        // Data bytes are little-endian, so the bytes 0x34 0x12 give 0x1234.
        for (size_t k = 0; k < size; ++k) value |= uint32_t(d[i + 1 + k]) << (8 * k);
        const uint8_t type = (prefix >> 2) & 0x3;
        const uint8_t tag = prefix >> 4;
        i += 1 + size;

        if (type == kGlobal) {
            if (tag == kUsagePage)
                g.usagePage = value;
            else if (tag == kReportId)
                g.reportId = value & 0xFF;
            else if (tag == kPush) {
                // This break leaves the while loop, ending the whole parse rather than this item.
                if (stack.size() >= kMaxPushDepth) break;
                stack.push_back(g);
            } else if (tag == kPop) {
                if (stack.empty()) break;
                g = stack.back();
                stack.pop_back();
            }
        } else if (type == kLocal) {
            // A 4-byte usage names its page in the high half.
            if (tag == kUsage) usages.push_back(size == 4 ? value : (g.usagePage << 16) | value);
        } else if (type == kMain) {
            if (tag == kCollection) {
                // Nested collections only raise depth; only outermost Application collections are
                // recorded.
                if (depth == 0 && value == kApplication) {
                    // With no usage pending, the collection is named by the current page with
                    // usage 0.
                    const uint32_t u = usages.empty() ? (g.usagePage << 16) : usages.front();
                    out.push_back(HidCollection{uint16_t(u >> 16), uint16_t(u & 0xFFFF), {}});
                    current = out.size() - 1;
                }
                ++depth;
            } else if (tag == kEndCollection) {
                // An End Collection with nothing open is malformed and stops the parse.
                if (depth == 0) break;
                if (--depth == 0) current = kNone;
            } else if ((tag == kInput || tag == kOutput || tag == kFeature) && current != kNone &&
                       g.reportId != 0) {
                auto& ids = out[current].reportIds;
                const auto id = uint8_t(g.reportId);
                // Several main items usually share one report id; each id is listed once.
                if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
            }
            // Every main item, not only Input, Output and Feature, discards the pending local
            // usages.
            usages.clear();
        }
    }
    return out;
}

} // namespace t740::portmux
