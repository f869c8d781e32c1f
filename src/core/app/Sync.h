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
    bool ok = false; // every write of the macro area and the key maps succeeded
    // Nothing was sent: the macros need this many bytes more than the
    // keyboard holds (the message says so).
    size_t macroOverflow = 0;
    std::vector<std::string> messages; // to show above every window, in order
};
// Copies the working model to the upload model and writes the macro area
// and the key map of the current profile (or of all three) to the keyboard.
// With the context's verifyUploads it reads them back: a difference fails
// the upload, with a message naming the profile and the first byte. The
// caller holds no lock.
[[nodiscard]] UploadResult UploadImage(AppContext& context, bool allProfiles);

// Bytes the macros need beyond the keyboard's macro memory; 0 when they fit.
size_t MacroOverflow(const AppContext& context, const MacroList& macros);
// That nothing was written because of it, naming the amount.
std::string MacroOverflowMessage(const AppContext& context, size_t overflow);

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

// The keyboard's image as read once, to compare with the store before
// taking it.
struct DeviceRead {
    bool ok = false;          // every read succeeded
    bool macrosIntact = true; // the macro area decoded whole
    ImageModel model;
};
DeviceRead ReadDevice(AppContext& context);
// As above, with the keyboard read already.
ReloadResult ReloadFromDevice(AppContext& context, DeviceRead read);
// Whether the store says something else to the keyboard than `read` holds
// (as after another program's upload that failed). No when either side
// cannot be had whole: nothing to offer then.
bool StoreDiffersFrom(const AppContext& context, const DeviceRead& read);
// Makes the store the working model's, for all three profiles, with the
// modified flag set, for Apply to write. False when the store does not load.
bool TakeStoreAsChanges(AppContext& context);

// Drops the working model's changes: the store file again, or a blank model
// without one; clears the modified flag. Staged changes go too.
void DiscardChanges(AppContext& context);

// Where staged changes wait beside the store (see AppContext::stageChanges):
// they replace the store once the keyboard holds them, so the store always
// says what the keyboard holds, and changes not yet on it outlive a crash
// or a kill for the next start to offer.
std::filesystem::path StagedChangesPath(const AppContext& context);
// Drops the staged changes, if any: the store is what the keyboard holds.
void DropStagedChanges(const AppContext& context);
// Whether staged changes are there that the keyboard does not hold (a
// keyboard that cannot be read holds none). Reads the keyboard.
bool StagedChangesDiffer(AppContext& context);
// Makes the staged changes the working model's, for all three profiles,
// with the modified flag set. False when there are none to take.
bool TakeStagedChanges(AppContext& context);
// True when `a` and `b` say the same to the keyboard: the key maps of all
// three profiles and the macros' actions.
bool SameOnKeyboard(const ImageModel& a, const ImageModel& b, const DefaultKeyMap& defaults);

// Clears the current profile's records of the 104 key buttons and of the G
// buttons' slots on the current layer; sets the modified flag.
[[nodiscard]] bool RestoreDefaultAssignments(AppContext& context);

// With the modified flag set: saves the working model to the store (or
// stages it, and moves it into the store once uploaded) and uploads the
// current profile (or all three, also when allProfilesPending); clears the
// flag when both succeed and no change was made meanwhile.
struct ApplyResult {
    bool needed = false; // the flag was set
    bool saved = false;
    bool uploaded = false;
    std::vector<std::string> messages; // the upload's, to show above every window
    std::string saveError;             // why the store could not be written
    size_t macroOverflow = 0;          // see UploadResult
    bool Ok() const { return !needed || (saved && uploaded); }
};
[[nodiscard]] ApplyResult Apply(AppContext& context, bool allProfiles = false);

// Installs a blank image as the working model's (macros and texts freed).
// Takes ModelLock.
void InstallBlankModel();

} // namespace t740
