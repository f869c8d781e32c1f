/*
 * Binds one t740ctl run to the shared application context. The constructor points the context at
 * this session's link, front end and texts, while the keyboard is bound only when Keyboard is
 * first called. Connect reads the default key map and then Info reads the information block, and
 * both are cached so repeat calls read nothing. LoadStore fills the working model from the store
 * file, reading the keyboard into a new store first, and ApplyModel saves and uploads it again.
 * Device work runs through Transfer's lock, and failures end the run through Fail with an exit
 * status for file, device or a missing keyboard.
 */
#include "cli/Session.h"

#include "cli/Failure.h"
#include "core/app/Profiles.h"
#include "core/app/Sync.h"
#include "core/device/Commands.h"
#include "core/device/Result.h"
#include "core/model/MacroArea.h"
#include "core/model/ProfileFile.h"
#include "core/text/Language.h"
#include "core/text/TextKeys.h"
#include "core/util/AtomicFile.h"
#include "core/util/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <ostream>

namespace t740::cli {

namespace fs = std::filesystem;

namespace {

// --yes answers every question. Without it, questions go to the terminal only when a person is
// there; otherwise the answer is no.
ConsoleFrontEnd::Answer AnswerOf(const Options& options, const Environment& env) {
    if (options.yes) return ConsoleFrontEnd::Answer::Yes;
    return env.interactive ? ConsoleFrontEnd::Answer::AskTerminal : ConsoleFrontEnd::Answer::No;
}

} // namespace

Session::Session(const Options& options, Environment& env)
    : options_(options), env_(env), texts_(CurrentLanguageIndex()),
      frontEnd_(env.err, AnswerOf(options, env)), trace_(env.err) {
    // The context keeps pointers to members of this session, so it must not be used after the
    // session is gone. With no --layer, the layer is A, giving 0.
    context_.link = &link_;
    context_.frontEnd = &frontEnd_;
    context_.texts = &texts_;
    context_.storeFolder = UserDataFolder();
    context_.programFolder = ProgramFolder();
    context_.quietStart = true;
    context_.layer = Layer() == GLayer::B ? 1 : 0;
}

Session::~Session() {
    // Cleared so the link holds no pointer to trace_ while the members are destroyed.
    link_.SetObserver(nullptr);
}

DeviceLink& Session::Keyboard() {
    // Binding happens once per run. The observer is set before attaching or binding.
    if (bound_) return link_;
    if (options_.trace) link_.SetObserver(&trace_);
    BindResult bound;
    // A transport given by the environment is attached in place of loading the transport library.
    if (env_.transport) {
        bound = link_.Attach(*env_.transport);
    } else {
        // The simulated keyboard keeps its memory in the state file.
        if (options_.simulate && !options_.stateFile.empty())
            setenv("T740LMX_SIM_STATE", options_.stateFile.c_str(), 1);
        // The state file is checked before the simulator is loaded, so an unreadable one stops the
        // run first.
        if (options_.simulate) CheckSimulatorStateFile();
        bound = link_.Bind(TransportLibraryFile(options_.simulate));
    }
    if (!bound.ok) Fail(kExitNoKeyboard, bound.reason);
    // Marked bound before the device check; with no device, the run ends anyway.
    bound_ = true;
    if (bound.deviceCount == 0) {
        frontEnd_.ShowMessage(Text(TextKey("MAIN_NO_DEVICE_PROMPT")),
                              FrontEnd::MessageStyle::Error);
        Fail(kExitNoKeyboard, "");
    }
    // The context's connection state is the number of devices found.
    context_.connectionState = bound.deviceCount;
    return link_;
}

InfoBlock Session::Info() {
    if (info_) return *info_;
    DeviceLink& link = Keyboard();
    std::array<uint8_t, InfoBlock::kSize> raw{};
    if (Transfer([&] { return ReadInfoBlock(link, raw); }) != kResultOk)
        DeviceFailed("reading the keyboard's information block");
    info_ = InfoBlock::Decode(raw);
    context_.macroCapacity = info_->MacroCapacityBytes();
    // A current profile outside 0 to kProfileCount-1 is kept as -1, which Profile turns into an
    // error. --profile overrides either case.
    context_.currentProfile = info_->currentProfile < kProfileCount ? info_->currentProfile : -1;
    if (options_.profile) context_.currentProfile = *options_.profile;
    return *info_;
}

void Session::Connect() {
    // Once the information block is cached, Connect reads nothing more.
    if (info_) return;
    DeviceLink& link = Keyboard();
    std::array<uint8_t, kKeyMapSize> matrix{};
    if (Transfer([&] { return ReadDefaultKeyMap(link, matrix); }) != kResultOk) {
        // Key maps made from a wrong default matrix would scramble the
        // keyboard: nothing goes on without it.
        frontEnd_.ShowMessage(Text(TextKey("MAIN_DEFAULT_MATRIX_PROMPT")),
                              FrontEnd::MessageStyle::Error);
        DeviceFailed("reading the keyboard's default key map");
    }
    // The default key map goes into the context before the information block is read.
    context_.SetDefaultKeyMap(ReadDeviceKeyMap(matrix));
    Info();
}

void Session::CheckSimulatorStateFile() {
    // The simulated keyboard refuses a state file it cannot read and goes on
    // with a new memory; a file the user named that cannot even be read is
    // a wrong argument, stopped here before anything is written.
    std::string file;
    // T740LMX_SIM is a comma-separated list, and the last state= item wins: "a,state=x,state=y"
    // gives y.
    if (const char* items = std::getenv("T740LMX_SIM")) {
        std::string_view rest = items;
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            const std::string_view item = rest.substr(0, comma);
            if (item.rfind("state=", 0) == 0) file = std::string(item.substr(6));
            // The last item has no comma, so substr takes the rest of the list and the loop ends.
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    // T740LMX_SIM_STATE counts only when the list names no state file. Keyboard sets it from
    // --simulate=STATEFILE.
    if (file.empty())
        if (const char* state = std::getenv("T740LMX_SIM_STATE")) file = state;
    std::error_code ec;
    // A state file that is not there is no error, since the simulator starts with a new memory.
    if (file.empty() || !fs::exists(file, ec)) return;
    std::string bytes, error;
    if (!ReadWholeFile(file, bytes, &error))
        Fail(kExitFile, error + " (the simulated keyboard's state file)");
}

int Session::Profile() {
    // --profile wins without any keyboard read.
    if (options_.profile) return *options_.profile;
    Info();
    const int profile = GetCurrentProfile(context_);
    if (profile < 0) Fail(kExitDevice, "the keyboard names no current profile from 0 to 2");
    return profile;
}

fs::path Session::StorePath() {
    EnsureStoreFolder(context_);
    std::error_code ec;
    // Whatever EnsureStoreFolder did, the folder itself is checked. When it is missing,
    // create_directories runs once more only for its error, and ENOTDIR is reported if that call
    // sets none.
    if (!fs::is_directory(context_.storeFolder, ec)) {
        // Why the folder is not there: the creation's own error.
        const bool taken = fs::exists(context_.storeFolder, ec);
        if (!taken) fs::create_directories(context_.storeFolder, ec);
        Fail(kExitFile, "cannot create the profile store folder " + context_.storeFolder.string() +
                            ": " +
                            (taken ? std::string("a file of that name is in the way")
                                   : FileErrorReason(ec ? ec.value() : ENOTDIR)));
    }
    // The store is the profile file numbered 0 in the store folder.
    return ProfileFilePath(context_.storeFolder, 0);
}

void Session::LockStore() {
    if (storeLock_) return;
    // Waits up to kStoreWait (60 s). The lock is then held until the session ends, and later calls
    // return at once.
    storeLock_.emplace(kStoreWait);
    if (!storeLock_->Held())
        Fail(kExitDevice, "another program kept the profile store busy for " +
                              std::to_string(kStoreWait.count()) + " s (the lock " +
                              StoreLock::LockFilePath().string() + "); try again once it is done");
}

void Session::LoadStore() {
    const fs::path store = StorePath();
    std::error_code ec;
    // symlink_status makes a dangling link count as present. It is then read and reported damaged,
    // not replaced by the keyboard's image.
    if (!fs::exists(fs::symlink_status(store, ec))) {
        // A new store: the keyboard's image, read as the desktop program
        // does on connecting.
        Connect();
        const ReloadResult reload = Transfer([&] { return ReloadFromDevice(context_); });
        for (const std::string& message : reload.messages)
            frontEnd_.ShowMessage(message, FrontEnd::MessageStyle::TopMost);
        if (!reload.fileError.empty()) Fail(kExitFile, reload.fileError + " (the profile store)");
        // Checked again because the reload can end without writing the store.
        if (!fs::exists(fs::symlink_status(store, ec)))
            DeviceFailed("reading the keyboard's profiles into the profile store " +
                         store.string());
        return;
    }
    auto damaged = [&](const std::string& why) {
        Fail(kExitFile, "the profile store " + store.string() + " cannot be read (" + why +
                            "); 't740ctl restore FILE' replaces it with a backup, or move it away "
                            "to read the keyboard's profiles again");
    };
    std::string bytes, error;
    if (!ReadWholeFile(store, bytes, &error))
        Fail(kExitFile, error + " (the profile store); move it away to read the keyboard's "
                                "profiles again");
    // Validation comes first; parsing then gives the detailed reason.
    if (ValidateImageBytes(bytes).result != kFileValid) damaged("not a valid profile file");
    ImageModel loaded;
    if (!ParseImageFile(bytes, loaded, &error)) damaged(error);
    {
        // The working model is replaced only under the model lock.
        std::lock_guard lock(ModelLock());
        WorkingModel() = std::move(loaded);
    }
    // The model has just come from the store, so nothing is unsaved.
    context_.SetSettingsModified(false);
}

std::string Session::CommandLine(const std::string& command, bool withOptions) const {
    std::string line = "'t740ctl ";
    // Without options: "'t740ctl apply'". With profile 0 and layer B: "'t740ctl --profile 1
    // --layer B colorset 2'".
    if (!withOptions) return line + command + "'";
    if (options_.profile)
        line += "--profile " + std::to_string(ProfileNumber(*options_.profile)) + " ";
    if (options_.layer == GLayer::B) line += "--layer B ";
    return line + command + "'";
}

void Session::CheckTransfer(const std::string& what, const std::string& remedy) {
    // Only a failure recorded since Transfer cleared the link ends the run.
    if (link_.LastFailure() != kResultOk) DeviceFailed(what, remedy);
}

void Session::DeviceFailed(const std::string& what, const std::string& remedy) {
    const DeviceResult r = link_.LastFailure();
    // With no result recorded the reason is generic; otherwise it reads like "NAME (result 5)",
    // then "; " and the remedy.
    std::string reason =
        r == kResultOk ? std::string("the keyboard did not take it")
                       : std::string(DeviceResultName(r)) + " (result " + std::to_string(r) + ")";
    Fail(kExitDevice, what + ": " + reason + (remedy.empty() ? "" : "; " + remedy));
}

void Session::KeyboardKeptBusy() {
    Fail(kExitDevice, "another program kept the keyboard busy for " +
                          std::to_string(kTransferWait.count()) + " s (the transfer lock " +
                          TransferLock::LockFilePath().string() + ")");
}

void Session::ApplyModel(bool allProfiles) {
    Connect();
    {
        std::lock_guard lock(ModelLock());
        // Checked under the model lock and before any transfer, so a model whose macros overflow
        // is neither saved nor uploaded. The message has been shown already, so Fail gets none.
        if (const size_t over = MacroOverflow(context_, WorkingModel().macros)) {
            frontEnd_.ShowMessage(MacroOverflowMessage(context_, over),
                                  FrontEnd::MessageStyle::TopMost);
            Fail(kExitDevice, "");
        }
    }
    const ApplyResult result = Transfer([&] { return Apply(context_, allProfiles); });
    for (const std::string& message : result.messages)
        frontEnd_.ShowMessage(message, FrontEnd::MessageStyle::TopMost);
    // Nothing needed saving or uploading.
    if (!result.needed) return;
    if (!result.saved)
        Fail(kExitFile, result.saveError + " (the profile store" +
                            (result.uploaded ? "; the keyboard has the change)" : ")"));
    // The remedy leaves out --profile and --layer, since apply works on the whole keyboard.
    if (!result.uploaded)
        DeviceFailed("saved in the profile store but not uploaded to the keyboard",
                     CommandLine("apply", false) + " uploads it again");
}

} // namespace t740::cli
