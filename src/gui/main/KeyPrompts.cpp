/*
 * Builds the highlight flag, tooltip and screen-reader name of every G and key button from one
 * profile's assignment records. CollectKeyPrompts picks each button's record and passes it, with
 * the button's prefix, to ButtonPrompt. ButtonPrompt turns the record's kind and value into words
 * through the text source and the macro list.
 */
#include "gui/main/KeyPrompts.h"

#include "core/device/Commands.h"
#include "core/model/ImageModel.h"
#include "core/model/KeyNames.h"
#include "core/model/KeyTable.h"
#include "core/text/FormatText.h"
#include "core/text/TextKeys.h"
#include "core/text/TextSource.h"

namespace t740 {

namespace {

QString Text(const TextSource& texts, std::string_view key) {
    return QString::fromStdString(texts.Text(key));
}

QString Name(const TextSource& texts, KeyCode key) {
    return QString::fromStdU16String(KeyName(texts, key));
}

// The first macro with that id supplies the name. No match gives an empty name, which ButtonPrompt
// treats like an unknown value.
QString MacroNameOf(const MacroList& macros, uint32_t id) {
    for (const MacroRecord& m : macros)
        if (m.id == id) return QString::fromStdU16String(MacroName(m));
    return {};
}

} // namespace

ButtonPromptInfo ButtonPrompt(const TextSource& texts, const QString& prefix,
                              const KeyAssignment& record, const MacroList& macros) {
    // An unassigned key is not highlighted, and its tooltip is the prefix alone.
    if (record.kind == kAssignDefault)
        return {false, prefix, prefix + Text(texts, TextKey("ACC_KEY_UNASSIGNED"))};
    const QString set = prefix + Text(texts, TextKey("KEY_PROMPT_SET"));
    const uint32_t value = record.value;
    // What it is (the tooltip's words) and what it is called.
    std::string_view kind;
    QString what;
    switch (record.kind) {
    case kAssignKey:
        kind = TextKey("KEY_PROMPT_SINGLE");
        what = Name(texts, KeyCode(value));
        break;
    case kAssignMacro:
        kind = TextKey("KEY_PROMPT_MACRO");
        what = MacroNameOf(macros, value);
        break;
    case kAssignMedia:
        // An index past the table (a damaged file) names nothing.
        kind = TextKey("KEY_PROMPT_MEDIA");
        if (value < MediaFunctionTable.size()) what = Name(texts, MediaFunctionTable[value].key);
        break;
    case kAssignDeviceFunction:
        kind = TextKey("KEY_PROMPT_FUNCTION");
        if (value < DeviceFunctionTable.size()) what = Text(texts, DeviceFunctionTable[value]);
        break;
    default:
        // Disabled, program, stop macro, text: the assigned text says it all.
        return {true, set, set};
    }
    // When there is nothing to name, such as a media index past the table, the name falls back to
    // the prefix plus the set text.
    const QString name =
        what.isEmpty() ? set
                       : prefix + QString::fromStdString(FormatText(
                                      texts.Text(TextKey("ACC_KEY_ASSIGNED")), what.toStdString()));
    // The tooltip joins prefix, set text, kind words and name, then ends with a closing bracket.
    // With no name, it ends with the kind words and the bracket.
    return {true, set + Text(texts, kind) + what + ")", name};
}

KeyPrompts CollectKeyPrompts(const ImageModel& model, int profile, GLayer layer,
                             const TextSource& texts) {
    static const KeyAssignment kUnassigned{};
    // A profile outside 0 to kProfileCount - 1, such as -1, reads every key as the
    // default-constructed record.
    const bool known = profile >= 0 && profile < kProfileCount;
    const auto record = [&](KeyRow row) -> const KeyAssignment& {
        return known ? model.Record(profile, row) : kUnassigned;
    };
    KeyPrompts prompts;
    // G buttons take the prefixes G1 to G9 and the row of their slot in `layer`. Key buttons take
    // their own key's name and row.
    for (int i = 0; i < kGButtonCount; ++i)
        prompts.g[size_t(i)] = ButtonPrompt(texts, QStringLiteral("G%1").arg(i + 1),
                                            record(GSlotRow(i, layer)), model.macros);
    for (size_t i = 0; i < KeyButtonTable.size(); ++i) {
        const KeyCode key = KeyButtonTable[i].key;
        prompts.keys[i] =
            ButtonPrompt(texts, Name(texts, key), record(KeyRowOfCode(key)), model.macros);
    }
    return prompts;
}

} // namespace t740
