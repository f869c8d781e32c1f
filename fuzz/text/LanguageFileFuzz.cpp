// Parses the input as an INI file and runs every value through the
// formatter; then writes pieces of it as keys and values and checks that
// what was accepted reads back as written.
#include "core/text/FormatText.h"
#include "core/util/IniFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace t740;

namespace {

std::string_view Trimmed(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const IniFile ini = IniFile::Parse(input);
    for (const auto& section : ini.Sections()) {
        for (const auto& key : ini.Keys(section)) {
            const std::string value = ini.Get(section, key, "");
            // A number or a text grows a value by its width (at most 999) and itself.
            if (FormatText(value, -2147483647 - 1).size() > value.size() + 1000) std::abort();
            if (FormatText(value, input.substr(0, 16)).size() > value.size() + 1000) std::abort();
            if (FormatConversions(value).size() > value.size() / 2) std::abort();
        }
    }

    // Some of its lines, cut in two, as a key and a value to write: what is
    // accepted must read back as written (blanks around the value aside).
    std::vector<std::string_view> lines;
    for (size_t start = 0; start <= input.size();) {
        const size_t end = std::min(input.find('\n', start), input.size());
        lines.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    const size_t stride = lines.size() / 20 + 1;
    for (size_t i = 0; i < lines.size(); i += stride) {
        const std::string_view key = lines[i].substr(0, lines[i].size() / 2);
        const std::string_view value = lines[i].substr(key.size());
        IniFile out;
        if (!out.Set("Section", key, value)) continue;
        const auto back = IniFile::Parse(out.Text()).GetRaw("Section", key);
        if (!back || *back != Trimmed(value)) std::abort();
    }
    return 0;
}
