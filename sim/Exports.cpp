// The exported entry points of libportmux-sim.so; its control API comes
// from ControlApi.cpp in the same library.
#include "portmux/EntryPoints.h"
#include "sim/Simulator.h"

T740_PORTMUX_ENTRY_POINTS(t740::sim::Instance)
