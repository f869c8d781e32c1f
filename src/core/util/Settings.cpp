/*
 * Stores typed settings values in INI sections. Each read loads the file afresh and inspects the
 * raw value; each write loads the file, changes one value and saves it under a process-wide mutex.
 * DWORDs are text of the form "dword:" plus hex digits. Strings that could be taken for that form,
 * or that would lose blanks or quotes on reading, are written in quotes so that IniFile::Get gives
 * them back unchanged.
 */
#include "core/util/Settings.h"

#include "core/util/IniFile.h"
#include "core/util/Paths.h"

#include <cstdio>
#include <mutex>
#include <strings.h>

namespace t740 {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDwordPrefix = "dword:";

// Writers of the same process take turns, so that two changes to one file
// never overwrite each other.
std::mutex writeLock;

// Compares without case, so "DWORD:0000000A" also counts.
bool StartsWithDwordPrefix(std::string_view v) {
    return v.size() >= kDwordPrefix.size() &&
           strncasecmp(v.data(), kDwordPrefix.data(), kDwordPrefix.size()) == 0;
}

// Accepts one to eight hex digits of either case, so the value always fits in 32 bits.
// "dword:00000409" reads as 0x409, that is 1033; a ninth digit, a sign or a leading quote gives no
// number.
std::optional<uint32_t> ParseDword(std::string_view raw) {
    if (!StartsWithDwordPrefix(raw)) return std::nullopt;
    const std::string_view digits = raw.substr(kDwordPrefix.size());
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        value = value << 4 | uint32_t(d);
    }
    return value;
}

// Quotes a string whose plain form would read back as something else:
// surrounding blanks or quotes would be dropped, and "dword:..." would read
// as a number.
std::string EncodeString(std::string_view v) {
    const bool blankEdge = !v.empty() && (v.front() == ' ' || v.front() == '\t' ||
                                          v.back() == ' ' || v.back() == '\t');
    const bool quoted =
        v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
    // " a" is written inside quotes that Get strips, so " a" comes back. "dword:1" is quoted too,
    // so its raw form no longer starts with the prefix and it reads back as a string.
    if (blankEdge || quoted || StartsWithDwordPrefix(v)) return "\"" + std::string(v) + "\"";
    return std::string(v);
}

bool WriteValue(const fs::path& file, const std::string& section, std::string_view name,
                const std::string& encoded) {
    // Held across load and save so that two writers in this process cannot both load the old file
    // and each drop the other's change; other processes are not covered.
    std::lock_guard<std::mutex> lock(writeLock);
    std::error_code ec;
    IniFile ini = IniFile::Load(file);
    // A file that is there but cannot be read must not be replaced by one
    // holding only this value.
    if (!ini.Loaded() && fs::exists(file, ec)) return false;
    if (!ini.Set(section, name, encoded)) return false;
    // Its error is ignored; the result of Save decides what the write returns.
    fs::create_directories(file.parent_path(), ec);
    return ini.Save(file);
}

} // namespace

SettingsKey::SettingsKey(fs::path file, std::string section)
    : file_(std::move(file)), section_(std::move(section)) {}

SettingsKey SettingsKey::ProgramKey() {
    // The program key has its own folder and file, named after the program, apart from the
    // application's settings file.
    return SettingsKey(ConfigHome() / "T740LMX" / "T740LMX.ini", "T740LMX");
}

SettingsKey SettingsKey::AppSection(std::string_view section) {
    return SettingsKey(ConfigHome() / std::string(kSettingsRootName) /
                           (std::string(kApplicationTitle) + ".ini"),
                       std::string(section));
}

SettingType SettingsKey::TypeOf(std::string_view name) const {
    // Looks at the raw value with quotes kept, so a quoted "dword:..." string counts as a String.
    const auto raw = IniFile::Load(file_).GetRaw(section_, name);
    if (!raw) return SettingType::Missing;
    return ParseDword(*raw) ? SettingType::Dword : SettingType::String;
}

std::optional<uint32_t> SettingsKey::ReadDword(std::string_view name) const {
    const auto raw = IniFile::Load(file_).GetRaw(section_, name);
    return raw ? ParseDword(*raw) : std::nullopt;
}

std::optional<std::string> SettingsKey::ReadString(std::string_view name) const {
    const IniFile ini = IniFile::Load(file_);
    const auto raw = ini.GetRaw(section_, name);
    // The raw value decides the type; Get then returns the string with the surrounding blanks and
    // one pair of quotes removed.
    if (!raw || ParseDword(*raw)) return std::nullopt;
    return ini.Get(section_, name);
}

bool SettingsKey::WriteDword(std::string_view name, uint32_t value) const {
    char text[16];
    // Eight lowercase hex digits: 1033 gives "dword:00000409". The 14 characters and the
    // terminator fit in text.
    std::snprintf(text, sizeof text, "dword:%08x", unsigned(value));
    return WriteValue(file_, section_, name, text);
}

bool SettingsKey::WriteString(std::string_view name, std::string_view value) const {
    return WriteValue(file_, section_, name, EncodeString(value));
}

} // namespace t740
