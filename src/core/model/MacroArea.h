// The keyboard's macro area: one byte image of all macros, shared by the
// three profiles. A 16-byte header (magic AA 55, size, count, names flag),
// the entries' offsets, then per macro its action count, cycles, name
// length, 4-byte actions (control word plus the two data bytes of a device
// key code) and, when names are included, the name without terminator.
#pragma once

#include "core/model/Macro.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace t740 {

class TextSource;

using MacroArea = std::vector<uint8_t>;

inline constexpr size_t kMacroAreaHeaderSize = 16;
inline constexpr uint16_t kMacroAreaMagic = 0x55AA;
// The header's size field and the entry offsets are 16-bit.
inline constexpr size_t kMaxMacroAreaSize = 0xFFFF;

// The keyboard holds InfoBlock byte 11 times 128 bytes of macros.
constexpr size_t MacroCapacity(uint8_t infoBlockByte11) {
    return size_t(infoBlockByte11) * 128;
}

struct MacroSizes {
    size_t withoutNames = 0;
    size_t withNames = 0;
};
// The area's size without and with the macros' names. Like the builder, it
// counts at most 100 macros and 2000 actions each.
MacroSizes MacroAreaSizes(const MacroList& macros);

// The area of exactly `size` bytes (zero past the entries). Empty when the
// macros do not fit in `size` or `size` exceeds what the header can state.
MacroArea BuildMacroArea(const MacroList& macros, size_t size, bool names);

// The macros of an area read from the keyboard, ids 1, 2, ... in order.
// Outside input: nothing is read past the declared size or the bytes given;
// an entry that would reach past them ends the list there, keeping the
// macros before it; counts are cut to 100 macros and 2000 actions, names to
// 249 characters. Macros without a name are called "MACRO_NEW_PREFIX" plus
// their number. An area without the magic holds no macros.
// `intact`, when given, tells whether the area decoded whole: false when an
// entry had to be dropped, or when an area without the magic is not blank
// (all 0x00 or all 0xFF, as a keyboard that never held macros has it).
MacroList DecodeMacroArea(std::span<const uint8_t> area, const TextSource& texts,
                          bool* intact = nullptr);

// 0-based place of the macro with `id`; 0 when none has it (such an
// assignment plays the first macro).
int DeviceMacroIndex(const MacroList& macros, uint32_t id);

// Whether and how the macros go to a keyboard of `capacity` bytes: with
// names when they fit, else without (and "EXTRA_PROFILE_SPACE_TIGHT" after
// the upload), else not at all ("EXTRA_MACRO_TOO_LONG", nothing is sent).
enum class MacroUpload { TooLong, WithNames, WithoutNames };
struct MacroUploadPlan {
    MacroUpload decision = MacroUpload::TooLong;
    size_t size = 0; // of the area to build
};
MacroUploadPlan PlanMacroUpload(const MacroList& macros, size_t capacity);

} // namespace t740
