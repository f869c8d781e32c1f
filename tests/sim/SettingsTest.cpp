/*
 * Checks that ParseSettings reads an item list into its fields and refuses the whole string when
 * any one item is bad. Items may be separated by commas, semicolons or spaces, numbers may be
 * decimal or 0x hex, and the error it returns names the faulty item.
 */
#include "sim/Settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace t740::sim;

namespace {

// socket=off is expected to yield an empty socket string, and the bare word absent sets a flag. An
// empty string parses to all-zero, all-false settings.
TEST(Settings, ReadsEveryItem) {
    std::string error;
    const auto s = ParseSettings("drop=2, wrong-command=1;busy=3 busy-fe=0x4,refuse=5,"
                                 "unplug-after=40,timing=1000,firmware=0x0103,"
                                 "macro-capacity=32,state=/tmp/k.state,socket=off,absent",
                                 &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->drop, 2);
    EXPECT_EQ(s->wrongCommand, 1);
    EXPECT_EQ(s->busy, 3);
    EXPECT_EQ(s->busyFE, 4);
    EXPECT_EQ(s->refuse, 5);
    EXPECT_EQ(s->unplugAfter, 40);
    EXPECT_EQ(s->timingUs, 1000u);
    EXPECT_EQ(s->firmware, 0x0103);
    EXPECT_EQ(s->macroCapacity, 32);
    EXPECT_EQ(s->stateFile, "/tmp/k.state");
    EXPECT_EQ(s->socket, "");
    EXPECT_TRUE(s->absent);
    const auto empty = ParseSettings("", &error);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->drop || empty->timingUs || empty->absent);
}

class BadSettings : public ::testing::TestWithParam<const char*> {};

// The prefix drop=1 is valid on its own, so any refusal here comes from the appended item alone.
TEST_P(BadSettings, AreRefusedWhole) {
    std::string error;
    EXPECT_FALSE(ParseSettings(std::string("drop=1,") + GetParam(), &error));
    EXPECT_FALSE(error.empty());
}

// Each value probes one bound: a missing or non-numeric value, a negative or fractional number,
// macro-capacity 256, a firmware past 16 bits, timing 2000000, and a count too large for any
// integer field.
INSTANTIATE_TEST_SUITE_P(Items, BadSettings,
                         ::testing::Values("bogus", "drop", "drop=", "drop=-1", "drop=x",
                                           "busy=1.5", "macro-capacity=256", "firmware=0x10000",
                                           "timing=2000000",
                                           "state=", "socket=", "refuse=99999999999999999999"));

// The error must name the second item, macro-capacity=300, not the first, valid one.
TEST(Settings, NamesTheFaultyItem) {
    std::string error;
    ParseSettings("timing=10,macro-capacity=300", &error);
    EXPECT_THAT(error, ::testing::HasSubstr("macro-capacity=300"));
}

} // namespace
