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

std::string Unquote(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r'))
        v.remove_suffix(1);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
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

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    auto& ini = impl_->ini;
    const std::string s(section), k(key), v(value);
    // Replace the first value in place, as a profile-string write does.
    if (ini.GetValue(s.c_str(), k.c_str(), nullptr))
        ini.SetValue(s.c_str(), k.c_str(), v.c_str(), nullptr, true);
    else
        ini.SetValue(s.c_str(), k.c_str(), v.c_str());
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
    f.Set(section, key, value);
    return f.Save(file);
}

} // namespace t740
