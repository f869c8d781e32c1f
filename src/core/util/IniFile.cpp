#include "core/util/IniFile.h"

// Values are UTF-8 bytes kept as they are: no wide-character conversion.
#define SI_NO_CONVERSION
// Debian's header keeps the template bodies behind this switch; this is the
// one file that instantiates them.
#define SI_IMPLEMENTATION
#include "core/util/AtomicFile.h"

#include <SimpleIni.h>
#include <algorithm>

namespace t740 {

// SimpleIni keeps comments and the order of sections and keys, so a write
// changes only the value it sets. CSimpleIniA compares names without case
// (the "Case" variant is the case-sensitive one); multi-key mode keeps
// duplicate keys, and the first one wins on reading.
struct IniFile::Impl {
    CSimpleIniA ini{true /*UTF-8*/, true /*multi-key*/, false /*multi-line*/};
};

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string Unquote(std::string_view v) {
    while (!v.empty() && IsBlank(v.front())) v.remove_prefix(1);
    while (!v.empty() && (IsBlank(v.back()) || v.back() == '\r')) v.remove_suffix(1);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// Characters that end a line, or the text, for the parser.
constexpr std::string_view kLineEnds("\r\n\0", 3);

// A name written into the file must be found again under the same name on
// the next load; anything else would silently split or hide an entry.
bool WritableName(std::string_view name, bool section) {
    if (name.empty() || IsBlank(name.front()) || IsBlank(name.back())) return false;
    if (name.find_first_of(kLineEnds) != std::string_view::npos) return false;
    if (section) return name.find(']') == std::string_view::npos;
    return name.find('=') == std::string_view::npos && name.front() != '[' && name.front() != ';' &&
           name.front() != '#';
}

template <typename List> std::vector<std::string> InLoadOrder(List list) {
    list.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::string> out;
    for (const auto& e : list) out.emplace_back(e.pItem);
    return out;
}

} // namespace

IniFile::IniFile() : impl_(std::make_unique<Impl>()) {
    impl_->ini.SetSpaces(false);
}
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

IniFile IniFile::Load(const std::filesystem::path& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return IniFile();
    IniFile f = Parse(bytes);
    return f;
}

IniFile IniFile::Parse(std::string_view text) {
    IniFile f;
    f.loaded_ = f.impl_->ini.LoadData(text.data(), text.size()) >= 0;
    return f;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
    const char* v =
        impl_->ini.GetValue(std::string(section).c_str(), std::string(key).c_str(), nullptr);
    if (!v) return std::nullopt;
    return Unquote(v);
}

std::string IniFile::Get(std::string_view section, std::string_view key,
                         std::string_view fallback) const {
    auto v = Get(section, key);
    return v ? *v : std::string(fallback);
}

std::optional<std::string> IniFile::GetRaw(std::string_view section, std::string_view key) const {
    const char* v =
        impl_->ini.GetValue(std::string(section).c_str(), std::string(key).c_str(), nullptr);
    if (!v) return std::nullopt;
    return std::string(v);
}

std::vector<std::string> IniFile::Sections() const {
    CSimpleIniA::TNamesDepend list;
    impl_->ini.GetAllSections(list);
    return InLoadOrder(list);
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
    CSimpleIniA::TNamesDepend list;
    impl_->ini.GetAllKeys(std::string(section).c_str(), list);
    auto keys = InLoadOrder(list);
    // Multi-key mode lists a repeated key once per value; readers see it once.
    std::vector<std::string> unique;
    for (auto& k : keys) {
        const bool seen = std::any_of(unique.begin(), unique.end(), [&](const std::string& u) {
            return strcasecmp(u.c_str(), k.c_str()) == 0;
        });
        if (!seen) unique.push_back(std::move(k));
    }
    return unique;
}

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    if (!WritableName(section, true) || !WritableName(key, false) ||
        value.find_first_of(kLineEnds) != std::string_view::npos)
        return false;
    auto& ini = impl_->ini;
    const std::string s(section), k(key), v(value);
    // Replace the first value in place, as a profile-string write does.
    if (ini.GetValue(s.c_str(), k.c_str(), nullptr))
        ini.SetValue(s.c_str(), k.c_str(), v.c_str(), nullptr, true);
    else
        ini.SetValue(s.c_str(), k.c_str(), v.c_str());
    return true;
}

bool IniFile::Remove(std::string_view section, std::string_view key) {
    return impl_->ini.Delete(std::string(section).c_str(), std::string(key).c_str());
}

std::string IniFile::Text() const {
    std::string out;
    impl_->ini.Save(out);
    return out;
}

bool IniFile::Save(const std::filesystem::path& path, std::string* error) const {
    return WriteFileAtomically(path, Text(), error);
}

std::string ReadProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view fallback) {
    return IniFile::Load(file).Get(section, key, fallback);
}

bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value) {
    IniFile f = IniFile::Load(file);
    return f.Set(section, key, value) && f.Save(file);
}

} // namespace t740
