// The texts of the user interface, looked up by key in the language file of
// a language index: Lang0409.ini, Lang0804.ini, ... in the program folder,
// UTF-8 INI files with the sections "TEXT", "LIGHT" and "MODE".
//
// A missing file or key reads "#Error"; a key with an empty value reads as
// the empty text; a value longer than 259 characters is cut there. Texts are
// used as they stand: no escapes. An index above 4 (or below 0) is taken as
// 0; index 4 names a language no file is shipped for.
#pragma once

#include "core/text/TextSource.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace t740 {

inline constexpr std::string_view kMissingText = "#Error";
inline constexpr size_t kMaxTextLength = 259; // characters

std::filesystem::path LanguageFilePath(int index);

std::string LookupText(std::string_view key, int index);
std::string LookupLightText(std::string_view key, int index);
// key: the lighting mode number in decimal.
std::string LookupModeText(std::string_view key, int index);

// The texts of one language: a fixed index, or, made without one, the
// current language at each lookup.
class LanguageTexts final : public TextSource {
public:
    LanguageTexts() = default;
    explicit LanguageTexts(int index) : index_(index) {}

    std::string Text(std::string_view key) const override;
    std::string LightText(std::string_view key) const override;
    std::string ModeText(int mode) const override;

private:
    int Index() const;
    std::optional<int> index_;
};

} // namespace t740
