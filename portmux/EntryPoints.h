// What both transport libraries (the real one and the simulated keyboard)
// share: how a selector matches an interface, the checksum check every
// request passes, and the twelve exported C entry points.
#pragma once

#include "core/device/PortmuxAbi.h"

#include <cstddef>
#include <cstdint>

namespace t740::portmux {

// Bits of the selector's match mask: a field whose bit is clear matches any
// value.
enum MatchBits : uint32_t {
    // Each bit turns on one of the four field comparisons in SelectorMatches: vendor is 1, product
    // 2, usage page 4 and usage 8. A mask of 0 matches every interface, a mask of 3 compares only
    // the two ids so that any usage page and usage pass, and a mask of 15 compares all four
    // fields.
    kMatchVendor = 1u << 0,
    // The product comparison is separate from the vendor one, so a selector with only this bit set
    // matches a product id from any vendor.
    kMatchProduct = 1u << 1,
    // Together with kMatchUsage, this picks one collection out of the several that one device may
    // expose.
    kMatchUsagePage = 1u << 2,
    // Set alone, without kMatchUsagePage, this compares the usage number across every usage page.
    kMatchUsage = 1u << 3,
};

// All four clauses must pass, and each one passes either when its mask bit is clear or when the
// interface's field equals the selector's. For example, mask 5 (vendor and usage page) with
// selector vendor 0x1234 and usage page 0xFF00 matches an interface of vendor 0x1234 with any
// product, usage page 0xFF00 and any usage. An interface of another vendor fails no matter what
// its other fields hold. Mask bits above 8 are never read, and the selector's value for a field is
// ignored whenever that field's bit is clear.
inline bool SelectorMatches(const DeviceSelector& s, uint16_t vendorId, uint16_t productId,
                            uint16_t usagePage, uint16_t usage) {
    // The && chain stops at the first field that fails, so the remaining fields are not compared
    // once one of them differs.
    return (!(s.matchMask & kMatchVendor) || s.vendorId == vendorId) &&
           (!(s.matchMask & kMatchProduct) || s.productId == productId) &&
           (!(s.matchMask & kMatchUsagePage) || s.usagePage == usagePage) &&
           (!(s.matchMask & kMatchUsage) || s.usage == usage);
}

// A request is taken only when its checksum is the one this program's table
// gives; anything else did not come from the program and is refused.
inline bool ChecksumValid(const DeviceSelector* selector, RequestCallback callback, uint32_t tag,
                          const uint8_t* payload, size_t length, uint32_t checksum) {
    // A null selector fails before RequestChecksumOf is reached, so that function is never called
    // with a null selector. A null payload is summed with length 0 whatever length the caller
    // passed, so a call with no data and a stray length checks against the same sum as one with
    // length 0. The sum is computed fresh on every call from the selector, callback, tag and
    // payload, and any mismatch returns false.
    return selector &&
           RequestChecksumOf(*selector, callback, tag, payload, payload ? length : 0) == checksum;
}

} // namespace t740::portmux

// Declares, inside a class, the twelve methods the entry points call.
#define T740_PORTMUX_METHODS                                                                       \
    int Init(int flags);                                                                           \
    int End();                                                                                     \
    int Debug(int level);                                                                          \
    int GetDeviceCount(const DeviceSelector* selector, RequestCallback callback, uint32_t tag,     \
                       uint32_t checksum, uint32_t* unitId);                                       \
    int AsyncRead(const DeviceSelector* selector, RequestCallback callback, uint32_t tag,          \
                  uint32_t checksum, uint32_t* unitId);                                            \
    int DeleteFromUnitId(uint32_t unitId);                                                         \
    int DeleteFromHandle(void* handle);                                                            \
    int Write(const DeviceSelector* selector, RequestCallback callback, uint32_t tag,              \
              const uint8_t* data, uint32_t length, uint32_t checksum, uint32_t* unitId);          \
    int WriteOne(const DeviceSelector* selector, RequestCallback callback, uint32_t tag,           \
                 const uint8_t* data, uint32_t length, uint32_t checksum, uint32_t* unitId);       \
    int StatusGet(const DeviceSelector* selector, RequestCallback callback, uint32_t tag,          \
                  const uint8_t* data, uint32_t length, uint32_t checksum, uint32_t* unitId);      \
    int StatusWrite(const DeviceSelector* selector, RequestCallback callback, uint32_t tag,        \
                    const uint8_t* data, uint32_t length, uint32_t checksum, uint32_t* unitId);    \
    int StatusSetFeature(const DeviceSelector* selector, RequestCallback callback, uint32_t tag,   \
                         const uint8_t* data, uint32_t length, uint32_t checksum,                  \
                         uint32_t* unitId);

// Defines the twelve entry points as functions forwarding to the method of
// the same role on the object INSTANCE() returns; EXPORT goes before each.
#define T740_PORTMUX_FUNCTIONS(INSTANCE, EXPORT)                                                   \
    EXPORT int Init(int flags) {                                                                   \
        return INSTANCE().Init(flags);                                                             \
    }                                                                                              \
    EXPORT int Debug(int level) {                                                                  \
        return INSTANCE().Debug(level);                                                            \
    }                                                                                              \
    EXPORT int End() {                                                                             \
        return INSTANCE().End();                                                                   \
    }                                                                                              \
    EXPORT int RequestGetDeviceCount(const t740::DeviceSelector* s, t740::RequestCallback cb,      \
                                     uint32_t tag, uint32_t sum, uint32_t* unit) {                 \
        return INSTANCE().GetDeviceCount(s, cb, tag, sum, unit);                                   \
    }                                                                                              \
    EXPORT int RequestAsyncRead(const t740::DeviceSelector* s, t740::RequestCallback cb,           \
                                uint32_t tag, uint32_t sum, uint32_t* unit) {                      \
        return INSTANCE().AsyncRead(s, cb, tag, sum, unit);                                        \
    }                                                                                              \
    EXPORT int DeleteRequestFromUnitId(uint32_t unit) {                                            \
        return INSTANCE().DeleteFromUnitId(unit);                                                  \
    }                                                                                              \
    EXPORT int DeleteRequestFromHandle(void* handle) {                                             \
        return INSTANCE().DeleteFromHandle(handle);                                                \
    }                                                                                              \
    EXPORT int RequestWrite(const t740::DeviceSelector* s, t740::RequestCallback cb, uint32_t tag, \
                            const uint8_t* d, uint32_t n, uint32_t sum, uint32_t* unit) {          \
        return INSTANCE().Write(s, cb, tag, d, n, sum, unit);                                      \
    }                                                                                              \
    EXPORT int RequestWriteOne(const t740::DeviceSelector* s, t740::RequestCallback cb,            \
                               uint32_t tag, const uint8_t* d, uint32_t n, uint32_t sum,           \
                               uint32_t* unit) {                                                   \
        return INSTANCE().WriteOne(s, cb, tag, d, n, sum, unit);                                   \
    }                                                                                              \
    EXPORT int RequestStatusGet(const t740::DeviceSelector* s, t740::RequestCallback cb,           \
                                uint32_t tag, const uint8_t* d, uint32_t n, uint32_t sum,          \
                                uint32_t* unit) {                                                  \
        return INSTANCE().StatusGet(s, cb, tag, d, n, sum, unit);                                  \
    }                                                                                              \
    EXPORT int RequestStatusWrite(const t740::DeviceSelector* s, t740::RequestCallback cb,         \
                                  uint32_t tag, const uint8_t* d, uint32_t n, uint32_t sum,        \
                                  uint32_t* unit) {                                                \
        return INSTANCE().StatusWrite(s, cb, tag, d, n, sum, unit);                                \
    }                                                                                              \
    EXPORT int RequestStatusSetFeature(const t740::DeviceSelector* s, t740::RequestCallback cb,    \
                                       uint32_t tag, const uint8_t* d, uint32_t n, uint32_t sum,   \
                                       uint32_t* unit) {                                           \
        return INSTANCE().StatusSetFeature(s, cb, tag, d, n, sum, unit);                           \
    }

// The twelve exported C entry points of a transport library.
#define T740_PORTMUX_ENTRY_POINTS(INSTANCE)                                                        \
    extern "C" {                                                                                   \
    T740_PORTMUX_FUNCTIONS(INSTANCE, __attribute__((visibility("default"))))                       \
    }

// The entry points defined in namespace NS as a PortmuxApi table.
#define T740_PORTMUX_API(NS)                                                                       \
    t740::PortmuxApi {                                                                             \
        NS::Init, NS::Debug, NS::End, NS::RequestGetDeviceCount, NS::RequestAsyncRead,             \
            NS::DeleteRequestFromUnitId, NS::DeleteRequestFromHandle, NS::RequestWrite,            \
            NS::RequestWriteOne, NS::RequestStatusGet, NS::RequestStatusWrite,                     \
            NS::RequestStatusSetFeature                                                            \
    }
