#include "portmux/ReportDescriptor.h"

#include "KeyboardDescriptor.h"

#include <gtest/gtest.h>
#include <string>

using namespace t740::portmux;
using Bytes = std::vector<uint8_t>;

namespace {

std::string Describe(const std::vector<HidCollection>& cs) {
    std::string out;
    char text[32];
    for (const HidCollection& c : cs) {
        std::snprintf(text, sizeof text, "%04X:%04X", c.usagePage, c.usage);
        out += text;
        for (uint8_t id : c.reportIds) out += "#" + std::to_string(id);
        out += " ";
    }
    return out;
}

Bytes Concat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

struct Case {
    const char* name;
    Bytes descriptor;
    std::string expected;
};

class Collections : public ::testing::TestWithParam<Case> {};

TEST_P(Collections, AreFoundWithTheirReportIds) {
    EXPECT_EQ(Describe(ParseTopLevelCollections(GetParam().descriptor)), GetParam().expected);
}

const Bytes kBoot = {0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0,
                     0x29, 0xE7, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0xC0};

INSTANTIATE_TEST_SUITE_P(
    Descriptors, Collections,
    ::testing::Values(
        Case{"Vendor", sample::kCtrlDescriptor, "FF1C:0092#4 "},
        Case{"ThreeOnOneNode", sample::kOtherDescriptor, "000C:0001#3 0008:0089#5 FFFF:0001#6 "},
        Case{"Concatenated", Concat(sample::kCtrlDescriptor, sample::kOtherDescriptor),
             "FF1C:0092#4 000C:0001#3 0008:0089#5 FFFF:0001#6 "},
        // No report id: the usage page inside the collection does not rename it.
        Case{"UnnumberedBootKeyboard", kBoot, "0001:0006 "},
        // Ids in nested collections belong to the top-level one.
        Case{"Nested",
             {0x06, 0x1C, 0xFF, 0x09, 0x92, 0xA1, 0x01, 0x09, 0x01, 0xA1,
              0x02, 0x85, 0x04, 0x75, 0x08, 0x95, 0x3F, 0x09, 0x01, 0x81,
              0x02, 0xC0, 0x85, 0x07, 0x09, 0x01, 0xB1, 0x02, 0xC0},
             "FF1C:0092#4#7 "},
        // A 4-byte usage carries its page.
        Case{"ExtendedUsage",
             {0x05, 0x01, 0x0B, 0x01, 0x00, 0x0C, 0x00, 0xA1, 0x01, 0xC0},
             "000C:0001 "},
        // Pop brings back the page pushed before.
        Case{"PushPop",
             {0x05, 0x0C, 0xA4, 0x05, 0x01, 0xB4, 0x09, 0x01, 0xA1, 0x01, 0xC0},
             "000C:0001 "},
        Case{"LongItemSkipped",
             Concat(Bytes{0xFE, 0x02, 0x10, 0xAA, 0xBB}, sample::kCtrlDescriptor), "FF1C:0092#4 "},
        Case{"PhysicalAtTopIsNotAnInterface", {0x05, 0x01, 0x09, 0x01, 0xA1, 0x00, 0xC0}, ""},
        Case{"Empty", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Cut anywhere, a descriptor gives what lies before the cut and nothing
// past it.
TEST(CutDescriptors, KeepWhatCameBeforeTheFault) {
    const Bytes whole = Concat(sample::kCtrlDescriptor, sample::kOtherDescriptor);
    for (size_t n = 0; n <= whole.size(); ++n) {
        const Bytes cut(whole.begin(), whole.begin() + long(n));
        const auto found = ParseTopLevelCollections(cut);
        ASSERT_LE(found.size(), 4u) << n;
        if (n >= sample::kCtrlDescriptor.size()) {
            ASSERT_FALSE(found.empty()) << n;
            EXPECT_EQ(found[0].usagePage, 0xFF1C) << n;
            EXPECT_EQ(found[0].reportIds, Bytes{4}) << n;
        }
    }
    // A long item claiming more bytes than remain, and a Pop with nothing
    // pushed, end the parse.
    EXPECT_EQ(Describe(ParseTopLevelCollections(
                  Concat(sample::kCtrlDescriptor, Bytes{0xFE, 0x40, 0x00, 0x01}))),
              "FF1C:0092#4 ");
    EXPECT_EQ(Describe(ParseTopLevelCollections(Concat(Bytes{0xB4}, sample::kCtrlDescriptor))), "");
}

} // namespace
