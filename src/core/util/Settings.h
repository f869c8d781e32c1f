// The per-user settings: what the registry holds for this program elsewhere,
// kept as INI files under $XDG_CONFIG_HOME with the same key, section and
// value names.
//
//   T740LMX/T740LMX.ini                                   the program key "Software\T740LMX"
//     [T740LMX]  dwLanguageId=dword:00000409
//   Brisvane_Quorell/Ardenfel T740LMX Mechanical Keyboard.ini
//     [PROFILES] PROFILE00=3, PROFILE01=..., Flip=0, ...   the application's own settings
//
// A value keeps its type, as a registry value does: a number written as a
// DWORD is stored as "dword:" and eight hex digits (the registry's text
// export form) and reads back as a DWORD; anything else is a string, quoted
// in the file when it would otherwise read back differently. Every read goes
// to the file; every write rewrites it atomically.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace t740 {

inline constexpr std::string_view kProgramKeyName = "Software\\T740LMX";
inline constexpr std::string_view kSettingsRootName = "Brisvane_Quorell";
inline constexpr std::string_view kApplicationTitle = "Ardenfel T740LMX Mechanical Keyboard";

enum class SettingType { Missing, Dword, String };

// One settings key: a section of one settings file.
class SettingsKey {
public:
    SettingsKey(std::filesystem::path file, std::string section);

    // "Software\T740LMX".
    static SettingsKey ProgramKey();
    // A section of the application's settings ("PROFILES").
    static SettingsKey AppSection(std::string_view section);

    const std::filesystem::path& File() const { return file_; }
    const std::string& Section() const { return section_; }

    // Missing also when the file cannot be read.
    SettingType TypeOf(std::string_view name) const;
    // Empty when missing or not a DWORD.
    std::optional<uint32_t> ReadDword(std::string_view name) const;
    // Empty when missing or not a string.
    std::optional<std::string> ReadString(std::string_view name) const;

    // False when the file cannot be written, or for a name (or string) that
    // an INI file cannot hold: a line break, '=' or blanks around the name.
    bool WriteDword(std::string_view name, uint32_t value) const;
    bool WriteString(std::string_view name, std::string_view value) const;

private:
    std::filesystem::path file_;
    std::string section_;
};

} // namespace t740
