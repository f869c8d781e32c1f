/*
 * Turns an editor choice into a key record and installs edited macro lists in the working model.
 * StoreMacroList sweeps every macro record in all the tables against the new list while holding
 * ModelLock, then sets the modified flag. ApplyAssignment checks the profile, builds the record,
 * stores the list, clears the record's string entry, writes the record and refreshes the key
 * buttons. FreeMacroId and MacroInUse are linear scans used when macros are made or removed.
 */
#include "core/app/AssignmentEdit.h"

#include "core/app/AppContext.h"
#include "core/app/FrontEnd.h"
#include "core/app/Profiles.h"
#include "core/text/TextKeys.h"
#include "core/text/TextSource.h"

#include <algorithm>

namespace t740 {

namespace {

const MacroRecord* MacroWithId(const MacroList& macros, uint32_t id) {
    const auto it = std::find_if(macros.begin(), macros.end(),
                                 [id](const MacroRecord& m) { return m.id == id; });
    return it == macros.end() ? nullptr : &*it;
}

} // namespace

KeyAssignment BuildAssignment(KeyRow row, const AssignmentChoice& choice, size_t macroCount) {
    KeyAssignment record;
    record.kind = choice.kind;
    // Every kind starts with the row's G code in extra, and only a macro choice replaces it.
    record.extra = GCodeOfRow(row);
    switch (choice.kind) {
    case kAssignKey:
        record.value = choice.value;
        // Only a keyboard key can be given to itself; mouse codes have no row.
        if (choice.value == 0 ||
            (choice.value < kFirstGSlotCode && KeyRowOfCode(KeyCode(choice.value)) == row))
            record.kind = kAssignDefault;
        break;
    case kAssignMacro:
        if (macroCount == 0) {
            record.kind = kAssignDefault;
            break;
        }
        record.value = choice.value;
        // For a macro, extra holds the play count instead of the G code.
        record.extra = choice.cycles;
        break;
    case kAssignMedia:
    case kAssignDeviceFunction:
        record.value = choice.value;
        break;
    default:
        break;
    }
    // Every default record, whatever the choice, ends with value 0.
    if (record.kind == kAssignDefault) record.value = 0;
    return record;
}

void StoreMacroList(AppContext& context, MacroList macros) {
    {
        std::lock_guard lock(ModelLock());
        ImageModel& model = WorkingModel();
        for (AssignmentTable& table : model.image.tables) {
            for (KeyAssignment& record : table) {
                if (record.kind != kAssignMacro) continue;
                const MacroRecord* macro = MacroWithId(macros, record.value);
                // A macro record with value 0 gets the first macro's id. If the list is empty, it
                // falls through to the default. A record whose id now belongs to a macro marked
                // isNew is also reset, because that id was given to a different macro during the
                // edit.
                if (record.value == 0 && !macros.empty())
                    record.value = macros.front().id;
                else if (macro == nullptr || macro->isNew == 1)
                    record.kind = kAssignDefault;
            }
        }
        // The marks are cleared only after the sweep, so the next store treats these macros as
        // existing ones.
        for (MacroRecord& macro : macros) macro.isNew = 0;
        model.macros = std::move(macros);
    }
    context.SetSettingsModified(true);
}

bool ApplyAssignment(AppContext& context, KeyRow row, const AssignmentChoice& choice,
                     MacroList macros) {
    return ApplyAssignment(context, GetCurrentProfile(context), row, choice, std::move(macros));
}

bool ApplyAssignment(AppContext& context, int profile, KeyRow row, const AssignmentChoice& choice,
                     MacroList macros) {
    // -1, the unknown profile, fails this check along with anything past the last table.
    if (profile < 0 || profile >= kImageTableCount) {
        if (context.frontEnd && context.texts)
            context.frontEnd->ShowMessage(context.texts->Text(TextKey("APPLY_PROMPT")),
                                          FrontEnd::MessageStyle::Error);
        return false;
    }
    // The record is built from the incoming list's size, so a macro choice made with an empty list
    // becomes the default.
    const KeyAssignment record = BuildAssignment(row, choice, macros.size());
    std::lock_guard lock(ModelLock());
    StoreMacroList(context, std::move(macros));
    ImageModel& model = WorkingModel();
    model.strings.Clear(StringTable::EntryOf(profile, row));
    model.Record(profile, row) = record; // the reserved words with it: 0
    if (context.frontEnd) context.frontEnd->RefreshKeyButtons();
    return true;
}

uint16_t FreeMacroId(const MacroList& macros) {
    // Ids are tried from 1 upward, so the smallest free one is returned. With macros 1, 2 and 4,
    // the result is 3.
    for (uint16_t id = 1; id <= kMaxMacros; ++id)
        if (MacroWithId(macros, id) == nullptr) return id;
    return 0;
}

bool MacroInUse(const ImageModel& model, uint16_t id) {
    for (const AssignmentTable& table : model.image.tables)
        for (const KeyAssignment& record : table)
            if (record.kind == kAssignMacro && record.value == id) return true;
    return false;
}

} // namespace t740
