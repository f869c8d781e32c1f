// The words of the command line for keys and what they do: key names as the
// key table has them (matched without regard to case), the G keys, and the
// ACTION of `assign` in both directions.
#pragma once

#include "core/app/AssignmentEdit.h"
#include "core/lighting/Lighting.h"
#include "core/model/ImageModel.h"
#include "core/model/KeyButtons.h"
#include "core/model/KeyCode.h"
#include "core/model/MacroText.h"
#include "core/util/AsciiCase.h"

#include <optional>
#include <string>
#include <string_view>

namespace t740 {
class TextSource;
}

namespace t740::cli {

// A key that can be given a function or a colour: one of the keyboard's key
// buttons, G1-G9 (their slot row on a layer) or, for colours only, Fn.
struct KeyTarget {
    std::string name;
    std::optional<KeyRow> row; // none for Fn
    KeyPosition position = kNoPosition;
};
std::optional<KeyTarget> FindKeyTarget(std::string_view name, GLayer layer);
// Every key that has a record, in the order the main window lists them,
// then G1-G9 of the layer.
std::vector<KeyTarget> AssignableKeys(GLayer layer);

// An ACTION as typed, before the macro name is looked up.
struct ActionSpec {
    AssignmentChoice choice;
    std::string macroName; // kind 4
};
// default | disable | key:NAME | mouse:left|right|middle|wheel-up|wheel-down
// | macro:NAME | stop-macro | media:NAME | function:1..11. Empty with the
// reason in *error.
std::optional<ActionSpec> ParseAction(std::string_view text, std::string* error);

// The ACTION that gives a record, for listing: "key:B", "macro:Fire",
// "program:/usr/bin/x" (kinds the command line cannot set are shown too).
std::string DescribeAssignment(const KeyAssignment& record, const ImageModel& model, int table,
                               KeyRow row);
// A longer description in the user's language where the system has a text
// (the keyboard's functions, the media keys); empty otherwise.
std::string AssignmentNote(const KeyAssignment& record, const TextSource& texts);

// The media functions' names, as media:NAME takes them.
std::string MediaNames();

// "RRGGBB" or "#RRGGBB".
std::optional<Color> ParseColor(std::string_view text);
std::string FormatColor(Color color); // "rrggbb"

} // namespace t740::cli
