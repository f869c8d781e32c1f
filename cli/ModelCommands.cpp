// keys, assign, default, apply and the macro commands: edits of the working
// model as the assignment editor makes them, then the main window's Apply.
#include "cli/Actions.h"
#include "cli/Commands.h"
#include "cli/Failure.h"
#include "cli/ProfileJson.h"
#include "core/app/AssignmentEdit.h"
#include "core/app/Sync.h"
#include "core/model/MacroText.h"
#include "core/model/TextConvert.h"
#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"

#include <algorithm>
#include <ostream>

namespace t740::cli {

namespace {

// Pretty-prints with two-space indentation and ends the document with a newline on the session's
// output.
void PrintJson(Session& s, const Json& json) {
    s.Out() << json.dump(2) << '\n';
}

// Columns a UTF-8 text takes on a terminal: one per character here, as the
// key names hold no wide characters.
size_t DisplayWidth(std::string_view text) {
    // Counts only the bytes that are not UTF-8 continuation bytes (10xxxxxx), so each encoded
    // character counts once: a three-byte arrow character gives 1 and "Space" gives 5.
    return size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Copies the macro list out under the model lock, so a command can edit its copy without holding
// the lock and then hand the whole list back.
MacroList WorkingMacros() {
    std::lock_guard lock(ModelLock());
    return WorkingModel().macros;
}

// The macro a command names: the exact name, else the only one that matches
// without regard to case. -1 when there is none.
int FindMacro(const MacroList& macros, const std::string& name) {
    // Works in two passes. An exact UTF-16 match wins at once. Only when there is none does a
    // case-insensitive pass run, and that pass gives -1 if two macros match. For example, with
    // "Copy" and "COPY" in the list, "copy" finds neither, while "Copy" finds the first.
    const std::u16string wanted = Utf8ToUtf16(name);
    for (size_t i = 0; i < macros.size(); ++i)
        if (MacroName(macros[i]) == wanted) return int(i);
    int found = -1;
    for (size_t i = 0; i < macros.size(); ++i)
        if (EqualsIgnoringCase(Utf16ToUtf8(MacroName(macros[i])), name)) {
            if (found >= 0) return -1;
            found = int(i);
        }
    return found;
}

// Ends the command with a usage error when FindMacro finds no single macro, so any index it
// returns is a valid position in macros.
int RequireMacro(const MacroList& macros, const std::string& name) {
    const int index = FindMacro(macros, name);
    if (index < 0) UsageError("there is no macro named '" + name + "' ('t740ctl macro list')");
    return index;
}

// A name the macro record can hold whole.
std::u16string MacroNameOf(const std::string& name) {
    // Converting back to UTF-8 must give the same bytes, which refuses input the converter could
    // not carry over unchanged. An embedded NUL unit is refused as well.
    const std::u16string text = Utf8ToUtf16(name);
    if (text.empty()) UsageError("a macro needs a name");
    if (Utf16ToUtf8(text) != name || text.find(u'\0') != std::u16string::npos)
        UsageError("the name '" + name + "' is not UTF-8 text; give it in the terminal's UTF-8");
    // Counted as the keyboard keeps it: in UTF-16 units, two for a
    // character beyond the basic plane (most emoji).
    if (text.size() > kMaxMacroNameLength)
        UsageError("a macro name holds at most " + std::to_string(kMaxMacroNameLength) +
                   " UTF-16 units, as the keyboard stores it; this one takes " +
                   std::to_string(text.size()) +
                   " (emoji and other characters beyond the basic "
                   "plane take two)");
    return text;
}

// except is the index of the macro being renamed, so a macro may keep its own name; -1 checks
// against every macro. The comparison is exact, so names that differ only in case may exist side
// by side.
void RequireFreeName(const MacroList& macros, const std::u16string& name, int except = -1) {
    for (size_t i = 0; i < macros.size(); ++i)
        if (int(i) != except && MacroName(macros[i]) == name)
            UsageError("there is already a macro named '" + Utf16ToUtf8(name) + "'");
}

// Writes each action's key label, raw code, state and delay. Any state other than kKeyPress is
// written as "up".
Json MacroActionsJson(const MacroRecord& m) {
    Json actions = Json::array();
    for (const MacroAction& a : MacroActions(m))
        actions.push_back({{"key", KeyLabel(a.key)},
                           {"code", a.key},
                           {"state", a.state == kKeyPress ? "down" : "up"},
                           {"delay", a.delay}});
    return actions;
}

} // namespace

// Lists the assignable keys of the session's profile on its G-key layer. Without all, only keys
// whose record kind is not kAssignDefault are listed. The model lock is held for the whole
// listing, so the records cannot change between the filter and the output.
void RunKeys(Session& s, bool all) {
    s.LoadStore();
    const int profile = s.Profile();
    const GLayer layer = s.Layer();
    Json keys = Json::array();
    std::lock_guard lock(ModelLock());
    const ImageModel& model = WorkingModel();
    std::vector<KeyTarget> listed;
    for (const KeyTarget& key : AssignableKeys(layer))
        if (all || model.Record(profile, *key.row).kind != kAssignDefault) listed.push_back(key);
    // Names like the arrows take more bytes than columns.
    size_t column = 12;
    // Column starts at 12, grows to the widest listed name and adds 2 for the gap: a widest name
    // of 14 columns gives 16, and every name is padded to 16 columns before its action.
    for (const KeyTarget& key : listed) column = std::max(column, DisplayWidth(key.name));
    column += 2;
    for (const KeyTarget& key : listed) {
        const KeyAssignment& record = model.Record(profile, *key.row);
        const std::string action = DescribeAssignment(record, model, profile, *key.row);
        const std::string note = AssignmentNote(record, s.Texts());
        if (s.Opts().json) {
            Json k = {{"key", key.name},     {"row", *key.row},       {"action", action},
                      {"kind", record.kind}, {"value", record.value}, {"extra", record.extra}};
            if (!note.empty()) k["description"] = note;
            keys.push_back(std::move(k));
            continue;
        }
        // The padding uses display width, not byte length, so multi-byte names such as the arrows
        // line up with the rest.
        std::string line = key.name + std::string(column - DisplayWidth(key.name), ' ') + action;
        if (!note.empty()) line += "  (" + note + ")";
        s.Out() << line << '\n';
    }
    if (s.Opts().json)
        PrintJson(s, {{"profile", ProfileNumber(profile)},
                      {"layer", layer == GLayer::A ? "A" : "B"},
                      {"keys", std::move(keys)}});
    else if (listed.empty())
        s.Ui().Say("No key of profile " + std::to_string(ProfileNumber(profile)) +
                   " has another function (G keys: layer " + (layer == GLayer::A ? "A" : "B") +
                   "); 't740ctl keys --all' lists every key.");
}

// The key is looked up in the session's layer and the action text is parsed before anything is
// locked or connected, so bad input fails without touching the store or the keyboard.
void RunAssign(Session& s, const std::string& key, const std::string& action) {
    const auto target = FindKeyTarget(key, s.Layer());
    if (!target) {
        const std::string near = NearestKeyNames(key);
        UsageError("unknown key '" + key + "'" +
                   (near.empty() ? "; 't740ctl keys --all' lists the keys" : near));
    }
    // A target with no row is the Fn key, which has no assignment record.
    if (!target->row) UsageError("the Fn key cannot be given another function");
    std::string error;
    auto spec = ParseAction(action, &error);
    if (!spec) UsageError(error);

    // The store is locked, the keyboard connected and the store loaded, in that order, as in the
    // other editing commands. The macro list the action names is then read only after loading.
    s.LockStore();
    s.Connect();
    s.LoadStore();
    MacroList macros = WorkingMacros();
    // A macro assignment carries that macro's id and its cycle count, both taken from the working
    // list as loaded.
    if (spec->choice.kind == kAssignMacro) {
        const MacroRecord& macro = macros[size_t(RequireMacro(macros, spec->macroName))];
        spec->choice.value = macro.id;
        spec->choice.cycles = macro.cycles;
    }
    // On failure the command exits with the device exit code and no further text.
    if (!ApplyAssignment(s.Context(), *target->row, spec->choice, std::move(macros)))
        Fail(kExitDevice, "");
    s.ApplyModel();
}

// The question is asked before the store is locked or the keyboard connected. Declining exits with
// the usage code and changes nothing. With lighting set, the lighting defaults are restored as
// well.
void RunDefault(Session& s, bool lighting) {
    // As the window's Default: a whole profile's assignments go, so it asks.
    if (!s.Ui().Ask(s.Text(TextKey("MAIN_PROMPT_DEFAULT"))))
        Fail(kExitUsage, "the profile is kept as it is");
    s.LockStore();
    s.Connect();
    s.LoadStore();
    if (!RestoreDefaultAssignments(s.Context()))
        s.DeviceFailed("reading the keyboard's current profile");
    if (lighting) RestoreDefaultLighting(s);
    s.ApplyModel();
}

// The verify choice is stored on the context before the upload.
void RunApply(Session& s, bool verify) {
    s.Context().verifyUploads = verify;
    s.LockStore();
    s.Connect();
    s.LoadStore();
    // The settings are marked modified even though this command edits nothing, and the upload that
    // follows is forced.
    s.Context().SetSettingsModified(true);
    // Whatever upload failed before, of whichever profile: the keyboard
    // ends up equal to the store.
    s.ApplyModel(true);
}

// Only reads the store, so it neither locks it nor connects to the keyboard.
void RunMacroList(Session& s) {
    s.LoadStore();
    Json list = Json::array();
    for (const MacroRecord& m : WorkingMacros()) {
        const std::string name = Utf16ToUtf8(MacroName(m));
        const size_t actions = MacroActions(m).size();
        if (s.Opts().json) {
            list.push_back(
                {{"name", name}, {"id", m.id}, {"cycles", m.cycles}, {"actions", actions}});
            continue;
        }
        // cycles is converted to int so the number is printed, not a character.
        s.Out() << name << "  (id " << m.id << ", cycles " << int(m.cycles) << ", " << actions
                << (actions == 1 ? " action)" : " actions)") << '\n';
    }
    if (s.Opts().json) PrintJson(s, {{"macros", std::move(list)}});
}

// The same text from FormatMacroActions is used for the plain output and for the JSON "text"
// field, next to the structured action list.
void RunMacroShow(Session& s, const std::string& name) {
    s.LoadStore();
    const MacroList macros = WorkingMacros();
    const MacroRecord& m = macros[size_t(RequireMacro(macros, name))];
    const std::string text = FormatMacroActions(MacroActions(m));
    if (s.Opts().json) {
        PrintJson(s, {{"name", Utf16ToUtf8(MacroName(m))},
                      {"id", m.id},
                      {"cycles", m.cycles},
                      {"actions", MacroActionsJson(m)},
                      {"text", text}});
        return;
    }
    s.Out() << "name: " << Utf16ToUtf8(MacroName(m)) << "\nid: " << m.id
            << "\ncycles: " << int(m.cycles) << "\nactions: " << text << '\n';
}

// The name and the action text are checked before the store is locked. A delay over kMaxMacroDelay
// is reported with the system's own message, with 40000 filled in.
void RunMacroAdd(Session& s, const std::string& name, const std::string& text, int cycles) {
    const std::u16string macroName = MacroNameOf(name);
    MacroTextError error;
    std::vector<RoundedDelay> rounded;
    const auto actions = ParseMacroActions(text, &error, &rounded);
    if (!actions) {
        // One line: the system's own text says the limit.
        if (error.delayTooLong)
            UsageError(
                FormatText(s.Text(TextKey("MACRO_ACTION_ERR_DELAY_MAX")), int(kMaxMacroDelay)));
        UsageError(error.reason);
    }
    // The delays the parser rounded are reported, as in "125 ms as 120 ms", and the macro is still
    // added.
    if (!rounded.empty()) {
        std::string kept;
        for (const RoundedDelay& d : rounded)
            kept += std::string(kept.empty() ? "" : ", ") + std::to_string(d.typed) + " ms as " +
                    std::to_string(d.kept) + " ms";
        s.Ui().Say("The keyboard counts delays in 10 ms steps: " + kept + ".");
    }

    s.LockStore();
    s.Connect();
    s.LoadStore();
    MacroList macros = WorkingMacros();
    RequireFreeName(macros, macroName);
    // The name is checked for duplicates first and the count limit second. A full list shows the
    // system's message as an error and then exits with no text of its own.
    if (macros.size() >= kMaxMacros) {
        s.Ui().ShowMessage(FormatText(s.Text(TextKey("MACRO_ERR_MAX")), int(kMaxMacros)),
                           FrontEnd::MessageStyle::Error);
        Fail(kExitUsage, "");
    }
    MacroRecord macro;
    SetMacroName(macro, macroName);
    macro.cycles = uint8_t(cycles);
    macro.isNew = 1; // its id may have been another macro's: keys of that one do not follow
    macro.id = FreeMacroId(macros);
    // actionCount is set to the number of parsed actions, and exactly that many are copied into
    // the front of the fixed action array.
    macro.actionCount = uint16_t(actions->size());
    std::copy(actions->begin(), actions->end(), macro.actions.begin());
    macros.push_back(macro);
    // The edited copy is handed back as the new macro list, and ApplyModel then sends the model,
    // as in the other edits.
    StoreMacroList(s.Context(), std::move(macros));
    s.ApplyModel();
}

// Only the name changes. The id stays the same, so keys that play this macro by its id still play
// it.
void RunMacroRename(Session& s, const std::string& from, const std::string& to) {
    const std::u16string newName = MacroNameOf(to);
    s.LockStore();
    s.Connect();
    s.LoadStore();
    MacroList macros = WorkingMacros();
    const int index = RequireMacro(macros, from);
    RequireFreeName(macros, newName, index);
    SetMacroName(macros[size_t(index)], newName);
    StoreMacroList(s.Context(), std::move(macros));
    s.ApplyModel();
}

void RunMacroDelete(Session& s, const std::string& name) {
    s.LockStore();
    s.Connect();
    s.LoadStore();
    MacroList macros = WorkingMacros();
    const int index = RequireMacro(macros, name);
    bool used;
    {
        // The check runs on the working model under its lock, by the macro's id. The question is
        // asked only when some key uses the macro.
        std::lock_guard lock(ModelLock());
        used = MacroInUse(WorkingModel(), macros[size_t(index)].id);
    }
    if (used && !s.Ui().Ask(s.Text(TextKey("MACRO_DELETE_CONFIRM_OF_KEYS"))))
        Fail(kExitUsage, "the macro '" + name + "' is kept");
    macros.erase(macros.begin() + index);
    // The keys that played it fall back to their own function.
    StoreMacroList(s.Context(), std::move(macros));
    s.ApplyModel();
}

} // namespace t740::cli
