// Result codes of device operations, shared by every layer that talks to
// the keyboard. kResultOk is the one success; callers compare against these
// names, never bare numbers.
#pragma once

namespace t740 {

enum DeviceResult : int {
    kResultOk = 1,
    kResultNoDevice = 0,      // no keyboard, or the wait for a reply failed
    kResultWriteRefused = -1, // the transport library refused the write
    kResultNoReply = -2,      // three attempts without a matching reply
    kResultBusy = -102,       // reply status 0xFF
    kResultBusyFE = -103,     // reply status 0xFE
    kResultBadProfile = -201, // profile index above 2; nothing sent
};

const char* DeviceResultName(DeviceResult result);

} // namespace t740
