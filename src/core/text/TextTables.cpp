#include "core/text/TextTables.h"

#include "core/text/Language.h"
#include "core/util/IniFile.h"
#include "core/util/Paths.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace t740 {

namespace fs = std::filesystem;

namespace {

// Lists of keys and the macro list name every key through a lookup, so the
// parsed file is kept and re-read only when the file on disk is another one
// or has changed: the texts seen are always the file's current ones.
struct ParsedFile {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    std::shared_ptr<const IniFile> ini;
};

std::mutex parsedLock;
std::map<std::string, ParsedFile> parsedFiles;
std::set<std::string> reportedFiles;

// Every text of a missing file reads "#Error"; say once why.
std::shared_ptr<const IniFile> Missing(const fs::path& path) {
    if (reportedFiles.insert(path.string()).second)
        std::fprintf(stderr, "%s: cannot read the language file %s\n",
                     program_invocation_short_name, path.c_str());
    return nullptr;
}

std::shared_ptr<const IniFile> LanguageFile(const fs::path& path) {
    std::lock_guard<std::mutex> lock(parsedLock);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return Missing(path);
    auto it = parsedFiles.find(path.string());
    if (it != parsedFiles.end()) {
        const ParsedFile& p = it->second;
        if (p.device == st.st_dev && p.inode == st.st_ino && p.size == st.st_size &&
            p.modified.tv_sec == st.st_mtim.tv_sec && p.modified.tv_nsec == st.st_mtim.tv_nsec)
            return p.ini;
    }
    auto ini = std::make_shared<const IniFile>(IniFile::Load(path));
    if (!ini->Loaded()) return Missing(path);
    parsedFiles[path.string()] = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, ini};
    return ini;
}

// Cuts after kMaxTextLength characters, never inside one.
std::string Cut(std::string text) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (++characters > kMaxTextLength) {
            text.resize(i);
            break;
        }
    }
    return text;
}

std::string Lookup(std::string_view section, std::string_view key, int index) {
    const auto ini = LanguageFile(LanguageFilePath(index));
    if (!ini) return std::string(kMissingText);
    auto value = ini->Get(section, key);
    if (!value) return std::string(kMissingText);
    return Cut(std::move(*value));
}

} // namespace

fs::path LanguageFilePath(int index) {
    if (index < 0 || index > 4) index = 0;
    char name[32];
    std::snprintf(name, sizeof name, "Lang%04X.ini", unsigned(LanguageTable[size_t(index)]));
    return ProgramFolder() / name;
}

std::string LookupText(std::string_view key, int index) {
    return Lookup("TEXT", key, index);
}

std::string LookupLightText(std::string_view key, int index) {
    return Lookup("LIGHT", key, index);
}

std::string LookupModeText(std::string_view key, int index) {
    return Lookup("MODE", key, index);
}

int LanguageTexts::Index() const {
    return index_ ? *index_ : CurrentLanguageIndex();
}

std::string LanguageTexts::Text(std::string_view key) const {
    return LookupText(key, Index());
}

std::string LanguageTexts::LightText(std::string_view key) const {
    return LookupLightText(key, Index());
}

std::string LanguageTexts::ModeText(int mode) const {
    return LookupModeText(std::to_string(mode), Index());
}

} // namespace t740
