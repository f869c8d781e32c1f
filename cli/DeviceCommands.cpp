// info, profile, lighting and the per-key colours: the keyboard's own state,
// read and written field by field as the main window's controls do.
#include "cli/Actions.h"
#include "cli/Commands.h"
#include "cli/Failure.h"
#include "cli/ProfileJson.h"
#include "core/app/Profiles.h"
#include "core/device/Commands.h"
#include "core/device/Transaction.h"
#include "core/lighting/ColorSetFile.h"
#include "core/lighting/KeyColors.h"
#include "core/lighting/Lighting.h"
#include "core/lighting/LightingControls.h"
#include "core/model/MacroText.h"
#include "core/util/AtomicFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <ostream>

namespace t740::cli {

namespace {

namespace fs = std::filesystem;

// Pretty-prints with an indent of two spaces and ends with a newline.
void PrintJson(Session& s, const Json& json) {
    s.Out() << json.dump(2) << '\n';
}

// The high byte is printed in hex and the low byte in two hex digits, so 0x0105 gives "1.05" and
// 0x1a0c gives "1a.0c".
std::string VersionText(uint16_t version) {
    char text[16];
    std::snprintf(text, sizeof text, "%x.%02x", unsigned(version >> 8), unsigned(version & 0xFF));
    return text;
}

fs::path WskbIni(Session& s) {
    return s.Context().storeFolder / kLightingViewFile;
}

// The lighting of the profile the command acts on.
LightingState ReadLighting(Session& s) {
    // The state's own current profile comes from the keyboard; when --profile was given it is
    // replaced and DecodeCurrentBlock runs again, so the fields follow the chosen profile rather
    // than the active one.
    DeviceLink& link = s.Keyboard();
    LightingState state;
    if (s.Transfer([&] { return ReadLightingState(link, state, WskbIni(s)); }) != kResultOk)
        s.DeviceFailed("reading the keyboard's information block");
    // A block that could not be read would show as zeros.
    s.CheckTransfer("reading the lighting parameters");
    if (s.Opts().profile) {
        state.currentProfile = *s.Opts().profile;
        DecodeCurrentBlock(state, false);
    }
    return state;
}

// What the direction means in a mode: the pictures of its two buttons, by
// DirectionWords.
constexpr std::array<std::array<const char*, 2>, 3> kDirectionWords = {{
    {"left", "right"}, // most modes
    {"up", "down"},    // the vertical wave
    {"out", "in"},     // the radial wave
}};
// The words come from the row that ControlsOfMode names for the mode. 255 is the first word and 0
// the second, so in the vertical wave 255 reads "up". Any other value is printed as its number.
std::string DirectionName(LightingMode mode, int direction) {
    const auto& words = kDirectionWords[size_t(ControlsOfMode(mode).directionWords)];
    if (direction == 255) return words[0];
    if (direction == 0) return words[1];
    return std::to_string(direction);
}

// Indexed by the colour choice value, so 0 is red and 3 is blue.
constexpr std::array<const char*, 4> kChoiceNames = {"red", "yellow", "green", "blue"};

// The whole text must be a decimal number within low..high, or a usage error is thrown. "3x" fails
// because parsing stops before the end, "" fails outright, and a value too large for int fails
// through the error code.
int NumberArgument(const std::string& text, int low, int high, const std::string& what) {
    int value = 0;
    const auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || at != text.data() + text.size() || value < low ||
        value > high)
        UsageError(what + " takes a number from " + std::to_string(low) + " to " +
                   std::to_string(high));
    return value;
}

Color ColorArgument(const std::string& text) {
    const auto color = ParseColor(text);
    // Anything ParseColor refuses becomes a usage error rather than a device or file failure.
    if (!color) UsageError("a colour is written RRGGBB in hex, for example ff8000");
    return *color;
}

// Lists the modes in table order as "number name", joined by commas, for example "1 ..., 20 ...".
std::string ModeList(const Session& s, const ModeTable& modes) {
    std::string text;
    for (LightingMode m : modes.Modes()) {
        if (!text.empty()) text += ", ";
        text += std::to_string(m) + " " + s.Texts().ModeText(m);
    }
    return text;
}

// The per-key colour state of the profile, as the lighting view loads it.
struct Colors {
    // Read through ReadLighting, so it follows --profile.
    LightingState lighting;
    // The profile's colour set file in the store folder.
    ColorSetFile file;
    // Filled by LoadColorSet: the chosen set and its settings, which hold the tool, brush colour
    // and base colour.
    ColorSetState set;
    // Filled by LoadColorSet, with one row of colours per profile.
    KeyColorTable table;
};

// Takes the store lock first and refuses keyboards whose mode table lacks the per-key mode. The
// file is parsed from empty text when it does not exist, then saved and loaded into set and table.
// Every later step in the colour commands works on the returned copy.
Colors OpenColors(Session& s) {
    s.LockStore();
    LightingState lighting = ReadLighting(s);
    if (!lighting.modeTable.Contains(kPerKeyMode))
        Fail(kExitDevice, "the keyboard has no per-key colours (mode 20)");
    s.StorePath(); // the store folder, with the colour set files when it is new
    // The file is read and written back before the keyboard is touched, so
    // one that cannot be kept stops the command with nothing changed.
    const fs::path path = ColorSetFilePath(s.Context().storeFolder, lighting.currentProfile);
    std::string bytes, error;
    std::error_code ec;
    // symlink_status makes a link count as present even when it points nowhere, so such a link
    // goes through ReadWholeFile and its failure stops the command.
    if (fs::exists(fs::symlink_status(path, ec)) && !ReadWholeFile(path, bytes, &error))
        Fail(kExitFile, error + " (the colour set file)");
    Colors c{lighting, ColorSetFile(path, IniFile::Parse(bytes)), {}, {}};
    if (!c.file.Save()) Fail(kExitFile, c.file.SaveError() + " (the colour set file)");
    if (s.Transfer([&] {
            return LoadColorSet(s.Keyboard(), c.file, c.lighting.currentProfile, LightPositions(),
                                c.set, c.table);
        }) != kResultOk)
        s.DeviceFailed("loading the colour set");
    return c;
}

} // namespace

// FirmwareTooLow only adds a note here; the command still reports everything. Profiles are printed
// counted from 1 through ProfileNumber.
void RunInfo(Session& s) {
    const InfoBlock info = s.Info();
    const bool tooLow = FirmwareTooLow(info.firmwareVersion);
    const ModeTable modes = ModeTable::FromSupported(info.modes);
    if (s.Opts().json) {
        Json list = Json::array();
        for (LightingMode m : modes.Modes())
            list.push_back({{"mode", m}, {"name", s.Texts().ModeText(m)}});
        PrintJson(s, {{"firmware", VersionText(info.firmwareVersion)},
                      {"firmwareVersion", info.firmwareVersion},
                      {"firmwareTooLow", tooLow},
                      {"currentProfile", ProfileNumber(info.currentProfile)},
                      {"macroCapacity", info.MacroCapacityBytes()},
                      {"modes", std::move(list)}});
        return;
    }
    s.Out() << "firmware: " << VersionText(info.firmwareVersion);
    if (tooLow)
        s.Out() << " (too low: version " << VersionText(kMinimumFirmware)
                << " or later is needed; update the keyboard's firmware)";
    s.Out() << "\ncurrent profile: " << ProfileNumber(info.currentProfile)
            << "\nmacro capacity: " << info.MacroCapacityBytes() << " bytes"
            << "\nlighting modes: " << ModeList(s, modes) << '\n';
}

void RunProfile(Session& s, std::optional<int> profile) {
    int current;
    if (profile) {
        // Called for its effect before the switch; the value it returns is not used.
        s.Info();
        if (s.Transfer([&] { return SwitchProfile(s.Context(), *profile); }) !=
            SwitchResult::Switched)
            s.DeviceFailed("switching to profile " + std::to_string(ProfileNumber(*profile)));
        // The reported profile is the one asked for, not one read back after the switch.
        current = *profile;
    } else {
        current = s.Info().currentProfile;
    }
    if (s.Opts().json)
        PrintJson(s, {{"currentProfile", ProfileNumber(current)}});
    else
        s.Out() << "current profile: " << ProfileNumber(current) << '\n';
}

void RunLightingShow(Session& s) {
    const LightingState l = ReadLighting(s);
    const int speed = ShownSpeed(l.speed);
    // A value outside 0..3 is printed as its number rather than indexing past kChoiceNames.
    const std::string choice = l.colorChoice >= 0 && l.colorChoice < 4
                                   ? kChoiceNames[size_t(l.colorChoice)]
                                   : std::to_string(l.colorChoice);
    // Modes outside 1..20 get no name, and the text output then leaves out the space before it.
    const std::string modeName = l.mode >= 1 && l.mode <= 20 ? s.Texts().ModeText(l.mode) : "";
    if (s.Opts().json) {
        PrintJson(s, {{"profile", ProfileNumber(l.currentProfile)},
                      {"mode", l.mode},
                      {"modeName", modeName},
                      {"brightness", l.brightness},
                      {"speed", speed},
                      {"direction", DirectionName(l.mode, l.direction)},
                      {"multicolor", l.multicolor},
                      {"color", FormatColor(l.effectColor)},
                      {"choice", choice},
                      {"rate", l.reportRate},
                      {"colorSet", l.colorSet}});
        return;
    }
    s.Out() << "profile: " << ProfileNumber(l.currentProfile) << "\nmode: " << l.mode
            << (modeName.empty() ? "" : " ") << modeName << "\nbrightness: " << l.brightness
            << "\nspeed: " << speed << "\ndirection: " << DirectionName(l.mode, l.direction)
            << "\nmulticolor: " << (l.multicolor ? "on" : "off")
            << "\ncolor: " << FormatColor(l.effectColor) << "\nchoice: " << choice
            << "\nrate: " << l.reportRate << "\ncolor set: " << l.colorSet << '\n';
}

// Every setting's value is checked before the keyboard is read, so a bad argument ends with a
// usage error and no device traffic. All settings except mode are turned into block fields here.
void RunLightingSet(Session& s, const std::string& setting, const std::string& value) {
    std::vector<BlockField> fields;
    std::optional<LightingMode> mode;
    if (setting == "mode") {
        // The mode's fields depend on the current state and on the keyboard's mode table, so they
        // are only built after ReadLighting.
        mode = NumberArgument(value, 1, 20, "mode");
    } else if (setting == "brightness") {
        fields.push_back(BrightnessField(NumberArgument(value, 0, 5, setting)));
    } else if (setting == "speed") {
        fields.push_back(SpeedField(NumberArgument(value, 0, kSpeedSteps, setting)));
    } else if (setting == "direction") {
        std::optional<uint8_t> direction;
        // Any of the three word pairs is accepted whatever the current mode; "up", "left" and
        // "out" all give 255, which DirectionField takes as true.
        for (const auto& words : kDirectionWords) {
            if (EqualsIgnoringCase(value, words[0])) direction = 255;
            if (EqualsIgnoringCase(value, words[1])) direction = 0;
        }
        if (!direction) UsageError("direction takes left or right (up or down, out or in)");
        fields.push_back(DirectionField(*direction == 255));
    } else if (setting == "color") {
        fields = EffectColorFields(ColorArgument(value));
    } else if (setting == "multicolor") {
        if (value != "on" && value != "off") UsageError("multicolor takes on or off");
        fields.push_back(MulticolorField(value == "on"));
    } else if (setting == "choice") {
        // Matching ignores case, and the index is the choice value, so "Green" gives 2.
        const auto it = std::find_if(kChoiceNames.begin(), kChoiceNames.end(),
                                     [&](const char* n) { return EqualsIgnoringCase(value, n); });
        if (it == kChoiceNames.end()) UsageError("choice takes red, yellow, green or blue");
        fields.push_back(ColorChoiceField(int(it - kChoiceNames.begin())));
    } else if (setting == "rate") {
        fields.push_back(ReportRateField(NumberArgument(value, 0, 3, setting)));
    } else {
        UsageError("unknown lighting setting '" + setting + "'");
    }

    LightingState state = ReadLighting(s);
    if (mode) {
        if (!state.modeTable.Contains(*mode))
            UsageError("the keyboard has no mode " + value + "; it has " +
                       ModeList(s, state.modeTable));
        // ModeFields replaces the field list entirely; no other setting is combined with a mode
        // change.
        fields = ModeFields(state, *mode);
    }
    // All fields of the one setting go out in a single block write.
    if (s.Transfer([&] { return WriteBlockBytes(s.Keyboard(), state, fields); }) != kResultOk)
        s.DeviceFailed("writing the lighting");
}

void RunKeyColor(Session& s, const std::string& key, const std::string& color, bool base) {
    const auto target = FindKeyTarget(key, s.Layer());
    if (!target) UsageError("unknown key '" + key + "'" + NearestKeyNames(key));
    if (target->position == kNoPosition) UsageError(target->name + " has no light of its own");
    // Exactly one of a colour and --base must be given: both, or neither, is a usage error.
    if (base == !color.empty()) UsageError("keycolor takes a colour RRGGBB or --base");
    // With --base the brush colour is never stored, so the 0 here is only a placeholder.
    const Color brush = base ? 0 : ColorArgument(color);

    Colors c = OpenColors(s);
    // As the lighting view's controls: the brush colour and the tool are the
    // set's, then the key is painted with them.
    c.set.settings.tool = base ? 1 : 0;
    if (!base) c.set.settings.brushColor = brush;
    if (!c.file.SaveColorSetSettings(c.set.set, c.set.settings))
        Fail(kExitFile, c.file.SaveError());
    std::optional<KeyColorEntry> painted;
    DeviceResult result = kResultOk;
    // The device result is checked before the painted entry, so a transfer failure reports as a
    // device failure and not as an unpainted key.
    s.Transfer([&] {
        painted =
            PaintKey(s.Keyboard(), c.lighting, c.set, c.file, c.table, target->position, &result);
    });
    if (result != kResultOk) s.DeviceFailed("writing the key's colour");
    if (!painted) Fail(kExitDevice, "the key could not be painted");
}

void RunKeyColors(Session& s) {
    const LightingState l = ReadLighting(s);
    // Positions that no listed key uses are read but never printed.
    std::array<Color, kKeyPositions> page{};
    // The page as the keyboard holds it, 18 positions a read.
    if (s.Transfer([&] {
            Transaction t(s.Keyboard());
            if (!t.Held()) return DeviceResult(t.Result());
            // Each read asks for 54 bytes (18 positions of three bytes) at position offset 18·k.
            // Position 20, for example, comes from k = 1 and i = 2, bytes 6 to 8. A read that
            // fails ends the loop, and t.End() then reports the failure.
            for (int k = 0; k * 18 < kKeyPositions; ++k) {
                std::array<uint8_t, 56> data{};
                if (t.Note(ReadKeyColors(s.Keyboard(), data, 54, 18 * k, l.colorSet)) != kResultOk)
                    break;
                for (int i = 0; i < 18 && 18 * k + i < kKeyPositions; ++i)
                    page[size_t(18 * k + i)] = MakeColor(
                        data[size_t(3 * i)], data[size_t(3 * i + 1)], data[size_t(3 * i + 2)]);
            }
            return DeviceResult(t.End());
        }) != kResultOk)
        s.DeviceFailed("reading the colour page");
    std::vector<KeyTarget> keys;
    // Only keys of layer A that have a light are listed. Fn is appended after them, so it always
    // comes last.
    for (KeyTarget& k : AssignableKeys(GLayer::A))
        if (k.position != kNoPosition) keys.push_back(std::move(k));
    keys.push_back(*FindKeyTarget("Fn", GLayer::A));
    if (s.Opts().json) {
        Json list = Json::array();
        for (const KeyTarget& k : keys)
            list.push_back({{"key", k.name},
                            {"position", k.position},
                            {"color", FormatColor(page[size_t(k.position)])}});
        PrintJson(s, {{"profile", ProfileNumber(l.currentProfile)},
                      {"colorSet", l.colorSet},
                      {"keys", std::move(list)}});
        return;
    }
    s.Out() << "profile: " << ProfileNumber(l.currentProfile) << "\ncolor set: " << l.colorSet
            << '\n';
    for (const KeyTarget& k : keys)
        s.Out() << k.name << ' ' << FormatColor(page[size_t(k.position)]) << '\n';
}

// The keyboard's page of the set takes the colours of the file. A base
// colour or set change whose upload failed has its file written already: the
// next basecolor or colorset sends the page again, so the two converge.
void UploadColors(Session& s, Colors& c, const std::string& again) {
    if (s.Transfer([&] {
            return UploadColorSet(s.Keyboard(), c.set.set,
                                  c.table.colors[size_t(c.lighting.currentProfile)]);
        }) != kResultOk)
        s.DeviceFailed("writing the colour set", s.CommandLine(again) + " sends it again");
}

// The block field is written first, so a refused choice leaves the file untouched. The file is
// then pointed at the set, reloaded, and that set's colours are uploaded.
void RunColorSet(Session& s, int set) {
    Colors c = OpenColors(s);
    if (s.Transfer([&] {
            return WriteBlockBytes(s.Keyboard(), c.lighting, {ColorSetField(set)});
        }) != kResultOk)
        s.DeviceFailed("choosing the colour set");
    if (!c.file.SetPresentSet(set)) Fail(kExitFile, c.file.SaveError());
    if (s.Transfer([&] {
            return LoadColorSet(s.Keyboard(), c.file, c.lighting.currentProfile, LightPositions(),
                                c.set, c.table);
        }) != kResultOk)
        s.DeviceFailed("loading the colour set");
    UploadColors(s, c, "colorset " + std::to_string(set));
}

void RunBaseColor(Session& s, const std::string& color) {
    const Color base = ColorArgument(color);
    Colors c = OpenColors(s);
    const std::string again = "basecolor " + FormatColor(base);
    // An unchanged colour skips ChangeBaseColor but still uploads the page.
    if (base == c.set.settings.baseColor) {
        // Unchanged in the file; the keyboard may still lack it.
        UploadColors(s, c, again);
        return;
    }
    DeviceResult result = kResultOk;
    s.Transfer([&] {
        ChangeBaseColor(s.Keyboard(), c.lighting.currentProfile, c.set, c.file, c.table,
                        LightPositions(), base, &result);
    });
    // A file error is reported before a device error, so a run that fails both ends with the file
    // status.
    if (!c.file.SaveError().empty()) Fail(kExitFile, c.file.SaveError());
    if (result != kResultOk)
        s.DeviceFailed("writing the colour set", s.CommandLine(again) + " sends it again");
}

void UploadPresentColorSet(Session& s) {
    // Checked first so that keyboards without per-key colours return quietly instead of hitting
    // OpenColors's failure. The lighting is then read a second time inside OpenColors.
    if (!ReadLighting(s).modeTable.Contains(kPerKeyMode)) return;
    Colors c = OpenColors(s);
    UploadColors(s, c, "colorset " + std::to_string(c.set.set));
}

void RestoreDefaultLighting(Session& s) {
    s.LockStore();
    LightingState state = ReadLighting(s);
    s.StorePath(); // the store folder, with the colour set files when it is new
    // Both outcomes are kept: the file error is reported first with the file status, and only then
    // the device result.
    const LightingRestore restore = s.Transfer([&] {
        return t740::RestoreDefaultLighting(s.Keyboard(), state, s.Context().storeFolder,
                                            ColorSetTemplatePath(s.Context()));
    });
    if (!restore.fileError.empty()) Fail(kExitFile, restore.fileError);
    if (restore.result != kResultOk) s.DeviceFailed("writing the default lighting");
}

} // namespace t740::cli
