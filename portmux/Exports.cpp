// The exported entry points of libportmux.so.
#include "portmux/EntryPoints.h"
#include "portmux/HidLayer.h"
#include "portmux/Transport.h"

namespace {

// Lives until the process ends: the program keeps the library loaded and
// the readers may be inside its callback while it exits.
t740::portmux::Transport& Instance() {
    static auto* transport = new t740::portmux::Transport(t740::portmux::MakeHidapiLayer());
    return *transport;
}

} // namespace

T740_PORTMUX_ENTRY_POINTS(Instance)
