// The keyboard's current on-board profile, switching it, the profile store
// folder, the profile menu, and importing and exporting profile files.
#pragma once

#include "core/app/Sync.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace t740 {

struct AppContext;

// The cached current profile; read from the keyboard when not known. -1
// when it cannot be read (or the keyboard names no profile 0-2).
int GetCurrentProfile(AppContext& context);
// Makes p current on the keyboard; p below 0 is ignored. False on failure,
// which leaves the profile unknown.
[[nodiscard]] bool SetCurrentProfile(AppContext& context, int profile);

// Creates the store folder when missing; creating it installs the colour
// set files from the template in the program's skin folder.
void EnsureStoreFolder(AppContext& context);
std::filesystem::path ColorSetTemplatePath(const AppContext& context);

// A profile switch, in two halves: RequestProfileSwitch on the front end's
// thread says what the user must be told or asked first, and
// SwitchProfileWith, where device work runs, switches with the answer.
// Both front ends go through them: the window posts the second half as a
// job, t740ctl runs both at once with SwitchProfile.

// What becomes of the working model's changes when the profile switches.
enum class PendingChanges { None, Apply, Discard };

// The desktop program's dialogs that bear on a switch; t740ctl has none.
struct OpenDialogs {
    bool assignmentEditor = false;      // holds a record of the profile shown
    bool changedProfileManager = false; // open, with changes of its own
};

struct SwitchRequest {
    int profile = 0;      // the profile to switch to: 3 and more are 0
    std::string refusal;  // not empty: the switch is refused, and this says why
    std::string question; // not empty: ask it first; Yes applies the changes, No drops them
    bool Refused() const { return !refusal.empty(); }
    // Asks the question, if there is one, and gives the answer as the switch
    // takes it.
    PendingChanges Answer(const std::function<bool(const std::string&)>& ask) const;
};
// Refused while the assignment editor is open; asks first when the working
// model or the profile manager holds changes.
SwitchRequest RequestProfileSwitch(const AppContext& context, int profile,
                                   OpenDialogs dialogs = {});

struct SwitchOutcome {
    bool switched = false;
    // What the keyboard holds now: the profile switched to, or the one read
    // back after a switch it did not take; -1 when that cannot be read.
    int profile = -1;
    // To show above every window, in order: the upload's, then that the
    // changes could not be applied.
    std::vector<std::string> messages;
    std::string failure; // that the switch failed; empty when it did not
};
// The device work of a switch, with the question answered: the changes
// applied or dropped, then on-board profile n made current (3 and more
// become 0), then the key buttons refreshed. A failed apply stops the
// switch: the profile and its changes stay, and the failure says so.
SwitchOutcome SwitchProfileWith(AppContext& context, int profile, PendingChanges changes);

// Both halves for a front end without dialogs that asks and shows messages
// on the calling thread (t740ctl): the question asked, the outcome's
// messages shown. A failed switch is the caller's to word: it knows the
// cause.
enum class SwitchResult { Switched, Failed };
[[nodiscard]] SwitchResult SwitchProfile(AppContext& context, int profile);

// The profile manager's Apply on the keyboard: makes `profile` current
// (nothing for -1) and reloads the current profile from the keyboard.
// False when the keyboard did not take the profile.
bool ApplyProfileChoice(AppContext& context, int profile);

// The name the windows give on-board profile n (0-2): "Profile 1" to
// "Profile 3" in the user's language. All three live in the one store file,
// whose name is no name for a profile.
std::string_view ProfileNameKey(int profile);

struct ProfileMenuItem {
    int command;         // 9000 the default profile, 9001 + n profile n, 0 a separator
    std::string caption; // UTF-8
    bool checked = false;
};
struct ProfileMenuContent {
    std::vector<ProfileMenuItem> items;
    std::string buttonCaption; // of the main window's profile manager button
    std::string buttonTooltip;
};
ProfileMenuContent ProfileMenu(AppContext& context);
inline constexpr int kProfileMenuDefault = 9000;
inline constexpr int kProfileMenuFirst = 9001;

// The firmware version check when the window is opened: too low means the
// updater is offered. A failed read reads as version 0, never too low.
struct FirmwareCheck {
    uint16_t version = 0;
    bool tooLow = false;
};
FirmwareCheck CheckFirmware(AppContext& context);

enum class ImportResult {
    Imported,    // loaded, stored and uploaded
    NotUploaded, // loaded and stored; the keyboard did not take it
    NotStored,   // loaded and uploaded; the profile store could not be written
    OnlyLoaded,  // loaded into the working model, but neither stored nor uploaded
    Invalid,     // refused; nothing changed
};
// Validates, loads, stores and uploads all three profiles. It stores into a
// profile store that exists; a caller without one makes it. A store that
// could not be written is said in a message. With stageChanges the file
// becomes changes to all three profiles, applied at once; those the
// keyboard did not take stay held (NotUploaded), the store unchanged.
ImportResult ImportProfileFile(AppContext& context, const std::filesystem::path& path);
// Writes the working model to a file.
bool ExportProfileFile(const std::filesystem::path& path, std::string* error = nullptr);

} // namespace t740
