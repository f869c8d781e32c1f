// Profile files to JSON and back: the same bytes, whatever the file holds.
#include "cli/ProfileJson.h"

#include "core/model/ProfileFile.h"
#include "core/model/TextConvert.h"

#include <gtest/gtest.h>

using namespace t740;
using namespace t740::cli;

namespace {

// A file as this system writes it: assignments in several tables, a G slot,
// a macro, and the text of a program assignment.
std::string OrdinaryFile() {
    ImageModel model;
    model.image = BlankImage();
    model.Record(0, 0x1E) = {kAssignKey, 0, 0x030, 0, 0};
    model.Record(2, 0x3B) = {kAssignProgram, 0, 0, 0, 0};
    model.strings.Set(StringTable::EntryOf(2, 0x3B), u"/usr/bin/xterm");
    model.Record(1, 257) = {kAssignMacro, 3, 1, 0, 0};
    MacroRecord m;
    m.id = 1;
    m.cycles = 3;
    SetMacroName(m, u"Fire");
    m.actionCount = 2;
    m.actions[0] = {120, 0x01E, kKeyPress};
    m.actions[1] = {0, 0x01E, kKeyRelease};
    model.macros.push_back(m);
    return SerializeImageFile(model);
}

// The same with every byte a reader might lose: header and device block
// bytes nobody interprets, reserved words, a name that is not clean text,
// actions past the count, and bytes after the declared end.
std::string OddFile() {
    std::string bytes = OrdinaryFile();
    // Writing through data() changes the string in place, so every later offset indexes the
    // serialized file that OrdinaryFile produced.
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    p[21] = 0x5A;
    p[30] = 1; // the flag
    std::array<uint8_t, kImageHeaderSize> header;
    std::copy_n(p, header.size(), header.begin());
    // The header bytes were just changed, so the checksum at byte 31 is recomputed over a copy of
    // the header; the round-trip test requires this file to pass ValidateImageBytes before
    // converting it.
    p[31] = ImageHeader::ChecksumOf(header);
    p[32 + 13] = 0x77;                  // the device block
    p[RecordOffset(3, 511) + 9] = 0x42; // reserved word of a record in the spare table
    // The macro block starts right after the fixed-size profile image; the offsets below imply
    // actions stored 8 bytes apart from offset 512, so 512 + 8 * 1999 lands in the last slot.
    const size_t macro = kProfileImageSize;
    p[macro + 2] = 0x00, p[macro + 3] = 0xD8; // "F", an unpaired surrogate,
    p[macro + 4] = 0x00;                      // the terminator, then "e" nobody reads
    p[macro + 501] = 9;                       // reserved byte
    p[macro + 512 + 8 * 1999] = 0x33;         // the last action, past the count
    // Bytes after the declared end must still come back from JSON, so the converter has to carry
    // them rather than drop them.
    bytes += "trailing bytes";
    return bytes;
}

TEST(ProfileJson, RoundTripsOrdinaryAndOddFilesByteForByte) {
    // Both files go through the same check: the odd one proves that bytes no field explains
    // survive along with the ordinary ones.
    for (const std::string& original : {OrdinaryFile(), OddFile()}) {
        ASSERT_EQ(ValidateImageBytes(original).result, kFileValid);
        const Json json = ProfileToJson(original);
        // Dumping to text and parsing it again makes the test cover what survives JSON text, not
        // just the in-memory Json value.
        const std::string text = json.dump(2);
        EXPECT_EQ(ProfileFromJson(Json::parse(text)), original);
    }
}

// An ordinary file yields readable names, such as key and action strings and the macro name, and
// none of the raw fields used only to preserve odd bytes.
TEST(ProfileJson, ShowsWhatPeopleRead) {
    const Json j = ProfileToJson(OrdinaryFile());
    EXPECT_EQ(j["format"], "t740lmx profile");
    EXPECT_FALSE(j.contains("deviceBlock"));
    const Json& records = j["tables"][0]["records"];
    const auto a = std::find_if(records.begin(), records.end(),
                                [](const Json& r) { return r["row"] == 0x1E; });
    ASSERT_NE(a, records.end());
    EXPECT_EQ((*a)["key"], "A");
    EXPECT_EQ((*a)["action"], "key:B");
    const Json& program = j["tables"][2]["records"];
    EXPECT_TRUE(std::any_of(program.begin(), program.end(),
                            [](const Json& r) { return r["action"] == "program:/usr/bin/xterm"; }));
    // The macro assignment was stored in table 1 at row 257, and the converter shows that row as
    // G2/A.
    const Json& g2 = j["tables"][1]["records"];
    EXPECT_TRUE(std::any_of(g2.begin(), g2.end(), [](const Json& r) {
        return r["key"] == "G2/A" && r["action"] == "macro:Fire";
    }));
    const Json& macro = j["macros"][0];
    EXPECT_EQ(macro["name"], "Fire");
    // nameUnits, unusedActions and trailing are absent because this file has nothing that needs
    // them, so they appear only for files like OddFile.
    EXPECT_FALSE(macro.contains("nameUnits"));
    EXPECT_EQ(macro["actions"][0]["key"], "A");
    EXPECT_EQ(macro["actions"][0]["state"], "down");
    EXPECT_EQ(macro["actions"][0]["delay"], 120);
    EXPECT_FALSE(macro.contains("unusedActions"));
    EXPECT_FALSE(j.contains("trailing"));
}

// The hand-written JSON leaves out strings, the device block, cycles and delay, and
// ProfileFromJson must supply defaults that still give a valid file.
TEST(ProfileJson, WrittenByHandItBecomesAValidFile) {
    const Json j = Json::parse(R"({
        "format": "t740lmx profile", "version": 1,
        "tables": [{"table": 1, "records": [{"row": 30, "kind": 2, "value": 48}]}],
        "macros": [{"id": 1, "name": "Hi", "actions": [{"key": "Num 7", "state": "down"}]}]
    })");
    const std::string bytes = ProfileFromJson(j);
    ASSERT_EQ(ValidateImageBytes(bytes).result, kFileValid);
    ImageModel model;
    ASSERT_TRUE(ParseImageFile(bytes, model));
    // Kind 2 in JSON becomes kAssignKey, and value 48 is the same 0x030 used in OrdinaryFile.
    EXPECT_EQ(model.Record(1, 30), (KeyAssignment{kAssignKey, 0, 48, 0, 0}));
    ASSERT_EQ(model.macros.size(), 1u);
    EXPECT_EQ(MacroName(model.macros[0]), u"Hi");
    // Cycles was not given, so the default is 1; the delay default shows as 0 below.
    EXPECT_EQ(model.macros[0].cycles, 1);
    EXPECT_EQ(model.macros[0].actions[0], (MacroAction{0, 0x047, kKeyPress}));
}

TEST(ProfileJson, RefusesWhatIsNotAProfile) {
    const char* bad[] = {
        R"([])",
        R"({"format": "something else", "version": 1})",
        R"({"format": "t740lmx profile", "version": 2})",
        R"({"format": "t740lmx profile", "version": 1, "tables": [{"table": 4}]})",
        R"({"format": "t740lmx profile", "version": 1, "tables": [{"table": 0, "records":
            [{"row": 1, "kind": 1}, {"row": 1, "kind": 2}]}]})",
        R"({"format": "t740lmx profile", "version": 1, "tables": [{"table": 0, "records":
            [{"row": 512, "kind": 1}]}]})",
        R"({"format": "t740lmx profile", "version": 1, "tables": [{"table": 0, "records":
            [{"row": 1, "kind": -1}]}]})",
        R"({"format": "t740lmx profile", "version": 1, "strings": "abc"})",
        R"({"format": "t740lmx profile", "version": 1, "deviceBlock": "00"})",
        R"({"format": "t740lmx profile", "version": 1, "flag": 2})",
        R"({"format": "t740lmx profile", "version": 1, "macros": [{"name": "no id"}]})",
        R"({"format": "t740lmx profile", "version": 1, "macros":
            [{"id": 1, "name": "x", "actions": [{"key": "Nope", "state": "down"}]}]})",
    };
    // The inputs cover a non-object, a wrong format or version, table 4, a duplicate row, row 512,
    // a negative kind, mistyped or bad fields, a macro without an id and an unknown key name, and
    // each must raise ProfileJsonError.
    for (const char* text : bad)
        EXPECT_THROW(ProfileFromJson(Json::parse(text)), ProfileJsonError) << text;
    // Extra bytes at the end are kept, but a file one byte short of its declared size is refused
    // when converting to JSON.
    std::string truncated = OrdinaryFile();
    truncated.resize(truncated.size() - 1);
    EXPECT_THROW(ProfileToJson(truncated), ProfileJsonError);
}

} // namespace
