// A profile's colour set file: four named sets of per-key colours with
// their brush, base colour and tool, kept as INI text in the user's data
// folder ("UserDengColor_<profile>.userd").
#pragma once

#include "core/lighting/Lighting.h"
#include "core/util/IniFile.h"

#include <filesystem>
#include <string>

namespace t740 {

inline constexpr int kColorSetCount = 4;

struct ColorSetSettings {
    int tool = 0; // 0 colour brush, 1 base-colour brush
    Color baseColor = 0;
    Color brushColor = 0;
};

struct KeyColorEntry {
    Color color = MakeColor(255, 0, 0);
    bool followsBase = true;
};

std::filesystem::path ColorSetFilePath(const std::filesystem::path& folder, int profile);

// Reads the file once; every Set or Save write saves it at once,
// atomically. A missing or unreadable file reads as the defaults. The Store
// changes are made in memory only; Save, or Text for a writer elsewhere,
// then takes them all.
class ColorSetFile {
public:
    explicit ColorSetFile(std::filesystem::path path);
    // A file's content already read; saves go to path.
    ColorSetFile(std::filesystem::path path, IniFile content);

    int PresentSet() const;
    bool SetPresentSet(int set);
    void StorePresentSet(int set);
    std::string SetName(int set) const;
    bool SetSetName(int set, const std::string& name);
    void StoreSetName(int set, const std::string& name);
    ColorSetSettings Settings(int set) const;
    bool SaveColorSetSettings(int set, const ColorSetSettings& settings);
    void StoreColorSetSettings(int set, const ColorSetSettings& settings);
    KeyColorEntry KeyEntry(int set, int position) const;
    bool SaveKeyColor(int set, int position, const KeyColorEntry& entry);
    void StoreKeyColor(int set, int position, const KeyColorEntry& entry);
    bool Save();
    // What Save would write.
    std::string Text() const { return ini_.Text(); }
    // Why the last save failed ("cannot write PATH: permission denied").
    const std::string& SaveError() const { return saveError_; }

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    IniFile ini_;
    std::string saveError_;
};

// Parses "r,g,b[,flag]": missing or unparsable numbers read as 0, colour
// components are clamped to 0-255.
struct ParsedColor {
    Color color = 0;
    int flag = 0;
};
ParsedColor ParseColorValue(const std::string& text);
std::string FormatColorValue(Color color);
std::string FormatColorValue(Color color, int flag);

// Copies the template over the colour set files of all three profiles.
bool InstallColorSetFiles(const std::filesystem::path& folder,
                          const std::filesystem::path& templateFile);

} // namespace t740
