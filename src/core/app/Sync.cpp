/*
 * Moves profile images between the working model, the upload model, the profile store file and the
 * keyboard. An upload is built under ModelLock (with UploadLock inside it) by copying the working
 * model into the upload model, then sent without ModelLock in a Transaction, optionally read back
 * to verify. A download reads the three key maps and the macro area under a TransferScope and
 * decodes them; ReloadFromDevice writes that to the store and loads the store into the working
 * model. Apply saves (or, with stageChanges, writes the ".pending" file beside the store),
 * uploads, renames the pending file over the store when both succeed, and clears the modified
 * state by the change count taken under the lock.
 */
#include "core/app/Sync.h"

#include "core/app/AppContext.h"
#include "core/app/FrontEnd.h"
#include "core/app/Profiles.h"
#include "core/app/VerifyUpload.h"
#include "core/device/Commands.h"
#include "core/device/Result.h"
#include "core/device/Transaction.h"
#include "core/model/ByteOrder.h"
#include "core/model/KeyButtons.h"
#include "core/model/KeyTable.h"
#include "core/model/MacroArea.h"
#include "core/model/ProfileFile.h"
#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/text/TextSource.h"

#include <algorithm>
#include <optional>

namespace t740 {

namespace {

std::string Text(const AppContext& context, std::string_view key) {
    // Without a text source the key itself is the text.
    return context.texts ? context.texts->Text(key) : std::string(key);
}

// What an upload sends, built from the upload model.
struct UploadBytes {
    MacroArea area;
    // Each entry pairs a profile number (0-2) with that profile's encoded key map.
    std::vector<std::pair<int, KeyMapBytes>> maps;
    // Set when the macros fit only with their names left out.
    bool withoutNames = false;
};

// Copies the working model into the upload model and builds the bytes from
// the copy. The caller holds ModelLock; UploadLock is taken here. Nothing
// when the macros do not fit (with the message saying so).
std::optional<UploadBytes> PrepareUpload(AppContext& context, int current, bool allProfiles,
                                         UploadResult& result) {
    // Lock order: ModelLock (held by the caller) before UploadLock.
    std::lock_guard uploadLock(UploadLock());
    ImageModel& working = WorkingModel();
    ImageModel& upload = UploadModel();
    PackStrings(working); // sets the texts' offsets in the working records
    // PackStrings runs first so the copy carries the offsets it set.
    upload = working;
    StampImageHeader(upload);

    const MacroUploadPlan plan =
        PlanMacroUpload(upload.macros, size_t(context.macroCapacity.load()));
    // Too long: no bytes are built; the overflow and its message go into `result`, and Upload then
    // sends nothing.
    if (plan.decision == MacroUpload::TooLong) {
        result.macroOverflow = MacroOverflow(context, upload.macros);
        result.messages.push_back(MacroOverflowMessage(context, result.macroOverflow));
        return std::nullopt;
    }
    UploadBytes bytes;
    bytes.area = BuildMacroArea(upload.macros, plan.size, plan.decision == MacroUpload::WithNames);
    bytes.withoutNames = plan.decision == MacroUpload::WithoutNames;
    const DefaultKeyMap defaults = context.GetDefaultKeyMap();
    // Macro key records name macros by id; the lookup turns an id into its place in the upload
    // copy's macro list, as the keyboard numbers them.
    const MacroIndexLookup macroIndex = [&upload](uint32_t id) {
        return DeviceMacroIndex(upload.macros, id);
    };
    for (int p = 0; p < kProfileCount; ++p) {
        // Only the current profile unless allProfiles; with current -1 and not allProfiles no map
        // is built.
        if (!allProfiles && p != current) continue;
        KeyMapBytes map{};
        WriteDeviceKeyMap(EncodeKeyMap(upload.image.tables[size_t(p)], defaults, macroIndex), map);
        bytes.maps.emplace_back(p, map);
    }
    return bytes;
}

// True only when the macro area and every key map arrived and the transfer
// ended, and with `verify` when the keyboard reads back what was written
// (else `problem` says where it differs).
bool SendUpload(DeviceLink& link, const UploadBytes& bytes, bool verify, std::string& problem) {
    Transaction transaction(link);
    if (!transaction.Held()) return false;
    // A macro area that did not arrive whole leaves the keyboard's macros
    // broken: the upload failed, whatever the key maps do after it.
    bool ok = WriteMacroArea(link, bytes.area) == kResultOk;
    // Stops at the first key map that fails; the maps after it are not sent.
    for (const auto& [p, map] : bytes.maps)
        if (ok) ok = WriteKeyMap(link, map, p) == kResultOk;
    // The keyboard keeps what it took once the transfer has ended.
    ok = transaction.End() == kResultOk && ok;
    // A failed send is not verified.
    if (!ok || !verify) return ok;
    // Still under the transfer lock.
    const VerifyResult check = VerifyUpload(link, bytes.area, bytes.maps);
    if (!check.Ok()) problem = DescribeVerifyFailure(check);
    return check.Ok();
}

UploadResult Upload(AppContext& context, int current, std::optional<UploadBytes> bytes,
                    UploadResult result) {
    // Nothing is sent; `result` keeps what PrepareUpload put in it, such as the overflow message.
    if (!bytes || current < 0 || context.link == nullptr) return result;
    std::string problem;
    result.ok = SendUpload(*context.link, *bytes, context.verifyUploads, problem);
    if (!problem.empty()) result.messages.push_back(problem);
    // Added whenever names were dropped, even if the send failed.
    if (bytes->withoutNames)
        result.messages.push_back(Text(context, TextKey("EXTRA_PROFILE_SPACE_TIGHT")));
    return result;
}

// The keyboard's image: three key maps and the macros. `macrosIntact` is
// false when the macro area did not decode whole.
bool ReadImage(AppContext& context, ImageModel& model, bool& macrosIntact) {
    // All three maps are read whatever the current profile; a -1 only means the keyboard did not
    // answer, and stops the read.
    const int current = GetCurrentProfile(context);
    if (current < 0 || context.link == nullptr) return false;
    DeviceLink& link = *context.link;
    const TransferScope lock(link);
    if (!lock.Held()) return false;
    std::array<KeyMapBytes, kProfileCount> maps{};
    for (int p = 0; p < kProfileCount; ++p)
        if (ReadKeyMap(link, maps[size_t(p)], p) != kResultOk) return false;

    // The first read takes only the header, to learn the area's size.
    std::vector<uint8_t> area(kMacroAreaHeaderSize);
    if (ReadMacroArea(link, area) != kResultOk) return false;
    // Without the magic the area stays header-sized and is decoded as that.
    if (le::U16(area.data()) == kMacroAreaMagic) {
        // A size past the keyboard's macro room cannot be read: the area is
        // read up to the room and then does not decode.
        const size_t room =
            std::max<size_t>(size_t(context.macroCapacity.load()), kMacroAreaHeaderSize);
        // E.g. room 4096 and a declared size of 5000 read 4096 bytes, which then do not decode
        // whole; a declared size below the header reads just the header.
        const size_t size =
            std::clamp<size_t>(le::U16(area.data() + 2), kMacroAreaHeaderSize, room);
        area.assign(size, 0);
        if (ReadMacroArea(link, area) != kResultOk) return false;
    }

    model.image = BlankImage();
    const DefaultKeyMap defaults = context.GetDefaultKeyMap();
    for (int p = 0; p < kProfileCount; ++p)
        DecodeKeyMap(ReadDeviceKeyMap(maps[size_t(p)]), defaults, model.image.tables[size_t(p)]);
    // Used when the context has no text source: keys are their own text and mode texts are empty.
    static const struct : TextSource {
        std::string Text(std::string_view key) const override { return std::string(key); }
        std::string LightText(std::string_view key) const override { return std::string(key); }
        std::string ModeText(int) const override { return {}; }
    } kKeysOnly;
    model.macros = DecodeMacroArea(area, context.texts ? *context.texts : kKeysOnly, &macrosIntact);
    return true;
}

// The keyboard's macro area could not be decoded: the macros of the store
// stand in for it. The key maps name macros by their place on the keyboard,
// which is their place in the list last uploaded, the store's.
void KeepStoredMacros(const std::filesystem::path& store, ImageModel& model) {
    ImageModel stored;
    // A store that does not load gives no macros, so every macro record keeps its value.
    if (!LoadImageFile(store, stored)) stored.macros.clear();
    for (AssignmentTable& table : model.image.tables)
        for (KeyAssignment& record : table)
            if (record.kind == kAssignMacro && record.value >= 1 &&
                record.value <= stored.macros.size())
                record.value = stored.macros[record.value - 1].id;
    model.macros = std::move(stored.macros);
}

} // namespace

size_t MacroOverflow(const AppContext& context, const MacroList& macros) {
    // E.g. capacity 4096 and 4200 bytes needed without names give 104; the capacity is capped at
    // kMaxMacroAreaSize.
    const size_t capacity = std::min(size_t(context.macroCapacity.load()), kMaxMacroAreaSize);
    const size_t least = MacroAreaSizes(macros).withoutNames;
    return least > capacity ? least - capacity : 0;
}

std::string MacroOverflowMessage(const AppContext& context, size_t overflow) {
    return FormatText(Text(context, TextKey("EXTRA_MACRO_TOO_LONG")), int(overflow));
}

void InstallBlankModel() {
    std::lock_guard lock(ModelLock());
    ImageModel& model = WorkingModel();
    model.strings.ClearAll();
    model.FreeMacros();
    model.image = BlankImage();
}

UploadResult UploadImage(AppContext& context, bool allProfiles) {
    UploadResult result;
    const int current = GetCurrentProfile(context);
    std::optional<UploadBytes> bytes;
    {
        std::lock_guard lock(ModelLock());
        // ModelLock is released before Upload, so the device transfer does not hold the model.
        bytes = PrepareUpload(context, current, allProfiles, result);
    }
    return Upload(context, current, std::move(bytes), std::move(result));
}

bool DownloadImage(AppContext& context, const std::filesystem::path& path, std::string* fileError) {
    ImageModel model;
    bool macrosIntact = true;
    // Neither the working model nor the store changes; broken macros are exported as decoded.
    if (!ReadImage(context, model, macrosIntact)) return false;
    std::string error;
    if (ExportImageFile(path, model, &error)) return true;
    if (fileError) *fileError = error;
    return false;
}

namespace {

MacroIndexLookup PlacesIn(const ImageModel& model) {
    // The lookup keeps a reference to `model` and must not outlive it.
    return [&model](uint32_t id) { return DeviceMacroIndex(model.macros, id); };
}

bool SameActions(const MacroList& a, const MacroList& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Compares what MacroActions gives for each macro, position by position: the same macros
        // in another order differ.
        const auto x = MacroActions(a[i]), y = MacroActions(b[i]);
        if (!std::equal(x.begin(), x.end(), y.begin(), y.end())) return false;
    }
    return true;
}

bool HasMacroRecords(const AssignmentTable& table) {
    return std::any_of(table.begin(), table.end(),
                       [](const KeyAssignment& r) { return r.kind == kAssignMacro; });
}

} // namespace

void TakeStoreFieldsWhereTheyAgree(ImageModel& keyboard, const ImageModel& store,
                                   const DefaultKeyMap& defaults) {
    // Profiles whose key maps encode the same take the store's table and its row texts, keeping
    // what the store holds beyond the encoded bytes.
    const bool macrosAgree = SameActions(keyboard.macros, store.macros);
    bool allAgree = macrosAgree;
    for (int p = 0; p < kProfileCount; ++p) {
        const AssignmentTable& ours = keyboard.image.tables[size_t(p)];
        const AssignmentTable& stored = store.image.tables[size_t(p)];
        // A table's macro keys name macros by id: they agree only with the
        // store's macros along.
        const bool agrees = EncodeKeyMap(ours, defaults, PlacesIn(keyboard)) ==
                                EncodeKeyMap(stored, defaults, PlacesIn(store)) &&
                            (macrosAgree || (!HasMacroRecords(ours) && !HasMacroRecords(stored)));
        allAgree = allAgree && agrees;
        if (!agrees) continue;
        keyboard.image.tables[size_t(p)] = stored;
        for (KeyRow row = 0; row < kAssignmentRows; ++row) {
            const size_t entry = StringTable::EntryOf(p, row);
            keyboard.strings.Set(entry, store.strings.Text(entry));
        }
    }
    // Agreeing macros are taken from the store as well.
    if (macrosAgree) keyboard.macros = store.macros;
    // Nothing differs: the backup is the store, to the last byte.
    if (allAgree) keyboard = store;
}

bool ReadDeviceImage(AppContext& context, ImageModel& model, bool* macrosIntact) {
    bool intact = true;
    const bool read = ReadImage(context, model, intact);
    // The out-parameter is optional; null skips it.
    if (macrosIntact) *macrosIntact = intact;
    return read;
}

DeviceRead ReadDevice(AppContext& context) {
    DeviceRead read;
    read.ok = ReadImage(context, read.model, read.macrosIntact);
    return read;
}

ReloadResult ReloadFromDevice(AppContext& context) {
    return ReloadFromDevice(context, ReadDevice(context));
}

bool StoreDiffersFrom(const AppContext& context, const DeviceRead& read) {
    // An unread keyboard or broken macros never count as differing.
    if (!read.ok || !read.macrosIntact) return false;
    ImageModel stored;
    // A store that does not load counts as not differing.
    if (!LoadImageFile(ProfileFilePath(context.storeFolder, 0), stored)) return false;
    return !SameOnKeyboard(stored, read.model, context.GetDefaultKeyMap());
}

bool TakeStoreAsChanges(AppContext& context) {
    std::error_code ec;
    // Without a store nothing changes.
    if (!std::filesystem::exists(ProfileFilePath(context.storeFolder, 0), ec)) return false;
    DiscardChanges(context);
    // DiscardChanges has loaded the store into the working model; marking it modified with all
    // profiles pending makes the next Apply write all three.
    context.allProfilesPending = true;
    context.SetSettingsModified(true);
    return true;
}

ReloadResult ReloadFromDevice(AppContext& context, DeviceRead device) {
    EnsureStoreFolder(context);
    ReloadResult result;
    const std::filesystem::path path = ProfileFilePath(context.storeFolder, 0);
    ImageModel& read = device.model;
    const bool macrosIntact = device.macrosIntact;
    bool stored = device.ok;
    // Broken macros are replaced by the store's before the store is overwritten.
    if (stored && !macrosIntact) {
        KeepStoredMacros(path, read);
        result.messages.push_back(Text(context, TextKey("MAIN_MACROS_UNREADABLE")));
    }
    // The store is overwritten with the keyboard's image; a failed write leaves fileError set and
    // the working model blank.
    if (stored) stored = ExportImageFile(path, read, &result.fileError);
    {
        std::lock_guard lock(ModelLock());
        if (stored) {
            ImageModel& model = WorkingModel();
            model.strings.ClearAll();
            model.FreeMacros();
            // The working model is loaded from the file just written, not from `read`.
            result.loaded = LoadImageFile(path, model);
        }
        // A failed read, write or load leaves a blank working model.
        if (!result.loaded) InstallBlankModel();
        if (context.frontEnd) context.frontEnd->RefreshKeyButtons();
    }
    // Macros kept from the store are not on the keyboard: Apply writes them.
    context.SetSettingsModified(result.loaded && !macrosIntact);
    return result;
}

std::filesystem::path StagedChangesPath(const AppContext& context) {
    // The store's path with ".pending" added.
    return ProfileFilePath(context.storeFolder, 0).concat(".pending");
}

void DropStagedChanges(const AppContext& context) {
    std::error_code ec;
    // Errors are ignored; a missing file is fine.
    std::filesystem::remove(StagedChangesPath(context), ec);
}

bool SameOnKeyboard(const ImageModel& a, const ImageModel& b, const DefaultKeyMap& defaults) {
    if (!SameActions(a.macros, b.macros)) return false;
    for (int p = 0; p < kProfileCount; ++p)
        if (EncodeKeyMap(a.image.tables[size_t(p)], defaults, PlacesIn(a)) !=
            EncodeKeyMap(b.image.tables[size_t(p)], defaults, PlacesIn(b)))
            return false;
    return true;
}

bool StagedChangesDiffer(AppContext& context) {
    ImageModel staged, keyboard;
    // No staged file that loads: nothing differs.
    if (!LoadImageFile(StagedChangesPath(context), staged)) return false;
    bool intact = true;
    // A keyboard that cannot be read, or whose macros are broken, counts as differing.
    if (!ReadImage(context, keyboard, intact) || !intact) return true;
    return !SameOnKeyboard(staged, keyboard, context.GetDefaultKeyMap());
}

bool TakeStagedChanges(AppContext& context) {
    {
        std::lock_guard lock(ModelLock());
        ImageModel& model = WorkingModel();
        ImageModel staged;
        // Loaded once first as a check, so a bad file returns before the working model is cleared.
        if (!LoadImageFile(StagedChangesPath(context), staged)) return false;
        model.strings.ClearAll();
        model.FreeMacros();
        // A failed second load leaves a blank working model.
        if (!LoadImageFile(StagedChangesPath(context), model)) {
            InstallBlankModel();
            return false;
        }
        if (context.frontEnd) context.frontEnd->RefreshKeyButtons();
    }
    context.allProfilesPending = true;
    context.SetSettingsModified(true);
    return true;
}

void DiscardChanges(AppContext& context) {
    // The staged file goes first, so a later start does not offer these changes again.
    DropStagedChanges(context);
    context.allProfilesPending = false;
    {
        std::lock_guard lock(ModelLock());
        ImageModel& model = WorkingModel();
        model.strings.ClearAll();
        model.FreeMacros();
        // A store that does not load leaves a blank model.
        if (!LoadImageFile(ProfileFilePath(context.storeFolder, 0), model)) InstallBlankModel();
    }
    context.SetSettingsModified(false);
}

bool RestoreDefaultAssignments(AppContext& context) {
    const int current = GetCurrentProfile(context);
    if (current < 0) return false;
    {
        std::lock_guard lock(ModelLock());
        AssignmentTable& table = WorkingModel().image.tables[size_t(current)];
        // Layer 1 clears the B slots, otherwise the A slots; the other layer's G-key records stay.
        const GLayer layer = context.layer.load() ? GLayer::B : GLayer::A;
        for (int g = 0; g < kGButtonCount; ++g) table[GSlotRow(g, layer)] = KeyAssignment{};
        for (const KeyButton& button : KeyButtonTable)
            table[KeyRowOfCode(button.key)] = KeyAssignment{};
        if (context.frontEnd) context.frontEnd->RefreshKeyButtons();
    }
    context.SetSettingsModified(true);
    return true;
}

ApplyResult Apply(AppContext& context, bool allProfiles) {
    ApplyResult result;
    // Nothing modified: nothing is saved or sent, and needed is false.
    result.needed = context.SettingsModified();
    if (!result.needed) return result;
    const int current = GetCurrentProfile(context);
    const bool all = allProfiles || context.allProfilesPending;
    const std::filesystem::path store = ProfileFilePath(context.storeFolder, 0);
    const bool staged = context.stageChanges;
    uint64_t changes;
    std::optional<UploadBytes> bytes;
    UploadResult upload;
    {
        // What is saved, what is uploaded and the change count are taken
        // together; the transfer runs without the lock.
        std::lock_guard lock(ModelLock());
        changes = context.ChangeCount();
        std::error_code ec;
        // Direct save; staged, the working model goes to the ".pending" file only when the store
        // exists; otherwise saved stays false.
        if (!staged)
            result.saved = SaveImageFile(store, WorkingModel(), &result.saveError);
        else if (std::filesystem::exists(store, ec))
            result.saved =
                ExportImageFile(StagedChangesPath(context), WorkingModel(), &result.saveError);
        else
            result.saveError = "no profile store";
        // Built under the same lock as the save, so the upload matches what was saved.
        bytes = PrepareUpload(context, current, all, upload);
    }
    upload = Upload(context, current, std::move(bytes), std::move(upload));
    result.uploaded = upload.ok;
    result.macroOverflow = upload.macroOverflow;
    result.messages = std::move(upload.messages);
    if (staged && result.saved && result.uploaded) {
        // The keyboard holds them now: they become the store.
        std::error_code ec;
        // The pending file replaces the store; a failed rename leaves saved false with the error's
        // message.
        std::filesystem::rename(StagedChangesPath(context), store, ec);
        if (ec) {
            result.saved = false;
            result.saveError = ec.message();
        }
    }
    // allProfilesPending clears only when ClearSettingsModified accepts the count taken under the
    // lock.
    if (result.saved && result.uploaded && context.ClearSettingsModified(changes))
        context.allProfilesPending = false;
    return result;
}

} // namespace t740
