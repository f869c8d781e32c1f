// Where the program finds its own files and keeps the user's.
//
// The program folder holds what ships with the program (language files,
// Skins/, Help/, Package/): <folder of the executable>/../share/t740lmx, the
// same in the build tree and installed. The user's files follow the XDG base
// directories.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace t740 {

// Derived once from /proc/self/exe; empty when the executable cannot be found.
std::filesystem::path ProgramFolder();
// File name of the running executable, for finding another instance of it.
std::string ProgramFileName();
// Points the program folder elsewhere (tests, tools that run outside the
// tree); an empty path goes back to the derived folder.
void SetProgramFolder(const std::filesystem::path& folder);

// The fixed places inside the program folder.
struct ProgramPaths {
    std::filesystem::path folder;
    std::filesystem::path helpFolder;          // working folder for index.html and the updater
    std::filesystem::path skinFolder;          // holds the four skin files and their pictures
    std::filesystem::path mainSkin;            // Skins/Main.ini
    std::filesystem::path profileSkin;         // Skins/Profile.ini
    std::filesystem::path updateSkin;          // Skins/UpdateDlg.ini
    std::filesystem::path editorSkin;          // Skins/Composite.ini
    std::filesystem::path colorTemplatePrefix; // Skins/UserDengColor_ (+ "3.userd")
    std::filesystem::path packageFolder;       // first folder of the updater file dialog
    std::filesystem::path companionProgram;    // started at start-up

    static ProgramPaths In(const std::filesystem::path& folder);
};
ProgramPaths GetProgramPaths();

// $XDG_CONFIG_HOME, else ~/.config: where the settings files live.
std::filesystem::path ConfigHome();
// $XDG_DATA_HOME/T740LMX, else ~/.local/share/T740LMX: the profile store and
// the colour set files. Not created here.
std::filesystem::path UserDataFolder();
// $XDG_RUNTIME_DIR, else a private folder of this user under /tmp (created
// with mode 0700; a warning goes to stderr once). Empty, with the reason in
// *error, when the fallback folder exists but is not safely ours.
std::optional<std::filesystem::path> RuntimeFolder(std::string* error = nullptr);

} // namespace t740
