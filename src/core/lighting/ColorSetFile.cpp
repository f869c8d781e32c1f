/*
 * Reads and writes a profile's colour set file as INI text. The text is loaded once into an
 * IniFile held by the object, and every getter reads from that copy with a fixed default. Each
 * Store method changes only that copy. Each Set or Save method calls the matching Store and then
 * Save, which writes the whole text to the path and keeps the failure reason for SaveError. Sets
 * live in sections "Mode<n>", with the present set under PRESENTMODE and the names under MODENAME.
 */
#include "core/lighting/ColorSetFile.h"

#include "core/util/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace t740 {

namespace {

std::string SetSection(int set) {
    return "Mode" + std::to_string(set);
}

// ParseInt is used for the present set and the tool; an out-of-range value saturates instead of
// wrapping.
int ParseInt(const std::string& text) {
    // Leading number only, as the classic string-to-int reads it: "12abc" is
    // 12, "abc" is 0.
    errno = 0;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    // strtol reports overflow only through errno, so it is cleared just before the call.
    if (errno == ERANGE) return v < 0 ? INT32_MIN : INT32_MAX;
    return int(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

} // namespace

std::filesystem::path ColorSetFilePath(const std::filesystem::path& folder, int profile) {
    return folder / ("UserDengColor_" + std::to_string(profile) + ".userd");
}

ParsedColor ParseColorValue(const std::string& text) {
    int parts[4] = {0, 0, 0, 0};
    const char* p = text.c_str();
    // Reads up to four comma-separated numbers. For example "300, 20,abc" gives 256 (clamped),
    // then 20 (strtol skips the leading space), then stops at "abc": colour 255,20,0 and flag 0.
    for (int i = 0; i < 4 && *p; ++i) {
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(p, &end, 10);
        if (end == p) break; // not a number: it and the rest read as 0
        // Values are first held to -1..256, so an out-of-range flag still differs from 0 and 1;
        // only the colour parts are later held to 0..255.
        parts[i] = errno == ERANGE ? (v < 0 ? -1 : 256) : int(std::clamp<long>(v, -1, 256));
        p = end;
        while (*p == ' ' || *p == '\t') ++p;
        // A part not followed by a comma ends the parse; later parts stay 0.
        if (*p != ',') break;
        ++p;
    }
    auto component = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
    return ParsedColor{MakeColor(component(parts[0]), component(parts[1]), component(parts[2])),
                       parts[3]};
}

std::string FormatColorValue(Color c) {
    return std::to_string(Red(c)) + "," + std::to_string(Green(c)) + "," + std::to_string(Blue(c));
}

// The flag overload writes the fourth field that KeyEntry reads back as followsBase.
std::string FormatColorValue(Color c, int flag) {
    return FormatColorValue(c) + "," + std::to_string(flag);
}

ColorSetFile::ColorSetFile(std::filesystem::path path)
    : path_(std::move(path)), ini_(IniFile::Load(path_)) {}

ColorSetFile::ColorSetFile(std::filesystem::path path, IniFile content)
    : path_(std::move(path)), ini_(std::move(content)) {}

bool ColorSetFile::Save() {
    // Cleared first so that SaveError never reports an earlier failure after a save that
    // succeeded.
    saveError_.clear();
    return ini_.Save(path_, &saveError_);
}

int ColorSetFile::PresentSet() const {
    return ParseInt(ini_.Get("PRESENTMODE", "mode", "0"));
}

bool ColorSetFile::SetPresentSet(int set) {
    StorePresentSet(set);
    return Save();
}

void ColorSetFile::StorePresentSet(int set) {
    ini_.Set("PRESENTMODE", "mode", std::to_string(set));
}

// A set with no stored name reads as "0".
std::string ColorSetFile::SetName(int set) const {
    return ini_.Get("MODENAME", std::to_string(set), "0");
}

bool ColorSetFile::SetSetName(int set, const std::string& name) {
    StoreSetName(set, name);
    return Save();
}

void ColorSetFile::StoreSetName(int set, const std::string& name) {
    ini_.Set("MODENAME", std::to_string(set), name);
}

// A missing set section reads as tool 0 with black base and brush colours.
ColorSetSettings ColorSetFile::Settings(int set) const {
    const std::string section = SetSection(set);
    ColorSetSettings s;
    s.tool = ParseInt(ini_.Get(section, "tool", "0"));
    s.baseColor = ParseColorValue(ini_.Get(section, "jcolor", "0,0,0")).color;
    s.brushColor = ParseColorValue(ini_.Get(section, "color", "0,0,0")).color;
    return s;
}

bool ColorSetFile::SaveColorSetSettings(int set, const ColorSetSettings& s) {
    StoreColorSetSettings(set, s);
    return Save();
}

void ColorSetFile::StoreColorSetSettings(int set, const ColorSetSettings& s) {
    const std::string section = SetSection(set);
    ini_.Set(section, "tool", std::to_string(s.tool));
    ini_.Set(section, "jcolor", FormatColorValue(s.baseColor));
    ini_.Set(section, "color", FormatColorValue(s.brushColor));
}

KeyColorEntry ColorSetFile::KeyEntry(int set, int position) const {
    const ParsedColor p =
        ParseColorValue(ini_.Get(SetSection(set), std::to_string(position), "255,0,0,1"));
    return KeyColorEntry{p.color, p.flag == 1};
}

void ColorSetFile::StoreKeyColor(int set, int position, const KeyColorEntry& e) {
    // followsBase converts to 1 or 0, which KeyEntry reads back with flag == 1.
    ini_.Set(SetSection(set), std::to_string(position), FormatColorValue(e.color, e.followsBase));
}

bool ColorSetFile::SaveKeyColor(int set, int position, const KeyColorEntry& e) {
    StoreKeyColor(set, position, e);
    return Save();
}

bool InstallColorSetFiles(const std::filesystem::path& folder,
                          const std::filesystem::path& templateFile) {
    std::string bytes;
    // An unreadable template writes no profile file.
    if (!ReadWholeFile(templateFile, bytes)) return false;
    bool ok = true;
    // All three files are attempted even after one fails; the result is false if any write failed.
    for (int p = 0; p < 3; ++p) ok &= WriteFileAtomically(ColorSetFilePath(folder, p), bytes);
    return ok;
}

} // namespace t740
