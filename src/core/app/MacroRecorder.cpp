#include "core/app/MacroRecorder.h"

#include "core/model/KeyTable.h"

#include <algorithm>
#include <cstdlib>

namespace t740 {

namespace {

// The press put before a key that reports only its release.
constexpr uint32_t kReleaseOnlyPressDelay = 2;

} // namespace

bool IsMediaCode(KeyCode key) {
    return std::any_of(MediaFunctionTable.begin(), MediaFunctionTable.end(),
                       [key](const MediaFunction& f) { return f.key == key; });
}

void MacroRecorder::Start(std::optional<uint32_t> now) {
    recording_ = true;
    lastTick_ = now;
    down_.reset();
}

void MacroRecorder::Stop() {
    recording_ = false;
    down_.reset();
}

bool MacroRecorder::Add(ActionList& list, MacroAction action, bool recordDelays) {
    InsertOptions o;
    o.select = o.afterSelection = o.recorded = true;
    o.recordDelays = recordDelays;
    return list.Insert(action, o).has_value();
}

int MacroRecorder::OnKey(ActionList& list, KeyCode key, bool press, bool autoRepeat, uint32_t time,
                         bool recordDelays) {
    if (!recording_ || key == 0 || key >= kFirstGSlotCode || autoRepeat) return 0;
    if (press && down_[key]) return 0; // held down: the system repeats it
    // Unsigned: a clock that wrapped still gives the gap.
    const uint32_t gap = lastTick_ ? time - *lastTick_ : 0;
    lastTick_ = time;
    int added = 0;
    if (!press && !down_[key] && IsReleaseOnlyKey(key)) {
        // The press goes in just after the previous action; the gap up to
        // the release stays the press's own.
        added += Add(list, {kReleaseOnlyPressDelay, key, kKeyPress}, recordDelays);
        added += Add(list, {gap, key, kKeyRelease}, recordDelays);
    } else {
        added += Add(list, {gap, key, press ? uint16_t(kKeyPress) : uint16_t(kKeyRelease)},
                     recordDelays);
    }
    down_[key] = press;
    return added;
}

int ReadRecordDelayOption(const SettingsKey& profiles) {
    if (const auto dword = profiles.ReadDword(kRecordDelayName)) return *dword == 1;
    const auto text = profiles.ReadString(kRecordDelayName);
    return text && std::strtol(text->c_str(), nullptr, 10) == 1 ? 1 : 0;
}

int WriteRecordDelayOption(const SettingsKey& profiles, int value) {
    const int stored = value == 1 ? 1 : 0;
    profiles.WriteString(kRecordDelayName, std::to_string(stored));
    return stored;
}

} // namespace t740
