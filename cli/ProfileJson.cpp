/*
 * Converts a profile image file to a JSON document and back. ProfileToJson checks the header,
 * parses the file into an ImageModel, and writes the non-default records of each table, every
 * macro, and hex text for the header's reserved bytes, the device block, the string area and any
 * trailing bytes when these are not default. ProfileFromJson checks every field, rebuilds the
 * model, encodes a new header from the content, then writes the image, the macro records, the
 * strings and the trailing bytes in that order. Fields that are normally zero appear only when
 * they are set, so bytes the model does not interpret can still be written back. Every bad input
 * throws ProfileJsonError through Refuse.
 */
#include "cli/ProfileJson.h"

#include "cli/Actions.h"
#include "core/model/KeyMap.h"
#include "core/model/KeyTable.h"
#include "core/model/MacroText.h"
#include "core/model/ProfileFile.h"
#include "core/model/TextConvert.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace t740::cli {

namespace {

// The header's reserved range: 10 bytes starting at offset 20.
constexpr size_t kHeaderReservedAt = 20;
constexpr size_t kHeaderReservedSize = 10; // bytes 20-29, not interpreted

[[noreturn]] void Refuse(const std::string& why) {
    throw ProfileJsonError(why);
}

// Two lowercase digits per byte with no separators: {0x0A, 0xFF} gives "0aff".
std::string Hex(const uint8_t* bytes, size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

// Accepts digits in either case and returns the raw bytes in a std::string; an empty string gives
// an empty result. An odd length is refused before any digit is read.
std::string Unhex(const Json& value, const char* what) {
    if (!value.is_string()) Refuse(std::string(what) + " must be a string of hex digits");
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() % 2) Refuse(std::string(what) + " has an odd number of hex digits");
    // Refuse never returns, so the lambda cannot fall off its end.
    auto digit = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        Refuse(std::string(what) + " holds a character that is not a hex digit");
    };
    std::string bytes(text.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(digit(text[2 * i]) << 4 | digit(text[2 * i + 1]));
    return bytes;
}

template <size_t N> bool AllZero(const std::array<uint8_t, N>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// An unsigned field of at most `max`; `fallback` when it is absent.
uint64_t Number(const Json& object, const char* name, uint64_t max, uint64_t fallback,
                const std::string& where) {
    // An absent field gives fallback. A present one must be a non-negative JSON integer no larger
    // than max, so a negative number, a fraction or a string is refused: a delay of 40010 against
    // a max of 40000 fails.
    const auto it = object.find(name);
    if (it == object.end()) return fallback;
    if (!it->is_number_unsigned() || it->get<uint64_t>() > max)
        Refuse(where + ": \"" + name + "\" must be a whole number from 0 to " +
               std::to_string(max));
    return it->get<uint64_t>();
}
uint64_t Required(const Json& object, const char* name, uint64_t max, const std::string& where) {
    // Absence is refused here, so Number's fallback of 0 is never used.
    if (!object.contains(name)) Refuse(where + " lacks \"" + name + "\"");
    return Number(object, name, max, 0, where);
}

const Json& ArrayField(const Json& object, const char* name, const std::string& where) {
    // An absent field gives a static empty array, so callers loop zero times and the reference
    // stays valid.
    static const Json kEmpty = Json::array();
    const auto it = object.find(name);
    if (it == object.end()) return kEmpty;
    if (!it->is_array()) Refuse(where + ": \"" + name + "\" must be an array");
    return *it;
}

// What a person calls a record's row: the key's name, or its G key and layer.
std::string RowLabel(KeyRow row) {
    // A key-table row gets a label only when its code maps back to itself and is not 0. Slot rows
    // give "G<n>/A" or "G<n>/B": kFirstSlotRow + 2 gives "G3/A". Any other row gets an empty
    // string, and its JSON then has no "key".
    if (row < kKeyTableRows) {
        const KeyCode key = KeyCodeOfRow(row);
        return KeyInfoOfCode(key).code == key && key != 0 ? KeyLabel(key) : std::string();
    }
    if (row >= kFirstSlotRow && row < kFirstLayerBSlotRow)
        return "G" + std::to_string(row - kFirstSlotRow + 1) + "/A";
    if (row >= kFirstLayerBSlotRow && row < kFirstLayerBSlotRow + kSlotsPerLayer)
        return "G" + std::to_string(row - kFirstLayerBSlotRow + 1) + "/B";
    return {};
}

Json ActionJson(const MacroAction& a) {
    Json j;
    j["key"] = KeyLabel(a.key);
    j["code"] = a.key;
    // A state that is neither press nor release is written as its raw number.
    if (a.state == kKeyPress)
        j["state"] = "down";
    else if (a.state == kKeyRelease)
        j["state"] = "up";
    else
        j["state"] = a.state;
    j["delay"] = a.delay;
    return j;
}

// "code", when present, takes precedence over "key", which is looked up by name. "state" is
// required and must be "down" or "up", and "delay" defaults to 0 with kMaxMacroDelay as its limit.
MacroAction ActionFromJson(const Json& j, const std::string& where) {
    if (!j.is_object()) Refuse(where + " must be an object");
    MacroAction a;
    if (j.contains("code")) {
        a.key = KeyCode(Number(j, "code", 0xFFFF, 0, where));
    } else {
        const auto name = j.find("key");
        if (name == j.end() || !name->is_string()) Refuse(where + " lacks \"code\"");
        const auto key = FindKey(name->get<std::string>());
        if (!key) Refuse(where + ": unknown key \"" + name->get<std::string>() + "\"");
        a.key = *key;
    }
    const auto state = j.find("state");
    if (state == j.end()) Refuse(where + " lacks \"state\"");
    if (state->is_string() && state->get<std::string>() == "down")
        a.state = kKeyPress;
    else if (state->is_string() && state->get<std::string>() == "up")
        a.state = kKeyRelease;
    else
        Refuse(where + ": \"state\" must be down or up");
    a.delay = uint32_t(Number(j, "delay", kMaxMacroDelay, 0, where));
    return a;
}

Json MacroJson(const MacroRecord& m) {
    Json j;
    j["id"] = m.id;
    const std::u16string name = MacroName(m);
    j["name"] = Utf16ToUtf8(name);
    // The name field as the text would rebuild it; anything else in it (an
    // unpaired surrogate, units after the terminator) is kept unit by unit.
    MacroRecord rebuilt;
    // "nameUnits" is written only when encoding the decoded text again does not give back the same
    // name field. Trailing zero units are trimmed from it.
    SetMacroName(rebuilt, Utf8ToUtf16(Utf16ToUtf8(name)));
    if (rebuilt.name != m.name) {
        size_t used = m.name.size();
        while (used > 0 && m.name[used - 1] == 0) --used;
        j["nameUnits"] = std::vector<uint16_t>(m.name.begin(), m.name.begin() + long(used));
    }
    j["cycles"] = m.cycles;
    j["playMode"] = m.playMode;
    j["new"] = m.isNew;
    if (m.reserved) j["reserved"] = m.reserved;
    if (m.reserved2) j["reserved2"] = m.reserved2;
    const std::span<const MacroAction> actions = MacroActions(m);
    // "actionCount" is written only when it differs from the number of actions MacroActions gives.
    if (m.actionCount != actions.size()) j["actionCount"] = m.actionCount;
    Json list = Json::array();
    for (const MacroAction& a : actions) list.push_back(ActionJson(a));
    j["actions"] = std::move(list);
    // Entries past the count mean nothing, but a file may hold them.
    size_t end = m.actions.size();
    while (end > actions.size() && m.actions[end - 1] == MacroAction{}) --end;
    if (end > actions.size()) {
        Json unused = Json::array();
        for (size_t i = actions.size(); i < end; ++i) unused.push_back(ActionJson(m.actions[i]));
        j["unusedActions"] = std::move(unused);
    }
    return j;
}

MacroRecord MacroFromJson(const Json& j, const std::string& where) {
    if (!j.is_object()) Refuse(where + " must be an object");
    MacroRecord m;
    m.id = uint16_t(Required(j, "id", 0xFFFF, where));
    // "nameUnits" takes precedence over "name". Units not given stay 0.
    if (const auto units = j.find("nameUnits"); units != j.end()) {
        if (!units->is_array() || units->size() > m.name.size())
            Refuse(where + ": \"nameUnits\" must be an array of at most 250 numbers");
        for (size_t i = 0; i < units->size(); ++i) {
            const Json& u = (*units)[i];
            if (!u.is_number_unsigned() || u.get<uint64_t>() > 0xFFFF)
                Refuse(where + ": \"nameUnits\" holds a value that is not a UTF-16 unit");
            m.name[i] = char16_t(u.get<uint64_t>());
        }
    } else {
        const auto name = j.find("name");
        if (name == j.end() || !name->is_string()) Refuse(where + " lacks \"name\"");
        SetMacroName(m, Utf8ToUtf16(name->get<std::string>()));
    }
    // cycles defaults to 1 when it is absent.
    m.cycles = uint8_t(Number(j, "cycles", 0xFF, 1, where));
    m.playMode = uint16_t(Number(j, "playMode", 0xFFFF, 0, where));
    m.isNew = uint16_t(Number(j, "new", 0xFFFF, 0, where));
    m.reserved = uint8_t(Number(j, "reserved", 0xFF, 0, where));
    m.reserved2 = uint16_t(Number(j, "reserved2", 0xFFFF, 0, where));
    const Json& actions = ArrayField(j, "actions", where);
    const Json& unused = ArrayField(j, "unusedActions", where);
    // Counted and unused actions together must fit the fixed action array.
    if (actions.size() + unused.size() > kMaxMacroActions)
        Refuse(where + " holds more than 2000 actions");
    size_t i = 0;
    for (const Json& a : actions)
        m.actions[i] = ActionFromJson(a, where + " action " + std::to_string(i + 1)), ++i;
    // Read after the counted actions are filled, so it defaults to their number. The unused ones
    // are stored after them, and i keeps counting, so with 3 actions the first unused one is
    // called "unused action 4" in messages.
    m.actionCount = uint16_t(Number(j, "actionCount", 0xFFFF, actions.size(), where));
    for (const Json& a : unused)
        m.actions[i] = ActionFromJson(a, where + " unused action " + std::to_string(i + 1)), ++i;
    return m;
}

// Writes the row, the key label when there is one, a description of the action and the raw kind,
// value and extra. The reserved fields are written only when they are nonzero.
Json RecordJson(const KeyAssignment& r, const ImageModel& model, int table, KeyRow row) {
    Json j;
    j["row"] = row;
    if (std::string label = RowLabel(row); !label.empty()) j["key"] = std::move(label);
    j["action"] = DescribeAssignment(r, model, table, row);
    j["kind"] = r.kind;
    j["value"] = r.value;
    j["extra"] = r.extra;
    if (r.reserved1) j["reserved1"] = r.reserved1;
    if (r.reserved2) j["reserved2"] = r.reserved2;
    return j;
}

} // namespace

Json ProfileToJson(std::string_view bytes) {
    // The size is checked three times before parsing: against the fixed image size, then the
    // header's own check, then the header's declared total.
    if (bytes.size() < kProfileImageSize) Refuse("the file is shorter than a profile image");
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    std::array<uint8_t, kImageHeaderSize> headerBytes;
    std::copy_n(p, kImageHeaderSize, headerBytes.begin());
    const ImageHeader h = ImageHeader::Decode(headerBytes);
    if (!h.Valid(headerBytes)) Refuse("the file is not a profile file");
    if (bytes.size() < h.totalSize) Refuse("the file is shorter than its header declares");

    // The model gives the records' texts for the action names.
    ImageModel model;
    std::string error;
    if (!ParseImageFile(bytes, model, &error)) Refuse(error);

    Json j;
    j["format"] = kProfileJsonFormat;
    j["version"] = kProfileJsonVersion;
    j["flag"] = h.flag;
    // Copies bytes 20 to 29 of the raw header, and they are written as hex only if any of them is
    // nonzero.
    const std::array<uint8_t, kHeaderReservedSize> reserved = [&] {
        std::array<uint8_t, kHeaderReservedSize> r{};
        std::copy_n(p + kHeaderReservedAt, r.size(), r.begin());
        return r;
    }();
    if (!AllZero(reserved)) j["headerReserved"] = Hex(reserved.data(), reserved.size());
    // The device block is written only when it differs from DeviceBlockBytes().
    if (model.image.deviceBlock != DeviceBlockBytes())
        j["deviceBlock"] = Hex(model.image.deviceBlock.data(), model.image.deviceBlock.size());

    Json tables = Json::array();
    for (int t = 0; t < kImageTableCount; ++t) {
        Json records = Json::array();
        for (KeyRow row = 0; row < kAssignmentRows; ++row) {
            const KeyAssignment& r = model.Record(t, row);
            // Records equal to a default-constructed one are left out, so each table lists only
            // the rows that are set.
            if (r != KeyAssignment{}) records.push_back(RecordJson(r, model, t, row));
        }
        Json table;
        table["table"] = t;
        table["records"] = std::move(records);
        tables.push_back(std::move(table));
    }
    j["tables"] = std::move(tables);

    Json macros = Json::array();
    for (const MacroRecord& m : model.macros) macros.push_back(MacroJson(m));
    j["macros"] = std::move(macros);

    // The string area follows the image and the macro records: with 2 macros it starts at
    // kProfileImageSize + 2 × kMacroRecordSize. Bytes past totalSize are kept as "trailing".
    const size_t stringsAt = kProfileImageSize + size_t(h.macroCount) * kMacroRecordSize;
    if (h.stringBytes) j["strings"] = Hex(p + stringsAt, h.stringBytes);
    if (bytes.size() > h.totalSize)
        j["trailing"] = Hex(p + h.totalSize, bytes.size() - h.totalSize);
    return j;
}

std::string ProfileFromJson(const Json& j) {
    if (!j.is_object()) Refuse("the JSON is not an object");
    // "format" must match exactly, and "version" must equal kProfileJsonVersion; a missing version
    // counts as 0.
    if (j.value("format", std::string()) != kProfileJsonFormat)
        Refuse("the JSON is not a profile (\"format\" must be \"" +
               std::string(kProfileJsonFormat) + "\")");
    if (Number(j, "version", 0xFFFF, 0, "the profile") != kProfileJsonVersion)
        Refuse("the profile's \"version\" must be " + std::to_string(kProfileJsonVersion));

    ImageModel model;
    // The device block defaults to DeviceBlockBytes(). One that is given must decode to exactly
    // kDeviceBlockSize bytes.
    model.image.deviceBlock = DeviceBlockBytes();
    if (const auto block = j.find("deviceBlock"); block != j.end()) {
        const std::string bytes = Unhex(*block, "\"deviceBlock\"");
        if (bytes.size() != kDeviceBlockSize) Refuse("\"deviceBlock\" must be 32 bytes");
        std::memcpy(model.image.deviceBlock.data(), bytes.data(), bytes.size());
    }
    for (const Json& table : ArrayField(j, "tables", "the profile")) {
        if (!table.is_object()) Refuse("a table must be an object");
        const int t = int(Required(table, "table", kImageTableCount - 1, "a table"));
        const std::string where = "table " + std::to_string(t);
        // seen catches a row given twice within one table object.
        std::array<bool, kAssignmentRows> seen{};
        for (const Json& record : ArrayField(table, "records", where)) {
            if (!record.is_object()) Refuse(where + ": a record must be an object");
            const KeyRow row =
                KeyRow(Required(record, "row", kAssignmentRows - 1, where + " record"));
            const std::string at = where + " row " + std::to_string(row);
            if (seen[row]) Refuse(at + " is given twice");
            seen[row] = true;
            KeyAssignment& r = model.Record(t, row);
            r.kind = uint16_t(Required(record, "kind", 0xFFFF, at));
            r.value = uint32_t(Number(record, "value", 0xFFFFFFFF, 0, at));
            r.extra = uint16_t(Number(record, "extra", 0xFFFF, 0, at));
            r.reserved1 = uint32_t(Number(record, "reserved1", 0xFFFFFFFF, 0, at));
            r.reserved2 = uint32_t(Number(record, "reserved2", 0xFFFFFFFF, 0, at));
            // A profile file may hold such a record; one written by hand is a mistake.
            if (const std::string why = RecordProblem(r); !why.empty()) Refuse(at + ": " + why);
        }
    }
    const Json& macros = ArrayField(j, "macros", "the profile");
    // At most kMaxMacros macros are accepted.
    if (macros.size() > kMaxMacros) Refuse("a profile holds at most 100 macros");
    for (size_t i = 0; i < macros.size(); ++i)
        model.macros.push_back(MacroFromJson(macros[i], "macro " + std::to_string(i + 1)));

    const std::string strings =
        j.contains("strings") ? Unhex(j["strings"], "\"strings\"") : std::string();
    const std::string trailing =
        j.contains("trailing") ? Unhex(j["trailing"], "\"trailing\"") : std::string();
    // Bounds the string area so that totalSize still fits in 32 bits even with the largest number
    // of macros.
    if (strings.size() > 0xFFFFFFFFu - kProfileImageSize - kMaxMacros * kMacroRecordSize)
        Refuse("\"strings\" is too long");

    // The header is built anew: the macro count, string size and total size come from the content,
    // not from the JSON, and the flag may only be 0 or 1.
    ImageHeader h;
    h.macroCount = uint16_t(model.macros.size());
    h.stringBytes = uint32_t(strings.size());
    h.totalSize =
        uint32_t(kProfileImageSize + model.macros.size() * kMacroRecordSize + strings.size());
    h.flag = uint8_t(Number(j, "flag", 1, 0, "the profile"));
    std::array<uint8_t, kImageHeaderSize> header = h.Encode();
    if (const auto reserved = j.find("headerReserved"); reserved != j.end()) {
        const std::string bytes = Unhex(*reserved, "\"headerReserved\"");
        if (bytes.size() != kHeaderReservedSize) Refuse("\"headerReserved\" must be 10 bytes");
        std::memcpy(header.data() + kHeaderReservedAt, bytes.data(), bytes.size());
        // The checksum at byte 31 is computed again over the header with the reserved bytes in
        // place.
        header[31] = ImageHeader::ChecksumOf(header);
    }
    model.image.header = header;

    // The output starts as totalSize zero bytes. The image, the macro records in list order and
    // the strings are written into it, and the trailing bytes are appended past totalSize.
    std::string out(h.totalSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    WriteProfileImage(model.image, std::span<uint8_t, kProfileImageSize>(p, kProfileImageSize));
    for (size_t i = 0; i < model.macros.size(); ++i)
        WriteMacroRecord(model.macros[i],
                         std::span<uint8_t, kMacroRecordSize>(
                             p + kProfileImageSize + i * kMacroRecordSize, kMacroRecordSize));
    std::memcpy(p + kProfileImageSize + model.macros.size() * kMacroRecordSize, strings.data(),
                strings.size());
    out += trailing;
    return out;
}

} // namespace t740::cli
