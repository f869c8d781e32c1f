/*
 * Turns key codes and list indexes into display names. It finds the key's row in the key table,
 * reads the row's text key from the language texts and converts the UTF-8 result to UTF-16.
 */
#include "core/model/KeyNames.h"

#include "core/model/KeyTable.h"
#include "core/model/TextConvert.h"
#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/text/TextSource.h"

#include <algorithm>

namespace t740 {

std::u16string KeyName(const TextSource& texts, KeyCode key) {
    const KeyInfo& row = KeyInfoOfCode(key);
    std::string text;
    if (row.textKey) text = texts.Text(row.textKey);
    if (text.empty()) text = FormatText(texts.Text(TextKey("UNKNOWN_KEY")), key);
    return Utf8ToUtf16(text);
}

void GetKeyName(const TextSource& texts, KeyCode key, char16_t* buffer, size_t capacity) {
    if (!buffer || capacity == 0) return;
    const std::u16string name = KeyName(texts, key);
    const size_t n = std::min(name.size(), capacity - 1);
    std::copy_n(name.data(), n, buffer);
    buffer[n] = u'\0';
}

std::u16string ListIndexName(const TextSource& texts, int16_t index) {
    const KeyInfo& row = KeyInfoOfCode(KeyCodeOfListIndex(index));
    // KeyCodeOfListIndex gives 0 when no row has the index, and the row of 0 need not carry that
    // index, so comparing listIndex rejects that case.
    if (row.listIndex != index || !row.textKey) return {};
    return Utf8ToUtf16(texts.Text(row.textKey));
}

} // namespace t740
