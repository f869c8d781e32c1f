// Where user-visible texts come from: the language files in the program, a
// small table in tests. Keys are the language files' keys; texts are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace t740 {

class TextSource {
public:
    virtual ~TextSource() = default;
    // Section "TEXT": captions, prompts, messages, key names.
    virtual std::string Text(std::string_view key) const = 0;
    // Section "LIGHT": the lighting controls.
    virtual std::string LightText(std::string_view key) const = 0;
    // Section "MODE": the name of lighting mode `mode`.
    virtual std::string ModeText(int mode) const = 0;
};

} // namespace t740
