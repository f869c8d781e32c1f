/*
 * Locates the program's shipped files and the user's XDG folders. The program folder is derived
 * once from the executable's path, and an override held under a mutex can replace it at run time.
 * ProgramPaths fixes the file names inside whichever folder is current. The user folders read the
 * XDG variables and fall back to the home folder. RuntimeFolder makes and checks a private folder
 * under the temporary directory when no runtime folder is set.
 */
#include "core/util/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace t740 {

namespace fs = std::filesystem;

namespace {

struct ProgramLocation {
    fs::path folder;
    std::string fileName;
};

const ProgramLocation& DerivedLocation() {
    // A function-local static is initialised once, even with several threads, so a failure to read
    // /proc/self/exe is reported once and leaves both fields empty for the rest of the run.
    static const ProgramLocation location = [] {
        ProgramLocation l;
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec || exe.empty()) {
            std::fprintf(stderr, "%s: cannot find the program's own file: %s\n",
                         program_invocation_short_name, ec.message().c_str());
            return l;
        }
        l.fileName = exe.filename().string();
        // Goes up from the executable's folder and down into T740_DATA_SUBDIR; lexically_normal
        // folds the ".." without touching the disk.
        l.folder = (exe.parent_path() / ".." / T740_DATA_SUBDIR).lexically_normal();
        return l;
    }();
    return location;
}

// Guards overrideFolder; while the override is empty, ProgramFolder uses the derived folder.
std::mutex overrideLock;
fs::path overrideFolder;

// XDG: a variable that is unset, empty or not absolute is ignored.
std::optional<fs::path> AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v || v[0] != '/') return std::nullopt;
    return fs::path(v);
}

fs::path HomeFolder() {
    if (auto home = AbsoluteEnv("HOME")) return *home;
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[4096];
    // Without an absolute HOME, the reentrant lookup of this user's password entry is tried, then
    // the root folder.
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && pw.pw_dir)
        return fs::path(pw.pw_dir);
    return fs::path("/");
}

} // namespace

fs::path ProgramFolder() {
    {
        std::lock_guard<std::mutex> lock(overrideLock);
        if (!overrideFolder.empty()) return overrideFolder;
    }
    return DerivedLocation().folder;
}

std::string ProgramFileName() {
    // Not affected by SetProgramFolder: it always names the running executable.
    return DerivedLocation().fileName;
}

void SetProgramFolder(const fs::path& folder) {
    std::lock_guard<std::mutex> lock(overrideLock);
    overrideFolder = folder;
}

ProgramPaths ProgramPaths::In(const fs::path& folder) {
    ProgramPaths p;
    p.folder = folder;
    p.helpFolder = folder / "Help";
    p.skinFolder = folder / "Skins";
    p.mainSkin = p.skinFolder / "Main.ini";
    p.profileSkin = p.skinFolder / "Profile.ini";
    p.updateSkin = p.skinFolder / "UpdateDlg.ini";
    p.editorSkin = p.skinFolder / "Composite.ini";
    p.colorTemplatePrefix = p.skinFolder / "UserDengColor_";
    p.packageFolder = folder / "Package";
    p.companionProgram = folder / "Sentinux";
    return p;
}

ProgramPaths GetProgramPaths() {
    return ProgramPaths::In(ProgramFolder());
}

fs::path ConfigHome() {
    if (auto v = AbsoluteEnv("XDG_CONFIG_HOME")) return *v;
    return HomeFolder() / ".config";
}

fs::path UserDataFolder() {
    if (auto v = AbsoluteEnv("XDG_DATA_HOME")) return *v / "T740LMX";
    return HomeFolder() / ".local" / "share" / "T740LMX";
}

std::optional<fs::path> RuntimeFolder(std::string* error) {
    if (auto v = AbsoluteEnv("XDG_RUNTIME_DIR")) return *v;

    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    // Without a usable temporary directory, /tmp is used.
    if (ec) tmp = "/tmp";
    // The user id in the name keeps each user's folder apart, for example "t740lmx-1000".
    const fs::path folder = tmp / ("t740lmx-" + std::to_string(getuid()));

    auto fail = [&](const std::string& why) -> std::optional<fs::path> {
        if (error) *error = folder.string() + ": " + why;
        return std::nullopt;
    };
    // EEXIST is accepted because the checks below decide whether an existing entry may be used;
    // the umask can only narrow mode 0700.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(std::strerror(errno));
    // Someone else may have made it first: use it only when it is a real
    // folder of ours that nobody else can enter.
    struct stat st {};
    // lstat does not follow links, so a symbolic link at this path fails the folder test.
    if (lstat(folder.c_str(), &st) != 0) return fail(std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return fail("not a folder");
    if (st.st_uid != getuid()) return fail("owned by another user");
    // Any group or other permission bit, as in mode 0750, makes the folder unusable.
    if ((st.st_mode & 077) != 0) return fail("open to other users");
    return folder;
}

} // namespace t740
