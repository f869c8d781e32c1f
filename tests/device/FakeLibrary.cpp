// A transport library on disk for the binding tests, built in variants: one
// that lacks an entry point, one whose Init fails. The entry points have the
// types the binding calls them through.
#include "core/device/PortmuxAbi.h"

using namespace t740;

extern "C" {
int Init(int) {
    return T740_FAKE_INIT_RESULT;
}
int Debug(int) {
    return 1;
}
int End() {
    return 1;
}
int RequestGetDeviceCount(const DeviceSelector*, RequestCallback, uint32_t, uint32_t, uint32_t*) {
    return 0;
}
int RequestAsyncRead(const DeviceSelector*, RequestCallback, uint32_t, uint32_t, uint32_t* unit) {
    if (unit) *unit = 1;
    return 1;
}
int DeleteRequestFromUnitId(uint32_t) {
    return 1;
}
int DeleteRequestFromHandle(void*) {
    return 1;
}
int RequestWrite(const DeviceSelector*, RequestCallback, uint32_t, const uint8_t*, uint32_t,
                 uint32_t, uint32_t*) {
    return 1;
}
int RequestWriteOne(const DeviceSelector*, RequestCallback, uint32_t, const uint8_t*, uint32_t,
                    uint32_t, uint32_t*) {
    return 1;
}
#ifndef T740_FAKE_OMIT_STATUS_GET
int RequestStatusGet(const DeviceSelector*, RequestCallback, uint32_t, const uint8_t*, uint32_t,
                     uint32_t, uint32_t*) {
    return 1;
}
#endif
int RequestStatusWrite(const DeviceSelector*, RequestCallback, uint32_t, const uint8_t*, uint32_t,
                       uint32_t, uint32_t*) {
    return 1;
}
int RequestStatusSetFeature(const DeviceSelector*, RequestCallback, uint32_t, const uint8_t*,
                            uint32_t, uint32_t, uint32_t*) {
    return 1;
}
}
