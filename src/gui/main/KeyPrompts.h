// The looks and tooltips of the key and G buttons: a button whose key has
// an assignment in the current profile is highlighted, and its tooltip says
// what the key does, in the current language.
#pragma once

#include "core/model/Assignment.h"
#include "core/model/KeyButtons.h"
#include "core/model/Macro.h"

#include <QString>
#include <array>

namespace t740 {

class TextSource;
struct ImageModel;

struct ButtonPromptInfo {
    bool assigned = false; // drawn highlighted
    QString tooltip;
    QString name; // what a screen reader says: the key, then what it does
    bool operator==(const ButtonPromptInfo&) const = default;
};

// One button: the prefix (the key's name, or "G1" ...) alone for a key that
// keeps its own function, else the prefix, the assigned text and what it is;
// its name says the prefix and what the key is assigned to, or that it is not.
ButtonPromptInfo ButtonPrompt(const TextSource& texts, const QString& prefix,
                              const KeyAssignment& record, const MacroList& macros);

// Every G button (in GButtonTable order) and key button (in KeyButtonTable
// order). Built on whichever thread holds ModelLock, shown on the window's.
struct KeyPrompts {
    std::array<ButtonPromptInfo, kGButtonCount> g;
    std::array<ButtonPromptInfo, kKeyButtonCount> keys;
};

// From the records of `profile` (-1, not known: every key as unassigned)
// and the G slots of `layer`. The caller holds ModelLock.
KeyPrompts CollectKeyPrompts(const ImageModel& model, int profile, GLayer layer,
                             const TextSource& texts);

} // namespace t740
