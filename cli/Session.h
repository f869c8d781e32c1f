// What every command of t740ctl stands on: the options, the application's
// shared state with the same profile store and settings as the desktop
// program, the keyboard (bound only when a command needs it), the transfer
// lock, and the ways a command fails.
#pragma once

#include "cli/ConsoleFrontEnd.h"
#include "cli/PacketTrace.h"
#include "core/app/AppContext.h"
#include "core/app/StoreLock.h"
#include "core/device/DeviceLink.h"
#include "core/device/TransferLock.h"
#include "core/lighting/InfoBlock.h"
#include "core/model/KeyButtons.h"
#include "core/text/TextTables.h"

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

namespace t740::cli {

// People count the profiles 1-3, as every window does; the keyboard, the
// model and the files count 0-2.
inline int ProfileNumber(int profile) {
    return profile + 1;
}

struct Options {
    bool simulate = false;
    std::string stateFile; // --simulate=STATEFILE
    bool trace = false;
    bool json = false;
    bool yes = false;
    std::optional<int> profile; // 0-2
    std::optional<GLayer> layer;
};

// Where a run reads and writes; tests give their own streams and transport.
struct Environment {
    std::ostream& out;
    std::ostream& err;
    const PortmuxApi* transport = nullptr; // bound instead of the library when set
    bool interactive = false;              // a person answers questions on the terminal
};

class Session {
public:
    Session(const Options& options, Environment& env);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Options& Opts() const { return options_; }
    std::ostream& Out() { return env_.out; }
    AppContext& Context() { return context_; }
    ConsoleFrontEnd& Ui() { return frontEnd_; }
    const TextSource& Texts() const { return texts_; }
    std::string Text(std::string_view key) const { return texts_.Text(key); }
    GLayer Layer() const { return options_.layer.value_or(GLayer::A); }

    // Binds the transport and makes sure a keyboard is there; ends the run
    // with status 2 otherwise.
    DeviceLink& Keyboard();
    // What the desktop program reads when the keyboard connects: its default
    // key map, then the information block (macro capacity, current profile).
    // --profile then stands for the current profile.
    void Connect();
    // The information block: read by Connect, else read now.
    InfoBlock Info();
    // The profile a command acts on: --profile, else the keyboard's current one.
    int Profile();

    // The profile store: its file, and loading it into the working model.
    // When the store holds no file yet, the keyboard's image is read into it
    // first, as the desktop program does on connecting. A damaged store ends
    // the run with status 4 and is left as it is.
    std::filesystem::path StorePath();
    void LoadStore();
    // Holds the store lock for the rest of the run: every command that
    // changes the store (or the colour set files) takes it before it loads
    // anything, so commands run at once apply one after the other.
    void LockStore();
    static constexpr std::chrono::seconds kStoreWait{60};

    // Runs device work under the transfer lock, with the link's last failure
    // cleared first, so DeviceFailed can name what went wrong.
    // Another program's transfer is waited for, but not forever.
    template <typename Work> auto Transfer(Work&& work) {
        TransferLock lock(kTransferWait);
        if (!lock.Held()) KeyboardKeptBusy();
        link_.ClearLastFailure();
        return work();
    }
    static constexpr std::chrono::seconds kTransferWait{30};
    // The last transfer's failure, if any: status 3 with its result code.
    // A command to run again, quoted, for a remedy: "'t740ctl --profile 1
    // colorset 2'". The options that choose what it acts on come along.
    // Commands of the whole keyboard (apply, restore) take none of them.
    std::string CommandLine(const std::string& command, bool withOptions = true) const;
    // The remedy, when given, follows the reason.
    void CheckTransfer(const std::string& what, const std::string& remedy = "");
    [[noreturn]] void DeviceFailed(const std::string& what, const std::string& remedy = "");
    [[noreturn]] static void KeyboardKeptBusy();

    // Saves the working model to the store and uploads it (Apply): the
    // profile acted on, or all three. Macros that cannot fit are refused
    // before anything is written.
    void ApplyModel(bool allProfiles = false);

private:
    // A state file of the simulated keyboard that cannot be read ends the
    // run with status 4.
    void CheckSimulatorStateFile();

    Options options_;
    Environment& env_;
    LanguageTexts texts_;
    ConsoleFrontEnd frontEnd_;
    PacketTrace trace_;
    DeviceLink link_;
    AppContext context_;
    bool bound_ = false;
    std::optional<InfoBlock> info_;
    std::optional<StoreLock> storeLock_;
};

} // namespace t740::cli
