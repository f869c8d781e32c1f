// INI files with the semantics of the classic profile-string functions:
// section and key names compare case-insensitively, the first match wins,
// blanks around a value and one pair of quotes are dropped, and a write
// keeps the rest of the file. Files are UTF-8. Language, skin, colour set
// and settings files all go through this one reader.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace t740 {

class IniFile {
public:
    IniFile();
    ~IniFile();
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) noexcept;

    // A missing or unreadable file gives an empty IniFile whose Loaded() is false.
    static IniFile Load(const std::filesystem::path& path);
    static IniFile Parse(std::string_view text);
    bool Loaded() const { return loaded_; }

    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    std::string Get(std::string_view section, std::string_view key,
                    std::string_view fallback) const;
    // The value as it stands in the file, blanks trimmed but quotes kept:
    // for readers that give quoting a meaning of their own.
    std::optional<std::string> GetRaw(std::string_view section, std::string_view key) const;
    std::vector<std::string> Sections() const;                     // in file order
    std::vector<std::string> Keys(std::string_view section) const; // in file order

    // False, and nothing changed, for a name or value that would not read
    // back as written: a line break anywhere, an empty name, a section name
    // with ']', a key with '=' or blanks around it or that would start a
    // comment or a section line.
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    bool Remove(std::string_view section, std::string_view key);
    std::string Text() const;
    // Written atomically.
    bool Save(const std::filesystem::path& path, std::string* error = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool loaded_ = false;
};

// One-shot helpers in the manner of the profile-string functions.
std::string ReadProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view fallback);
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);

} // namespace t740
