// What the assignment editor's Apply does to the working model, for every
// front end that edits assignments and macros: the edited macro list goes in
// (assignments of macros that are gone are swept), and the one key's record
// is written.
#pragma once

#include "core/model/Assignment.h"
#include "core/model/ImageModel.h"
#include "core/model/Macro.h"

#include <cstdint>

namespace t740 {

struct AppContext;

// The choice made for one key. kind 2: the key or mouse code; kind 4: the
// macro id, played `cycles` times; kind 7 and 8: the list index.
struct AssignmentChoice {
    uint16_t kind = kAssignDefault;
    uint32_t value = 0;
    uint8_t cycles = 1;
};

// The record the editor writes for `row`: slot rows carry their G code, a key
// given to itself (or to no key) is the default, a macro choice without
// macros is the default, kind 4 carries the cycles.
KeyAssignment BuildAssignment(KeyRow row, const AssignmentChoice& choice, size_t macroCount);

// Installs an edited macro list. Under ModelLock, every kind 4 record of the
// four tables is checked first: one without a macro id gets the first
// macro's; one whose macro is gone, or whose id now belongs to a macro made
// in this edit (isNew), falls back to the default. The list goes in with the
// new marks cleared. Sets the modified flag.
void StoreMacroList(AppContext& context, MacroList macros);

// The editor's Apply for the record of (current profile, row): the macro list
// as above, the record's text cleared, the record written, the key buttons
// refreshed, the modified flag set. False, with "APPLY_PROMPT" shown and
// nothing changed, when the current profile is not known.
bool ApplyAssignment(AppContext& context, KeyRow row, const AssignmentChoice& choice,
                     MacroList macros);
// The same for a profile the caller already knows (-1: not known). The
// desktop program's window passes the cached one: it never waits for the
// keyboard.
bool ApplyAssignment(AppContext& context, int profile, KeyRow row, const AssignmentChoice& choice,
                     MacroList macros);

// The smallest id 1-100 no macro of the list has; 0 when all are taken.
uint16_t FreeMacroId(const MacroList& macros);

// Whether any record of the four tables plays the macro with this id.
bool MacroInUse(const ImageModel& model, uint16_t id);

} // namespace t740
