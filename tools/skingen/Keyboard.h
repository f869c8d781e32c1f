// The keyboard as it lies on the desk: every key button of the main window
// with its place in key units, its legend and its light position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skingen {

enum class KeyKind { Key, GKey, Fn };

struct PhysicalKey {
    int button;         // control id in the main window
    std::uint16_t code; // key code; 0 for G keys and Fn
    int position;       // light position, -1 for none
    double column, row; // in key units; column 0 is Esc, row 0 the function row
    double width, height;
    const char* legend;  // main legend
    const char* shifted; // second legend above it, or nullptr
    KeyKind kind;
    int gIndex; // 1..9 for G keys
};

// The 104 key buttons in button-table order, then G1-G9, then Fn. The right
// Windows key is a button of the window but no key of this keyboard (Fn is
// in its place): it has no place and is left out of the picture.
const std::vector<PhysicalKey>& Keys();

// The skin key of a key button, G button or Fn.
std::string SkinKeyOf(const PhysicalKey& key);

inline constexpr std::uint16_t kRightWinCode = 0x15C;

} // namespace skingen
