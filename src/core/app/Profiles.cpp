/*
 * Works the keyboard's current on-board profile, profile switching, the store folder, the profile
 * menu, the firmware check, and profile file import and export. The current profile is cached in
 * context.currentProfile; -1 means unknown, and GetCurrentProfile then reads byte 10 of the info
 * block under a TransferScope. A switch goes through RequestProfileSwitch, which decides a refusal
 * or a question, then SwitchProfileWith, which applies or drops the working model's changes
 * through Sync's functions, sets the profile and refreshes the key buttons under ModelLock. Import
 * loads into the working model under ModelLock, then either stages the changes through Apply or
 * saves the store and uploads.
 */
#include "core/app/Profiles.h"

#include "core/app/AppContext.h"
#include "core/app/FrontEnd.h"
#include "core/app/Sync.h"
#include "core/device/Commands.h"
#include "core/device/Result.h"
#include "core/device/Transaction.h"
#include "core/lighting/ColorSetFile.h"
#include "core/lighting/InfoBlock.h"
#include "core/model/ProfileFile.h"
#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/text/TextSource.h"

namespace t740 {

namespace {

std::string Text(const AppContext& context, std::string_view key) {
    // Without a text source the key itself is the text, so a message still says something.
    return context.texts ? context.texts->Text(key) : std::string(key);
}

void Show(AppContext& context, const std::string& text) {
    // Without a front end the message is dropped.
    if (context.frontEnd) context.frontEnd->ShowMessage(text, FrontEnd::MessageStyle::Error);
}

} // namespace

int GetCurrentProfile(AppContext& context) {
    const int cached = context.currentProfile.load();
    // A known profile is returned without touching the keyboard.
    if (cached >= 0) return cached;
    if (!context.link) return -1;
    const TransferScope lock(*context.link);
    std::array<uint8_t, InfoBlock::kSize> info{};
    if (!lock.Held() || ReadInfoBlock(*context.link, info) != kResultOk) return -1;
    // A profile number the tool has no table for is no profile at all.
    const int profile = info[10] < kProfileCount ? info[10] : -1;
    context.currentProfile = profile;
    return profile;
}

bool SetCurrentProfile(AppContext& context, int profile) {
    if (profile < 0) return false;
    if (!context.link) return false;
    const TransferScope lock(*context.link);
    std::array<uint8_t, InfoBlock::kSize> info{};
    // A read-modify-write of the info block: only byte 10 changes, every other byte goes back as
    // the keyboard gave it.
    bool ok = lock.Held() && ReadInfoBlock(*context.link, info) == kResultOk;
    if (ok) {
        info[10] = uint8_t(profile);
        ok = WriteInfoBlock(*context.link, info) == kResultOk;
    }
    // On failure -1 is cached, so the next GetCurrentProfile reads the keyboard instead of keeping
    // the old value.
    context.currentProfile = ok ? profile : -1;
    return ok;
}

std::filesystem::path ColorSetTemplatePath(const AppContext& context) {
    return context.programFolder / "Skins" / "UserDengColor_3.userd";
}

void EnsureStoreFolder(AppContext& context) {
    std::error_code ec;
    // An existing folder is left as is, with no colour set files reinstalled; a failed create is
    // not checked before installing.
    if (std::filesystem::is_directory(context.storeFolder, ec)) return;
    std::filesystem::create_directories(context.storeFolder, ec);
    InstallColorSetFiles(context.storeFolder, ColorSetTemplatePath(context));
}

namespace {

int ProfileToSwitchTo(int profile) {
    // E.g. 3 or 5 become 0; negative values pass through, and SetCurrentProfile then refuses them.
    return profile >= kProfileCount ? 0 : profile;
}

} // namespace

PendingChanges SwitchRequest::Answer(const std::function<bool(const std::string&)>& ask) const {
    // Without a question `ask` is not called and the changes are left alone.
    if (question.empty()) return PendingChanges::None;
    return ask(question) ? PendingChanges::Apply : PendingChanges::Discard;
}

SwitchRequest RequestProfileSwitch(const AppContext& context, int profile, OpenDialogs dialogs) {
    SwitchRequest request;
    request.profile = ProfileToSwitchTo(profile);
    // The refusal wins: a refused request never carries a question.
    if (dialogs.assignmentEditor) {
        // The editor holds a record of the profile shown.
        request.refusal = Text(context, kEditorOpenOnSwitchKey);
    } else if (context.SettingsModified() || dialogs.changedProfileManager) {
        request.question = Text(context, TextKey("PROFILE_SELECT_PROMPT"));
    }
    return request;
}

SwitchOutcome SwitchProfileWith(AppContext& context, int profile, PendingChanges changes) {
    const int n = ProfileToSwitchTo(profile);
    SwitchOutcome outcome;
    ApplyResult apply;
    if (changes == PendingChanges::Apply) {
        apply = Apply(context);
        if (!apply.Ok()) {
            // The changes belong to the profile shown: switching now would
            // leave them to be written over the next one.
            outcome.profile = GetCurrentProfile(context);
            outcome.messages = std::move(apply.messages);
            outcome.failure = Text(context, TextKey("PROFILE_SWITCH_KEPT"));
            return outcome;
        }
    } else if (changes == PendingChanges::Discard) {
        context.SetSettingsModified(false);
        // Dropping the changes reloads the working model from the store only when the current
        // profile can be read.
        if (GetCurrentProfile(context) >= 0) DiscardChanges(context);
    }
    // With PendingChanges::None the working model keeps its changes across the switch.
    outcome.switched = SetCurrentProfile(context, n);
    // After a failed set the cached profile is -1, so this reads the keyboard back.
    outcome.profile = outcome.switched ? n : GetCurrentProfile(context);
    {
        std::lock_guard lock(ModelLock());
        if (context.frontEnd) context.frontEnd->RefreshKeyButtons();
    }
    outcome.messages = std::move(apply.messages);
    if (!outcome.switched) outcome.failure = Text(context, TextKey("PROFILE_SWITCH_FAILED"));
    return outcome;
}

SwitchResult SwitchProfile(AppContext& context, int profile) {
    FrontEnd* ui = context.frontEnd;
    const SwitchRequest request = RequestProfileSwitch(context, profile);
    const PendingChanges changes =
        request.Answer([ui](const std::string& question) { return ui && ui->Ask(question); });
    const SwitchOutcome outcome = SwitchProfileWith(context, request.profile, changes);
    if (ui)
        for (const std::string& message : outcome.messages)
            ui->ShowMessage(message, FrontEnd::MessageStyle::TopMost);
    return outcome.switched ? SwitchResult::Switched : SwitchResult::Failed;
}

bool ApplyProfileChoice(AppContext& context, int profile) {
    // -1 skips the set and counts as success; the reload runs either way.
    const bool set = profile < 0 || SetCurrentProfile(context, profile);
    ReloadFromDevice(context);
    return set;
}

std::string_view ProfileNameKey(int profile) {
    static constexpr std::string_view kNames[kProfileCount] = {
        TextKey("PROFILE_1"), TextKey("PROFILE_2"), TextKey("PROFILE_3")};
    // Any number outside 0-2 gets profile 0's name.
    return kNames[profile >= 0 && profile < kProfileCount ? profile : 0];
}

ProfileMenuContent ProfileMenu(AppContext& context) {
    ProfileMenuContent menu;
    menu.items.push_back({kProfileMenuDefault, Text(context, TextKey("DEFAULT_PROFILE_NAME"))});
    // The separator sits at index 1, so profile n is at index n + 2.
    menu.items.push_back({0, {}});
    for (int n = 0; n < kProfileCount; ++n)
        menu.items.push_back({kProfileMenuFirst + n, Text(context, ProfileNameKey(n))});
    const int current = context.currentProfile.load();
    // E.g. current 1 checks items[3]; an unknown profile (-1) checks the default item.
    ProfileMenuItem& checked = menu.items[current >= 0 ? size_t(current) + 2 : 0];
    checked.checked = true;
    menu.buttonCaption = checked.caption;
    menu.buttonTooltip = Text(context, TextKey("PROFILE_TIP")) + checked.caption;
    return menu;
}

FirmwareCheck CheckFirmware(AppContext& context) {
    FirmwareCheck check;
    std::array<uint8_t, InfoBlock::kSize> info{};
    // The TransferScope temporary lives to the end of the whole condition, so ReadInfoBlock runs
    // while it is held.
    if (context.link && TransferScope(*context.link).Held() &&
        ReadInfoBlock(*context.link, info) == kResultOk)
        check.version = InfoBlock::Decode(info).firmwareVersion;
    check.tooLow = FirmwareTooLow(check.version);
    return check;
}

ImportResult ImportProfileFile(AppContext& context, const std::filesystem::path& path) {
    const Validation v = ValidateImageFile(path);
    if (v.result != kFileValid) {
        // A format error gives two messages: the format error, then the general import prompt.
        if (v.formatError)
            Show(context,
                 FormatText(Text(context, TextKey("PROFILE_FORMAT_ERROR")), path.string()));
        Show(context, Text(context, TextKey("MAIN_PROMPT_INPORT")));
        return ImportResult::Invalid;
    }
    ImageModel loaded;
    if (!LoadImageFile(path, loaded)) {
        Show(context, Text(context, TextKey("MAIN_PROMPT_INPORT")));
        return ImportResult::Invalid;
    }
    if (context.stageChanges) {
        // Loaded as changes to all three profiles: what the keyboard does
        // not take stays held, to apply again, and the store stays as the
        // keyboard is.
        {
            std::lock_guard lock(ModelLock());
            WorkingModel() = std::move(loaded);
            if (context.frontEnd) context.frontEnd->RefreshKeyButtons();
        }
        context.SetSettingsModified(true);
        const ApplyResult apply = Apply(context, true);
        if (context.frontEnd)
            for (const std::string& message : apply.messages)
                context.frontEnd->ShowMessage(message, FrontEnd::MessageStyle::TopMost);
        // allProfilesPending makes a later Apply send all three profiles, not only the current
        // one.
        if (!apply.uploaded) context.allProfilesPending = true;
        if (apply.uploaded) return apply.saved ? ImportResult::Imported : ImportResult::NotStored;
        return ImportResult::NotUploaded;
    }
    const std::filesystem::path store = ProfileFilePath(context.storeFolder, 0);
    bool stored;
    {
        std::lock_guard lock(ModelLock());
        ImageModel& model = WorkingModel();
        model = std::move(loaded);
        std::error_code ec;
        // A missing store counts as stored: there is nothing to write.
        stored = !std::filesystem::exists(store, ec) || SaveImageFile(store, model);
        if (context.frontEnd) context.frontEnd->RefreshKeyButtons();
    }
    if (!stored)
        Show(context, FormatText(Text(context, TextKey("FILE_WRITE_FAILED")), store.string()));
    // Taken before the upload and handed to ClearSettingsModified after it.
    const uint64_t changes = context.ChangeCount();
    const UploadResult upload = UploadImage(context, true);
    if (context.frontEnd)
        for (const std::string& message : upload.messages)
            context.frontEnd->ShowMessage(message, FrontEnd::MessageStyle::TopMost);
    // Cleared whether or not the upload succeeded.
    context.ClearSettingsModified(changes);
    // Stored and uploaded gives Imported, stored only NotUploaded, uploaded only NotStored,
    // neither OnlyLoaded.
    if (stored) return upload.ok ? ImportResult::Imported : ImportResult::NotUploaded;
    return upload.ok ? ImportResult::NotStored : ImportResult::OnlyLoaded;
}

bool ExportProfileFile(const std::filesystem::path& path, std::string* error) {
    // ModelLock keeps the working model from changing while the file is written.
    std::lock_guard lock(ModelLock());
    return ExportImageFile(path, WorkingModel(), error);
}

} // namespace t740
