// Display names of keys, from the language texts.
#pragma once

#include "core/model/KeyCode.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace t740 {

class TextSource;

// The key's text, or "UNKNOWN_KEY" formatted with the key code when the key
// has no text key or its text is empty.
std::u16string KeyName(const TextSource& texts, KeyCode key);
// The same into a caller's buffer of `capacity` characters: cut to
// capacity - 1 and always terminated (nothing is written for capacity 0).
void GetKeyName(const TextSource& texts, KeyCode key, char16_t* buffer, size_t capacity);

// The text of the first row with that list index; empty when there is no
// such row or it has no text key.
std::u16string ListIndexName(const TextSource& texts, int16_t index);

} // namespace t740
