/*
 * Tests how key names and conversions behave against a fake text source. KeyName looks up a key
 * row's text key and falls back to the UNKNOWN_KEY format filled with the decimal code. GetKeyName
 * copies a name into a caller's buffer of a given size. ListIndexName maps editor list places. The
 * UTF-8 and UTF-16 converters are also tested.
 */
#include "core/model/KeyNames.h"

#include "FakeTexts.h"
#include "core/model/TextConvert.h"

#include <gtest/gtest.h>

using namespace t740;

namespace {

class KeyNames : public ::testing::Test {
protected:
    KeyNames() {
        // A key present with empty text (SysReq) and keys absent from this table exercise the two
        // fallbacks below.
        texts.texts = {{"UNKNOWN_KEY", "Key %d"},
                       {"IDS_KEYBOARD_A", "A"},
                       {"IDS_KEYBOARD_UP", "\xE2\x86\x91 Up"},
                       {"IDS_KEYBOARD_SYSREQ", ""}};
    }
    test::FakeTexts texts;
};

TEST_F(KeyNames, TextOfTheRowOrUnknownWithTheCode) {
    EXPECT_EQ(KeyName(texts, 0x01E), u"A");
    EXPECT_EQ(KeyName(texts, 0x148), u"\u2191 Up");
    EXPECT_EQ(KeyName(texts, 0x064), u"Key 100"); // F13 has no text key
    EXPECT_EQ(KeyName(texts, 0x054), u"Key 84");  // empty text
    EXPECT_EQ(KeyName(texts, 0x055), u"Key 85");  // empty row
    // G slot codes have no table row, so they get the unknown format too. Mute's text key is
    // absent from the fake table and comes back as the key string itself.
    EXPECT_EQ(KeyName(texts, 0x205), u"Key 517"); // G slot
    EXPECT_EQ(KeyName(texts, 0x120), u"MEDIA_MUTE_8");
}

TEST_F(KeyNames, UnknownKeyFormatCannotReadMoreArguments) {
    // Only one integer conversion, here %04X, receives the code. %s, the later %d and %n stay as
    // literal text, so the format cannot pull further arguments.
    texts.texts["UNKNOWN_KEY"] = "%s #%04X %d %n";
    EXPECT_EQ(KeyName(texts, 0x064), u"%s #0064 %d %n");
}

TEST_F(KeyNames, BufferIsCutAndTerminated) {
    char16_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), u'x');
    // The size counts the terminator: 4 gives "Key" plus a null and leaves buffer[4] untouched.
    // Size 0 writes nothing, and size 1 writes only the null.
    GetKeyName(texts, 0x064, buffer, 4);
    EXPECT_EQ(std::u16string(buffer), u"Key");
    EXPECT_EQ(buffer[4], u'x');
    GetKeyName(texts, 0x01E, buffer, 8);
    EXPECT_EQ(std::u16string(buffer), u"A");
    buffer[0] = u'x';
    GetKeyName(texts, 0x01E, buffer, 0);
    EXPECT_EQ(buffer[0], u'x');
    GetKeyName(texts, 0x01E, buffer, 1);
    EXPECT_EQ(buffer[0], u'\0');
}

TEST_F(KeyNames, ListIndexNames) {
    EXPECT_EQ(ListIndexName(texts, 0), u"A");
    EXPECT_EQ(ListIndexName(texts, 103), u"IDS_KEYBOARD_RSHIFT");
    // Places 96 and 106 are gaps in the list, 112 is past its end, and -1 is negative, so all four
    // give an empty name.
    EXPECT_EQ(ListIndexName(texts, 96), u"");
    EXPECT_EQ(ListIndexName(texts, 106), u"");
    EXPECT_EQ(ListIndexName(texts, 112), u"");
    EXPECT_EQ(ListIndexName(texts, -1), u"");
}

TEST(Utf, ConvertsBothWaysAndReplacesBadBytes) {
    EXPECT_EQ(Utf8ToUtf16("a\xC3\xA9\xE2\x86\x91\xF0\x9F\x98\x80"), u"a\u00E9\u2191\U0001F600");
    EXPECT_EQ(Utf16ToUtf8(u"a\u00E9\u2191\U0001F600"), "a\xC3\xA9\xE2\x86\x91\xF0\x9F\x98\x80");
    // Each bad sequence becomes one U+FFFD: a stray 0xFF, a cut-short 3-byte form, an overlong
    // null and an encoded surrogate. A lone UTF-16 surrogate becomes EF BF BD.
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xE2\x86"), u"\uFFFD");     // cut short
    EXPECT_EQ(Utf8ToUtf16("\xC0\x80x"), u"\uFFFDx");   // overlong
    EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD"); // surrogate
    EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
}

} // namespace
