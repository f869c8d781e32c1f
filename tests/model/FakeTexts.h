// A language of a few fixed texts; any other key reads as the key itself.
#pragma once

#include "core/text/TextSource.h"

#include <map>
#include <string>

namespace t740::test {

class FakeTexts : public TextSource {
public:
    std::map<std::string, std::string, std::less<>> texts;

    std::string Text(std::string_view key) const override {
        const auto it = texts.find(key);
        return it != texts.end() ? it->second : std::string(key);
    }
    std::string LightText(std::string_view key) const override { return std::string(key); }
    std::string ModeText(int mode) const override { return std::to_string(mode); }
};

} // namespace t740::test
