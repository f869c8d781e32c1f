// Turns the key presses and releases a user makes while recording into
// macro actions. Times are the key events' own timestamps in milliseconds
// (any clock that wraps at 2^32, as X server time does), so the recorded
// gaps do not depend on how late the events are handled.
#pragma once

#include "core/app/ActionList.h"
#include "core/model/KeyCode.h"
#include "core/util/Settings.h"

#include <bitset>
#include <cstdint>
#include <optional>

namespace t740 {

// Media keys play on the desktop; they are neither recorded nor captured.
bool IsMediaCode(KeyCode key);

class MacroRecorder {
public:
    bool Recording() const { return recording_; }
    // `now` is the time of the event that started the recording, when known:
    // the gap from it to the first key goes to the row the key follows.
    void Start(std::optional<uint32_t> now);
    void Stop();

    // One key event. A press of a key that is already down (auto-repeat)
    // records nothing; a key the system reports only on release gets its
    // press first, 2 ms after the action before it. Returns how many rows went in.
    int OnKey(ActionList& list, KeyCode key, bool press, bool autoRepeat, uint32_t time,
              bool recordDelays);

private:
    bool Add(ActionList& list, MacroAction action, bool recordDelays);

    bool recording_ = false;
    std::optional<uint32_t> lastTick_;
    std::bitset<kFirstGSlotCode> down_; // keys held since the recording began
};

// The record-delays option (0 or 1) in the application's settings, under a
// name of its own: it is the same in every language.
inline constexpr std::string_view kRecordDelayName = "RecordDelays";
int ReadRecordDelayOption(const SettingsKey& profiles);
// Stores 0 for anything but 0 and 1; returns what it stored.
int WriteRecordDelayOption(const SettingsKey& profiles, int value);

} // namespace t740
