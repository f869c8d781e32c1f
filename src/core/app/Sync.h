// The keyboard's image and the working model: upload, download, reload,
// restoring a profile's default assignments, and Apply.
//
// None of these holds a lock across the keyboard's I/O, nor calls its front
// end in a way that waits while holding one: an upload copies the working
// model into the upload model under the locks, lets them go, and transfers
// from the copy. Messages produced on the way travel back in the result, for
// the caller to show once the work is done.
#pragma once

#include "core/model/ImageModel.h"
#include "core/model/KeyMap.h"

#include <filesystem>
#include <string>
#include <vector>

namespace t740 {

struct AppContext;

struct UploadResult {
    bool ok = false;                   // every write of the macro area and the key maps succeeded
    std::vector<std::string> messages; // to show above every window, in order
};
// Copies the working model to the upload model and writes the macro area
// and the key map of the current profile (or of all three) to the keyboard.
// With the context's verifyUploads it reads them back: a difference fails
// the upload, with a message naming the profile and the first byte. The
// caller holds no lock.
[[nodiscard]] UploadResult UploadImage(AppContext& context, bool allProfiles);

// Reads the keyboard's three key maps and macro area into a model (its image
// blank but for the three tables). False when a read failed; *macrosIntact
// false when the macro area did not decode whole.
[[nodiscard]] bool ReadDeviceImage(AppContext& context, ImageModel& model,
                                   bool* macrosIntact = nullptr);

// What the keyboard cannot hold (cycle counts entered with macro keys,
// program and text assignments, macro ids and names, the fourth table) comes
// from `store` wherever the store says the same to the keyboard: a table
// whose key map encodes the same, macros with the same actions.
void TakeStoreFieldsWhereTheyAgree(ImageModel& keyboard, const ImageModel& store,
                                   const DefaultKeyMap& defaults);

// Reads the keyboard's three key maps and macro area into a profile file.
// When the file cannot be written, *fileError says why (it stays empty when
// the keyboard failed).
[[nodiscard]] bool DownloadImage(AppContext& context, const std::filesystem::path& path,
                                 std::string* fileError = nullptr);

// Replaces the working model with the keyboard's image (through the store
// file), or a blank one when that cannot be read; refreshes the key buttons
// and clears the modified flag. A macro area that does not decode keeps the
// store's macros, with a message saying so, and sets the flag: the keyboard
// does not hold them.
struct ReloadResult {
    bool loaded = false;   // the keyboard's image, not a blank model
    std::string fileError; // why the store file could not be written, if that failed
    std::vector<std::string> messages;
};
ReloadResult ReloadFromDevice(AppContext& context);

// Drops the working model's changes: the store file again, or a blank model
// without one; clears the modified flag.
void DiscardChanges(AppContext& context);

// Clears the current profile's records of the 104 key buttons and of the G
// buttons' slots on the current layer; sets the modified flag.
[[nodiscard]] bool RestoreDefaultAssignments(AppContext& context);

// With the modified flag set: saves the working model to the store and
// uploads the current profile (or all three); clears the flag when both
// succeed and no change was made meanwhile.
struct ApplyResult {
    bool needed = false; // the flag was set
    bool saved = false;
    bool uploaded = false;
    std::vector<std::string> messages; // the upload's, to show above every window
    std::string saveError;             // why the store could not be written
    bool Ok() const { return !needed || (saved && uploaded); }
};
[[nodiscard]] ApplyResult Apply(AppContext& context, bool allProfiles = false);

// Installs a blank image as the working model's (macros and texts freed).
// Takes ModelLock.
void InstallBlankModel();

} // namespace t740
