// backup, restore, export, dump and convert: profile files in and out.
#include "cli/Commands.h"
#include "cli/Failure.h"
#include "cli/ProfileJson.h"
#include "core/app/Profiles.h"
#include "core/app/Sync.h"
#include "core/device/Commands.h"
#include "core/device/Result.h"
#include "core/device/Transaction.h"
#include "core/lighting/ColorSetFile.h"
#include "core/lighting/Lighting.h"
#include "core/model/KeyMap.h"
#include "core/model/KeyTable.h"
#include "core/model/MacroArea.h"
#include "core/model/MacroText.h"
#include "core/model/ProfileFile.h"
#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/util/AtomicFile.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>

namespace t740::cli {

namespace {

namespace fs = std::filesystem;

// Compares the lower-cased extension, dot included, so "Backup.JSON" matches ".json", while a name
// without a dot has an empty extension and matches nothing.
bool HasExtension(const std::string& file, std::string_view extension) {
    std::string e = fs::path(file).extension().string();
    std::transform(e.begin(), e.end(), e.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return e == extension;
}

// The bytes of a profile file, refused with the system's message when it is
// not one.
std::string ReadProfileFile(Session& s, const std::string& file) {
    std::string bytes, error;
    if (!ReadWholeFile(file, bytes, &error)) Fail(kExitFile, error);
    const Validation v = ValidateImageBytes(bytes);
    if (v.result != kFileValid) {
        if (v.formatError)
            s.Ui().ShowMessage(FormatText(s.Text(TextKey("PROFILE_FORMAT_ERROR")), file),
                               FrontEnd::MessageStyle::Error);
        Fail(kExitFile, v.formatError ? "" : file + " is too short to be a profile file");
    }
    return bytes;
}

Json ProfileJsonOf(Session& s, const std::string& file) {
    const std::string bytes = ReadProfileFile(s, file);
    try {
        // ProfileToJson's own errors become file failures naming the file.
        return ProfileToJson(bytes);
    } catch (const ProfileJsonError& e) {
        Fail(kExitFile, file + ": " + e.what());
    }
}

// Files of other installations may hold records the keyboard cannot carry
// out; they are kept as the file has them, and named.
void WarnOfRecordsTheKeyboardCannotHold(Session& s, const std::string& file) {
    // Every profile and every assignment row is checked. Rows past the key table have no key code
    // and are named "row N"; so is a row whose code KeyInfoOfCode does not map back to itself.
    // Warnings go through Say, so they are printed but not added to Messages.
    ImageModel model;
    if (!LoadImageFile(file, model)) return; // the import refuses it with its message
    for (int t = 0; t < kProfileCount; ++t)
        for (KeyRow row = 0; row < kAssignmentRows; ++row) {
            const std::string why = RecordProblem(model.Record(t, row));
            if (why.empty()) continue;
            const KeyCode key = row < kKeyTableRows ? KeyCodeOfRow(row) : 0;
            const std::string name = key && KeyInfoOfCode(key).code == key
                                         ? KeyLabel(key)
                                         : "row " + std::to_string(row);
            s.Ui().Say("Warning: profile " + std::to_string(ProfileNumber(t)) + ", " + name + ": " +
                       why +
                       "; it is stored as it is, and the keyboard keeps the key's own function.");
        }
}

void WriteFile(const std::string& file, std::string_view bytes) {
    std::string error;
    if (!WriteFileAtomically(file, bytes, &error)) Fail(kExitFile, error);
}

// A backup in the JSON form: the profile file's JSON with the keyboard's
// three lighting blocks and the store's colour set files beside it.
constexpr const char* kLightingMember = "lighting";
constexpr const char* kColorSetsMember = "colorSets";

// Two lower-case digits per byte, high nibble first, so {0x0a, 0xff} gives "0aff".
std::string HexOf(const uint8_t* bytes, size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

struct FullBackup {
    // Rebuilt by ProfileFromJson from the backup's JSON.
    std::string profile; // the profile file's bytes
    // Profile index 0..2 and the block's kLightingBlockSize bytes, in the backup's order.
    std::vector<std::pair<int, std::vector<uint8_t>>> blocks;
    // Profile index 0..2 and the colour set file's whole text.
    std::vector<std::pair<int, std::string>> colorSets;
};

// Everything is checked before anything is written.
FullBackup ReadFullBackup(const std::string& file, const std::string& text) {
    FullBackup backup;
    try {
        const Json json = Json::parse(text);
        backup.profile = ProfileFromJson(json);
        auto profileOf = [&](const Json& item, const char* what) {
            if (!item.is_object() || !item.contains("profile") ||
                !item["profile"].is_number_unsigned() || item["profile"].get<uint64_t>() > 2)
                throw ProfileJsonError(std::string("each of \"") + what +
                                       "\" needs a \"profile\" from 0 to 2");
            return int(item["profile"].get<uint64_t>());
        };
        for (const Json& item : json.value(kLightingMember, Json::array())) {
            const int p = profileOf(item, kLightingMember);
            const std::string hex = item.value("block", std::string());
            if (hex.size() != 2 * kLightingBlockSize ||
                hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                throw ProfileJsonError("a lighting block is 42 bytes in hex");
            std::vector<uint8_t> block(kLightingBlockSize);
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = uint8_t(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
            backup.blocks.emplace_back(p, std::move(block));
        }
        for (const Json& item : json.value(kColorSetsMember, Json::array())) {
            const int p = profileOf(item, kColorSetsMember);
            if (!item.contains("file") || !item["file"].is_string())
                throw ProfileJsonError("each colour set needs its \"file\" text");
            backup.colorSets.emplace_back(p, item["file"].get<std::string>());
        }
    } catch (const Json::exception& e) {
        Fail(kExitFile, file + " is not JSON: " + e.what());
    } catch (const ProfileJsonError& e) {
        Fail(kExitFile, file + ": " + e.what());
    }
    if (ValidateImageBytes(backup.profile).result != kFileValid)
        Fail(kExitFile, file + " does not make a valid profile file");
    return backup;
}

// The lighting part of a JSON backup: the blocks to the keyboard, the colour
// set files to the store, and the current set's page of the current profile.
void RestoreLighting(Session& s, const FullBackup& backup, const std::string& file) {
    // The colour set files are written to the store before the blocks go to the keyboard. All
    // blocks share one transaction, which stops at the first refused write and reports it.
    for (const auto& [p, text] : backup.colorSets)
        WriteFile(ColorSetFilePath(s.Context().storeFolder, p).string(), text);
    if (s.Transfer([&] {
            Transaction transaction(s.Keyboard());
            if (!transaction.Held()) return transaction.Result();
            for (const auto& [p, block] : backup.blocks)
                if (transaction.Note(WriteParams(s.Keyboard(), block, BlockAddress(p, 0))) !=
                    kResultOk)
                    break;
            return transaction.End();
        }) != kResultOk)
        s.DeviceFailed("restoring the lighting of " + file,
                       s.CommandLine("restore " + file, false) + " writes it again");
    // The page is sent again only when the backup carried colour set files.
    if (!backup.colorSets.empty()) UploadPresentColorSet(s);
}

} // namespace

// The image comes from the keyboard, with whatever it cannot hold taken from an existing store
// where the two agree. A .json name adds the raw lighting block of each of the three profiles and
// each colour set file present in the store; any other name gets the profile file's bytes alone.
void RunBackup(Session& s, const std::string& file) {
    // Any other name is a profile file, as backups have always been.
    const bool full = HasExtension(file, ".json");
    s.Connect();
    ImageModel keyboard;
    bool macrosIntact = true;
    if (!s.Transfer([&] { return ReadDeviceImage(s.Context(), keyboard, &macrosIntact); }))
        s.DeviceFailed("reading the keyboard's image");
    if (!macrosIntact)
        s.Ui().Say("Warning: the keyboard's macro area does not read whole; the backup holds the "
                   "macros that could be read.");
    // What the keyboard cannot hold comes from the store where they agree.
    const fs::path store = s.StorePath();
    ImageModel stored;
    std::error_code ec;
    if (fs::exists(store, ec) && LoadImageFile(store, stored))
        TakeStoreFieldsWhereTheyAgree(keyboard, stored, s.Context().GetDefaultKeyMap());
    const std::string bytes = SerializeImageFile(keyboard);
    if (!full) {
        WriteFile(file, bytes);
        return;
    }
    Json json = ProfileToJson(bytes);
    std::array<std::array<uint8_t, 56>, kProfileCount> blocks{};
    if (s.Transfer([&] {
            Transaction transaction(s.Keyboard());
            if (!transaction.Held()) return transaction.Result();
            for (int p = 0; p < kProfileCount; ++p)
                if (transaction.Note(ReadParams(s.Keyboard(), blocks[size_t(p)], kLightingBlockSize,
                                                BlockAddress(p, 0))) != kResultOk)
                    break;
            return transaction.End();
        }) != kResultOk)
        s.DeviceFailed("reading the keyboard's lighting");
    Json lighting = Json::array();
    for (int p = 0; p < kProfileCount; ++p)
        lighting.push_back(
            {{"profile", p}, {"block", HexOf(blocks[size_t(p)].data(), kLightingBlockSize)}});
    json[kLightingMember] = std::move(lighting);
    Json sets = Json::array();
    for (int p = 0; p < kProfileCount; ++p) {
        const fs::path path = ColorSetFilePath(s.Context().storeFolder, p);
        std::string text, error;
        // A profile without a colour set file is left out of "colorSets" rather than stored empty.
        if (!fs::exists(path, ec)) continue;
        if (!ReadWholeFile(path, text, &error)) Fail(kExitFile, error + " (the colour set file)");
        sets.push_back({{"profile", p}, {"file", text}});
    }
    json[kColorSetsMember] = std::move(sets);
    WriteFile(file, json.dump(2) + "\n");
}

// The given file is read and, for a .json name, fully parsed before the store is locked or the
// keyboard contacted, so a bad backup changes nothing.
void RunRestore(Session& s, const std::string& given) {
    std::string bytes, error; // a file that cannot be read stops here, with its reason
    if (!ReadWholeFile(given, bytes, &error)) Fail(kExitFile, error);
    std::optional<FullBackup> backup;
    if (HasExtension(given, ".json")) backup = ReadFullBackup(given, bytes);
    s.LockStore();
    // The profile part of a JSON backup goes through the import as a file.
    const std::string file =
        backup ? (s.StorePath().parent_path() / ".restore.kbp").string() : given;
    // Removes the temporary profile file whether the function returns or a Failure leaves it; for
    // a plain profile file the path stays empty and nothing is removed.
    struct Remove {
        std::string path;
        ~Remove() {
            if (!path.empty()) std::remove(path.c_str());
        }
    } removeAfter{backup ? file : std::string()};
    if (backup) WriteFile(file, backup->profile);
    // A backup put back is read back: the keyboard must hold all of it.
    s.Context().verifyUploads = true;
    s.Connect();
    const fs::path store = s.StorePath();
    // Macros the keyboard cannot hold are refused before the store changes.
    if (ValidateImageFile(file).result == kFileValid) {
        ImageModel model;
        const size_t over =
            LoadImageFile(file, model) ? MacroOverflow(s.Context(), model.macros) : 0;
        if (over > 0) {
            s.Ui().ShowMessage(MacroOverflowMessage(s.Context(), over),
                               FrontEnd::MessageStyle::TopMost);
            // The reason has already been shown through the front end, so the Failure carries no
            // message.
            Fail(kExitDevice, "");
        }
    }
    WarnOfRecordsTheKeyboardCannotHold(s, file);
    // The outcomes are checked in order: Invalid ends with the file status, then a missing store
    // is created from what was imported, then store failures, then upload failures.
    const ImportResult result = s.Transfer([&] { return ImportProfileFile(s.Context(), file); });
    if (result == ImportResult::Invalid) Fail(kExitFile, "");
    std::error_code ec;
    // The import saves into an existing store only; a first one is made here.
    if (!fs::exists(store, ec)) {
        std::string error;
        if (!ExportProfileFile(store, &error))
            Fail(kExitFile, "cannot write the profile store " + store.string() + ": " + error);
    }
    // As apply: the store's failure decides the status, and says where the
    // keyboard stands.
    if (result == ImportResult::NotStored || result == ImportResult::OnlyLoaded)
        Fail(kExitFile, "not restored into the profile store " + store.string() +
                            (result == ImportResult::NotStored ? "; the keyboard has it"
                                                               : " nor uploaded to the keyboard"));
    if (result == ImportResult::NotUploaded)
        s.DeviceFailed("restored into the profile store but not uploaded to the keyboard",
                       s.CommandLine("apply", false) + " uploads it again");
    // The lighting part is restored last, only after the profile part is in both the store and the
    // keyboard.
    if (backup) RestoreLighting(s, *backup, given);
}

void RunExport(Session& s, const std::string& file) {
    // Loads the store, then writes it to the given file.
    s.LoadStore();
    std::string error;
    if (!ExportProfileFile(file, &error)) Fail(kExitFile, error);
}

void RunDump(Session& s, const std::string& file) {
    s.Out() << ProfileJsonOf(s, file).dump(2) << '\n';
}

void RunConvert(Session& s, const std::string& in, const std::string& out) {
    // The direction follows the extensions, compared without case; every other pair of extensions
    // is a usage error.
    if (HasExtension(in, ".kbp") && HasExtension(out, ".json")) {
        WriteFile(out, ProfileJsonOf(s, in).dump(2) + "\n");
        return;
    }
    if (!HasExtension(in, ".json") || !HasExtension(out, ".kbp"))
        UsageError("convert takes a .kbp and a .json file, in either order");
    std::string text, error;
    if (!ReadWholeFile(in, text, &error)) Fail(kExitFile, error);
    std::string bytes;
    try {
        bytes = ProfileFromJson(Json::parse(text));
    } catch (const Json::exception& e) {
        Fail(kExitFile, in + " is not JSON: " + e.what());
    } catch (const ProfileJsonError& e) {
        Fail(kExitFile, in + ": " + e.what());
    }
    // The output is written only when the rebuilt bytes validate, so an invalid conversion leaves
    // the output file as it was.
    if (ValidateImageBytes(bytes).result != kFileValid)
        Fail(kExitFile, in + " does not make a valid profile file");
    WriteFile(out, bytes);
}

} // namespace t740::cli
