#include "core/app/Sync.h"

#include "core/app/AppContext.h"
#include "core/app/FrontEnd.h"
#include "core/app/Profiles.h"
#include "core/device/Commands.h"
#include "core/device/Result.h"
#include "core/model/ByteOrder.h"
#include "core/model/KeyButtons.h"
#include "core/model/KeyTable.h"
#include "core/model/MacroArea.h"
#include "core/model/ProfileFile.h"
#include "core/text/TextKeys.h"
#include "core/text/TextSource.h"
#include "core/util/AtomicFile.h"

#include <algorithm>

namespace t740 {

namespace {

void Message(AppContext& context, std::string_view key) {
    if (context.frontEnd && context.texts)
        context.frontEnd->ShowMessage(context.texts->Text(key), FrontEnd::MessageStyle::TopMost);
}

} // namespace

void InstallBlankModel() {
    std::lock_guard lock(ModelLock());
    ImageModel& model = WorkingModel();
    model.strings.ClearAll();
    model.FreeMacros();
    model.image = BlankImage();
}

bool UploadImage(AppContext& context, bool allProfiles) {
    std::lock_guard modelLock(ModelLock());
    std::lock_guard uploadLock(UploadLock());
    ImageModel& working = WorkingModel();
    ImageModel& upload = UploadModel();
    PackStrings(working); // sets the texts' offsets in the working records
    upload = working;
    StampImageHeader(upload);

    const MacroUploadPlan plan =
        PlanMacroUpload(upload.macros, size_t(context.macroCapacity.load()));
    if (plan.decision == MacroUpload::TooLong) {
        Message(context, TextKey("EXTRA_MACRO_TOO_LONG"));
        return false;
    }
    const MacroArea area =
        BuildMacroArea(upload.macros, plan.size, plan.decision == MacroUpload::WithNames);

    const int current = GetCurrentProfile(context);
    if (current < 0 || context.link == nullptr) return false;
    const DefaultKeyMap defaults = context.GetDefaultKeyMap();
    const MacroIndexLookup macroIndex = [](uint32_t id) { return DeviceMacroIndex(id); };
    std::vector<std::pair<int, std::array<uint8_t, kKeyMapSize>>> maps;
    for (int p = 0; p < kProfileCount; ++p) {
        if (!allProfiles && p != current) continue;
        std::array<uint8_t, kKeyMapSize> bytes{};
        WriteDeviceKeyMap(EncodeKeyMap(upload.image.tables[size_t(p)], defaults, macroIndex),
                          bytes);
        maps.emplace_back(p, bytes);
    }

    DeviceLink& link = *context.link;
    SendBegin(link);
    // A macro area that did not arrive whole leaves the keyboard's macros
    // broken: the upload failed, whatever the key maps do after it.
    bool ok = WriteMacroArea(link, area) == kResultOk;
    for (const auto& [p, bytes] : maps)
        if (ok) ok = WriteKeyMap(link, bytes, p) == kResultOk;
    SendEnd(link);
    if (plan.decision == MacroUpload::WithoutNames)
        Message(context, TextKey("EXTRA_PROFILE_SPACE_TIGHT"));
    return ok;
}

bool DownloadImage(AppContext& context, const std::filesystem::path& path) {
    const int current = GetCurrentProfile(context);
    if (current < 0 || context.link == nullptr) return false;
    DeviceLink& link = *context.link;
    std::array<std::array<uint8_t, kKeyMapSize>, kProfileCount> maps{};
    for (int p = 0; p < kProfileCount; ++p)
        if (ReadKeyMap(link, maps[size_t(p)], p) != kResultOk) return false;

    std::vector<uint8_t> area(kMacroAreaHeaderSize);
    if (ReadMacroArea(link, area) != kResultOk) return false;
    if (le::U16(area.data()) == kMacroAreaMagic) {
        const size_t size = std::max<size_t>(le::U16(area.data() + 2), kMacroAreaHeaderSize);
        area.assign(size, 0);
        if (ReadMacroArea(link, area) != kResultOk) return false;
    } else {
        area.clear(); // the keyboard holds no macros
    }

    ImageModel model;
    model.image = BlankImage();
    const DefaultKeyMap defaults = context.GetDefaultKeyMap();
    for (int p = 0; p < kProfileCount; ++p)
        DecodeKeyMap(ReadDeviceKeyMap(maps[size_t(p)]), defaults, model.image.tables[size_t(p)]);
    static const struct : TextSource {
        std::string Text(std::string_view key) const override { return std::string(key); }
        std::string LightText(std::string_view key) const override { return std::string(key); }
        std::string ModeText(int) const override { return {}; }
    } kKeysOnly;
    model.macros = DecodeMacroArea(area, context.texts ? *context.texts : kKeysOnly);
    return ExportImageFile(path, model);
}

void ReloadFromDevice(AppContext& context) {
    EnsureStoreFolder(context);
    bool loaded = false;
    std::unique_lock lock(ModelLock(), std::defer_lock);
    if (GetCurrentProfile(context) >= 0) {
        const std::filesystem::path path = ProfileFilePath(context.storeFolder, 0);
        if (DownloadImage(context, path)) {
            lock.lock();
            ImageModel& model = WorkingModel();
            model.strings.ClearAll();
            model.FreeMacros();
            loaded = LoadImageFile(path, model);
        }
    }
    if (!lock.owns_lock()) lock.lock();
    if (!loaded) InstallBlankModel();
    if (context.frontEnd) context.frontEnd->RefreshKeyButtons();
    lock.unlock();
    context.SetSettingsModified(false);
}

bool RestoreDefaultAssignments(AppContext& context) {
    const int current = GetCurrentProfile(context);
    if (current < 0) return false;
    {
        std::lock_guard lock(ModelLock());
        AssignmentTable& table = WorkingModel().image.tables[size_t(current)];
        const GLayer layer = context.layer.load() ? GLayer::B : GLayer::A;
        for (int g = 0; g < kGButtonCount; ++g) table[GSlotRow(g, layer)] = KeyAssignment{};
        for (const KeyButton& button : KeyButtonTable)
            table[KeyRowOfCode(button.key)] = KeyAssignment{};
        if (context.frontEnd) context.frontEnd->RefreshKeyButtons();
    }
    context.SetSettingsModified(true);
    return true;
}

ApplyResult Apply(AppContext& context) {
    ApplyResult result;
    result.needed = context.SettingsModified();
    if (!result.needed) return result;
    std::lock_guard lock(ModelLock());
    result.saved = SaveImageFile(ProfileFilePath(context.storeFolder, 0), WorkingModel());
    result.uploaded = UploadImage(context, false);
    if (result.saved && result.uploaded) context.SetSettingsModified(false);
    return result;
}

} // namespace t740
