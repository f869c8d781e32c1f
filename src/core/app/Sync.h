// The keyboard's image and the working model: upload, download, reload,
// restoring a profile's default assignments, and Apply.
#pragma once

#include <filesystem>

namespace t740 {

struct AppContext;

// Copies the working model to the upload model and writes the macro area
// and the key map of the current profile (or of all three) to the keyboard.
// The caller holds ModelLock. True only when every write of the macro area
// and the key maps succeeded.
bool UploadImage(AppContext& context, bool allProfiles);

// Reads the keyboard's three key maps and macro area into a profile file.
bool DownloadImage(AppContext& context, const std::filesystem::path& path);

// Replaces the working model with the keyboard's image (through the store
// file), or a blank one when that fails; refreshes the key buttons and
// clears the modified flag.
void ReloadFromDevice(AppContext& context);

// Clears the current profile's records of the 104 key buttons and of the G
// buttons' slots on the current layer; sets the modified flag.
bool RestoreDefaultAssignments(AppContext& context);

// With the modified flag set: saves the working model to the store and
// uploads the current profile; clears the flag when both succeed.
struct ApplyResult {
    bool needed = false; // the flag was set
    bool saved = false;
    bool uploaded = false;
    bool Ok() const { return !needed || (saved && uploaded); }
};
ApplyResult Apply(AppContext& context);

// Installs a blank image as the working model's (macros and texts freed).
// The caller holds ModelLock.
void InstallBlankModel();

} // namespace t740
