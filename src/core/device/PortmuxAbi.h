// The binary interface between the program and a transport library
// (libportmux.so, libportmux-sim.so, test fakes). Both sides include this
// header, so the selector layout, the event records and the checksum table
// can never drift apart.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace t740 {

// The records below are passed in memory between the program and the library;
// their byte order is the platform's, which the protocol fixes as little-endian.
static_assert(std::endian::native == std::endian::little);

// Names one HID interface (top-level collection) of the keyboard. 16 bytes,
// little-endian on this platform, passed by pointer to the library.
struct DeviceSelector {
    uint32_t matchMask;
    uint16_t vendorId;
    uint16_t productId;
    uint16_t usagePage;
    uint16_t usage;
    uint32_t reserved;
};
static_assert(sizeof(DeviceSelector) == 16);
static_assert(offsetof(DeviceSelector, usagePage) == 8);

inline constexpr uint16_t kVendorId = 0x0C45;
inline constexpr uint16_t kProductId = 0x5004;
inline constexpr uint32_t kMatchMask = 0x0000000F;

// Request tags: ASCII letters, most significant byte first.
inline constexpr uint32_t kTagCtrl = 0x4354524C; // "CTRL"
inline constexpr uint32_t kTagCons = 0x434F4E53; // "CONS"
inline constexpr uint32_t kTagLed = 0x004C4544;  // "LED"
inline constexpr uint32_t kTagStat = 0x53544154; // "STAT"

inline constexpr DeviceSelector MakeSelector(uint16_t usagePage, uint16_t usage) {
    return DeviceSelector{kMatchMask, kVendorId, kProductId, usagePage, usage, 0};
}
inline constexpr DeviceSelector kSelectorCtrl = MakeSelector(0xFF1C, 0x0092);
inline constexpr DeviceSelector kSelectorCons = MakeSelector(0x000C, 0x0001);
inline constexpr DeviceSelector kSelectorLed = MakeSelector(0x0008, 0x0089);
inline constexpr DeviceSelector kSelectorStat = MakeSelector(0xFFFF, 0x0001);

enum RequestEventKind : uint32_t { kEventDeviceChange = 0, kEventDataReceived = 1 };

// The record a CONS report's code is reached through: offset 28 holds a
// pointer to the received report. The pointer is unaligned, so it is only
// ever accessed with memcpy.
struct RequestReportInfo {
    unsigned char bytes[36];
};
inline const uint8_t* ReportOf(const RequestReportInfo* info) {
    const uint8_t* p = nullptr;
    if (info) std::memcpy(&p, info->bytes + 28, sizeof p);
    return p;
}
inline void SetReportOf(RequestReportInfo* info, const uint8_t* report) {
    std::memcpy(info->bytes + 28, &report, sizeof report);
}

struct RequestRecord {
    uint32_t tag;
    uint32_t count; // kind 1: bytes received; kind 0: keyboards now present
    const uint8_t* data;
    const RequestReportInfo* report;
};
static_assert(offsetof(RequestRecord, count) == 4);
static_assert(offsetof(RequestRecord, data) == 8);
static_assert(offsetof(RequestRecord, report) == 16);

struct RequestEvent {
    uint32_t kind;
    uint32_t reserved;
    RequestRecord* record;
};
static_assert(offsetof(RequestEvent, record) == 8);

using RequestCallback = int (*)(RequestEvent*);

// The twelve entry points, with the argument order the program uses.
extern "C" {
using PortmuxInitFn = int (*)(int);
using PortmuxDebugFn = int (*)(int);
using PortmuxEndFn = int (*)();
using PortmuxGetDeviceCountFn = int (*)(const DeviceSelector*, RequestCallback, uint32_t tag,
                                        uint32_t checksum, uint32_t* unitId);
using PortmuxAsyncReadFn = int (*)(const DeviceSelector*, RequestCallback, uint32_t tag,
                                   uint32_t checksum, uint32_t* unitId);
using PortmuxDeleteFromUnitIdFn = int (*)(uint32_t unitId);
using PortmuxDeleteFromHandleFn = int (*)(void* handle);
using PortmuxWriteFn = int (*)(const DeviceSelector*, RequestCallback, uint32_t tag,
                               const uint8_t* data, uint32_t length, uint32_t checksum,
                               uint32_t* unitId);
using PortmuxStatusFn = int (*)(const DeviceSelector*, RequestCallback, uint32_t tag,
                                const uint8_t* data, uint32_t length, uint32_t checksum,
                                uint32_t* unitId);
}

struct PortmuxApi {
    PortmuxInitFn Init = nullptr;
    PortmuxDebugFn Debug = nullptr;
    PortmuxEndFn End = nullptr;
    PortmuxGetDeviceCountFn RequestGetDeviceCount = nullptr;
    PortmuxAsyncReadFn RequestAsyncRead = nullptr;
    PortmuxDeleteFromUnitIdFn DeleteRequestFromUnitId = nullptr;
    PortmuxDeleteFromHandleFn DeleteRequestFromHandle = nullptr;
    PortmuxWriteFn RequestWrite = nullptr;
    PortmuxWriteFn RequestWriteOne = nullptr;
    PortmuxStatusFn RequestStatusGet = nullptr;
    PortmuxStatusFn RequestStatusWrite = nullptr;
    PortmuxStatusFn RequestStatusSetFeature = nullptr;
};

// The checksum table shared by the program and its transport libraries. A
// fixed permutation of 0..255 (an affine map, so every byte value weighs
// differently), which lets a library recognise this program's requests.
struct ChecksumTableType {
    uint8_t v[256];
};
inline constexpr ChecksumTableType MakeChecksumTable() {
    ChecksumTableType t{};
    for (unsigned i = 0; i < 256; ++i) t.v[i] = static_cast<uint8_t>((i * 167u + 0x5Bu) & 0xFFu);
    return t;
}
inline constexpr ChecksumTableType ChecksumTable = MakeChecksumTable();

inline uint32_t RequestChecksum(uint32_t seed, const void* bytes, size_t length) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length; ++i) seed += ChecksumTable.v[b[i]];
    return seed;
}

// The checksum of one request: selector, the low 4 bytes of the callback
// address, the tag (both low byte first), then the payload if any.
inline uint32_t RequestChecksumOf(const DeviceSelector& selector, RequestCallback callback,
                                  uint32_t tag, const void* payload = nullptr, size_t length = 0) {
    uint8_t head[16 + 4 + 4];
    std::memcpy(head, &selector, 16);
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(callback));
    for (int i = 0; i < 4; ++i) head[16 + i] = static_cast<uint8_t>(address >> (8 * i));
    for (int i = 0; i < 4; ++i) head[20 + i] = static_cast<uint8_t>(tag >> (8 * i));
    uint32_t sum = RequestChecksum(0, head, sizeof head);
    if (payload) sum = RequestChecksum(sum, payload, length);
    return sum;
}

} // namespace t740
