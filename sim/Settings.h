// The simulated keyboard's settings as one line of text: the environment
// variable T740LMX_SIM read at Init, the control tool's "set" command and
// the control API all use it.
//
//   drop=N            drop the next N replies (the request is carried out)
//   wrong-command=N   answer the next N requests with another command byte
//   busy=N            answer the next N requests with status 0xFF, doing nothing
//   busy-fe=N         the same with status 0xFE
//   refuse=N          refuse the next N writes (the write call returns 0)
//   unplug-after=N    unplug once N more requests have been answered
//   corrupt-keymap=N  the next N key map writes keep one byte changed, and
//                     are answered as if kept whole
//   timing=US         delay per report in microseconds (1000: a 1 ms endpoint)
//   firmware=V        the firmware version the keyboard reports (0x0105)
//   macro-capacity=N  macro area size in units of 128 bytes (64)
//   state=FILE        keep the keyboard's memory in FILE across runs
//   socket=PATH|off   where the control socket listens, or none
//   absent            start unplugged
//
// Items are separated by commas, semicolons or blanks; numbers are decimal
// or 0x hexadecimal. A count of 0 clears that fault.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace t740::sim {

struct Faults {
    int drop = 0;
    int wrongCommand = 0;
    int busy = 0;
    int busyFE = 0;
    int refuse = 0;
    int unplugAfter = 0; // 0: off
    int corruptKeyMap = 0;
    bool operator==(const Faults&) const = default;
};

struct Settings {
    std::optional<int> drop, wrongCommand, busy, busyFE, refuse, unplugAfter, corruptKeyMap;
    std::optional<uint32_t> timingUs;
    std::optional<uint16_t> firmware;
    std::optional<uint8_t> macroCapacity;
    std::optional<std::string> stateFile;
    std::optional<std::string> socket; // "" means none
    bool absent = false;
};

// Parses the whole text or nothing: on an error returns nullopt with the
// offending item named in *error.
std::optional<Settings> ParseSettings(const std::string& text, std::string* error);

// The faults as the settings line would set them, for status output.
std::string DescribeFaults(const Faults& f);

} // namespace t740::sim
