// backup, restore, export, dump and convert: profile files in and out.
#include "cli/Commands.h"
#include "cli/Failure.h"
#include "cli/ProfileJson.h"
#include "core/app/Profiles.h"
#include "core/app/Sync.h"
#include "core/model/MacroArea.h"
#include "core/model/ProfileFile.h"
#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/util/AtomicFile.h"

#include <algorithm>
#include <ostream>

namespace t740::cli {

namespace {

namespace fs = std::filesystem;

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
        return ProfileToJson(bytes);
    } catch (const ProfileJsonError& e) {
        Fail(kExitFile, file + ": " + e.what());
    }
}

void WriteFile(const std::string& file, std::string_view bytes) {
    std::string error;
    if (!WriteFileAtomically(file, bytes, &error)) Fail(kExitFile, error);
}

} // namespace

void RunBackup(Session& s, const std::string& file) {
    s.Connect();
    std::string error;
    if (!s.Transfer([&] { return DownloadImage(s.Context(), file, &error); })) {
        if (error.empty()) s.DeviceFailed("reading the keyboard's image");
        Fail(kExitFile, error);
    }
}

void RunRestore(Session& s, const std::string& file) {
    {
        std::string bytes, error; // a file that cannot be read stops here, with its reason
        if (!ReadWholeFile(file, bytes, &error)) Fail(kExitFile, error);
    }
    s.LockStore();
    // A backup put back is read back: the keyboard must hold all of it.
    s.Context().verifyUploads = true;
    s.Connect();
    const fs::path store = s.StorePath();
    // Macros the keyboard cannot hold are refused before the store changes.
    if (ValidateImageFile(file).result == kFileValid) {
        ImageModel model;
        if (LoadImageFile(file, model) &&
            PlanMacroUpload(model.macros, size_t(s.Context().macroCapacity.load())).decision ==
                MacroUpload::TooLong) {
            s.Ui().ShowMessage(s.Text(TextKey("EXTRA_MACRO_TOO_LONG")),
                               FrontEnd::MessageStyle::TopMost);
            Fail(kExitDevice, "");
        }
    }
    const ImportResult result = s.Transfer([&] { return ImportProfileFile(s.Context(), file); });
    if (result == ImportResult::Invalid) Fail(kExitFile, "");
    std::error_code ec;
    // The import saves into an existing store only; a first one is made here.
    if (!fs::exists(store, ec)) {
        std::string error;
        if (!ExportProfileFile(store, &error))
            Fail(kExitFile, "cannot write the profile store " + store.string() + ": " + error);
    }
    if (result == ImportResult::NotUploaded)
        s.DeviceFailed("restored into the profile store but not uploaded to the keyboard",
                       s.CommandLine("apply") + " uploads it again");
}

void RunExport(Session& s, const std::string& file) {
    s.LoadStore();
    std::string error;
    if (!ExportProfileFile(file, &error)) Fail(kExitFile, error);
}

void RunDump(Session& s, const std::string& file) {
    s.Out() << ProfileJsonOf(s, file).dump(2) << '\n';
}

void RunConvert(Session& s, const std::string& in, const std::string& out) {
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
    if (ValidateImageBytes(bytes).result != kFileValid)
        Fail(kExitFile, in + " does not make a valid profile file");
    WriteFile(out, bytes);
}

} // namespace t740::cli
