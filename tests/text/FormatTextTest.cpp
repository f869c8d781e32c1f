/*
 * Checks FormatText, which fills a printf-style format with one int or one string, and
 * FormatConversions, which lists the conversions FormatText would fill. The first %d, %u, %x or
 * %X, with the -, 0, + and # flags and a width, takes an int, and %s takes a string. %% becomes %,
 * and any other sequence, a second conversion or one of the wrong type is copied unchanged.
 */
#include "core/text/FormatText.h"

#include <gtest/gtest.h>

using namespace t740;

namespace {

struct NumberCase {
    const char* format;
    int number;
    const char* expected;
};

// Names a failing case by its format and number in gtest's output.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '"' << c.format << "\", " << c.number;
}

class FormatNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FormatNumber, Formats) {
    EXPECT_EQ(FormatText(GetParam().format, GetParam().number), GetParam().expected);
}

// The %u case shows -1 read as an unsigned 32-bit value, 2^32 - 1 = 4294967295. In "%#d %+u" only
// the first conversion is filled.
INSTANTIATE_TEST_SUITE_P(
    Conversions, FormatNumber,
    ::testing::Values(NumberCase{"Key %d", 100, "Key 100"}, NumberCase{"%5d|", 42, "   42|"},
                      NumberCase{"%-5d|", 42, "42   |"}, NumberCase{"%05d", 42, "00042"},
                      NumberCase{"%+d", 5, "+5"}, NumberCase{"%u", -1, "4294967295"},
                      NumberCase{"%x", 255, "ff"}, NumberCase{"0x%04X", 255, "0x00FF"},
                      NumberCase{"%#x", 255, "0xff"}, NumberCase{"%#d %+u", 7, "7 %+u"}));

// Outside input: whatever the file says, only the one argument is read, and
// anything the formatter does not fill is written as it stands.
INSTANTIATE_TEST_SUITE_P(
    Hostile, FormatNumber,
    ::testing::Values(NumberCase{"%s%s%n%p", 7, "%s%s%n%p"}, NumberCase{"%n%d", 7, "%n7"},
                      NumberCase{"%d and %d", 1, "1 and %d"},
                      NumberCase{"%s then %d", 2, "%s then 2"},
                      NumberCase{"%ld %lld %hd", 7, "%ld %lld %hd"}, NumberCase{"%*d", 7, "%*d"},
                      NumberCase{"%.2f %.3d", 7, "%.2f %.3d"}, NumberCase{"%1000d", 7, "%1000d"},
                      NumberCase{"%0002147483648d", 7, "%0002147483648d"},
                      NumberCase{"100%% of %d", 3, "100% of 3"}, NumberCase{"50%", 7, "50%"},
                      NumberCase{"%", 7, "%"}, NumberCase{"%-", 7, "%-"}, NumberCase{"", 7, ""},
                      NumberCase{"%%d", 7, "%d"}, NumberCase{"%c%e%g%o%i", 7, "%c%e%g%o%i"}));

// 999 is the widest width taken: "%999d" of 1 gives 998 blanks and the digit, while "%1000d" in
// the Hostile cases stays as written.
TEST(FormatText, WidestWidthFits) {
    EXPECT_EQ(FormatText("%999d", 1), std::string(998, ' ') + "1");
}

TEST(FormatText, Texts) {
    EXPECT_EQ(FormatText("%s is not valid.", "/home/u/a b.kbp"), "/home/u/a b.kbp is not valid.");
    EXPECT_EQ(FormatText("« %s »", "x"), "« x »");
    EXPECT_EQ(FormatText("%s%s%n%p", "x"), "x%s%n%p");
    // With a string argument, the first %s is filled even after a %d, which is left because it
    // wants an int.
    EXPECT_EQ(FormatText("%d: %s", "x"), "%d: x");
    // The argument is never read as a format itself.
    EXPECT_EQ(FormatText("%s", "100%d %s %n"), "100%d %s %n");
    // Width counts characters, not bytes.
    EXPECT_EQ(FormatText("[%-6s]", "été"), "[été   ]");
    EXPECT_EQ(FormatText("[%4s]", "配置"), "[  配置]");
    EXPECT_EQ(FormatText("[%1s]", "long"), "[long]");
}

TEST(FormatText, Conversions) {
    EXPECT_EQ(FormatConversions("Key %d"), std::vector<char>{'d'});
    EXPECT_EQ(FormatConversions("100%% %s then %-4X"), (std::vector<char>{'s', 'X'}));
    // Unsupported conversions and a lone trailing % add nothing, so the list is empty.
    EXPECT_EQ(FormatConversions("%n %ld %.2f 50%"), std::vector<char>{});
}

} // namespace
