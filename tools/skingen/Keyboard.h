// The keyboard as it lies on the desk: where each key button of the main
// window sits, in key units, and its legend. Which key a button stands for
// and its light position come from the key button tables of the core.
#pragma once

#include "core/model/KeyButtons.h"

#include <string>
#include <vector>

namespace skingen {

enum class KeyKind { Key, GKey, Fn };

struct PhysicalKey {
    int button;         // control id in the main window
    t740::KeyCode code; // 0 for G keys and Fn
    int position;       // light position, -1 for none
    KeyKind kind;
    int gIndex; // 1..9 for G keys
    // Place in key units (column 0 is Esc, row 0 the function row); a
    // button with no place is no key of this keyboard.
    bool placed;
    double column, row, width, height;
    const char* legend;  // main legend
    const char* shifted; // second legend above it, or nullptr
};

// The 104 key buttons in button-table order, then G1-G9, then Fn. The right
// Windows key is a button of the window but no key of this keyboard (Fn is
// in its place): it has no place.
const std::vector<PhysicalKey>& Keys();

// The skin key of a key button, G button or Fn.
std::string SkinKeyOf(const PhysicalKey& key);

} // namespace skingen
