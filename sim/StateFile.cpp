/*
 * Turns the simulator's memory image into one flat little-endian record and back, so the
 * keyboard's memory can outlive the process. EncodeState writes the magic, each fixed region in a
 * set order, a length-prefixed macro area and a checksum over every byte before it. DecodeState
 * checks magic, version, sizes and checksum before reading the regions in that same order, so
 * damaged bytes never reach the caller's memory. LoadState tells a path that does not exist from
 * one that cannot be read or decoded, and SaveState passes the encoded bytes to an atomic write.
 */
#include "sim/StateFile.h"

#include "core/util/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace t740::sim {

namespace {

// magic(8) info(44) params(256) key maps(3 * 420) colours(4 * 512)
// macro length(u32) macros(length) checksum(u32). Files of version 1 kept
// only the 420 used bytes of each colour page.
constexpr char kMagic[kStateMagicSize] = {'T', '7', '4', '0', 'S', 'I', 'M', 2};
// Index of the version byte: the bytes before it are compared as the magic, and the version byte
// is checked on its own.
constexpr size_t kMagicVersion = kStateMagicSize - 1;
// Bytes before the macro length field. The colour page size is a parameter because version 1 files
// store shorter pages.
constexpr size_t FixedSize(size_t colorPageBytes) {
    return sizeof kMagic + kInfoBlockSize + kParamBytes + kProfileCount * kKeyMapSize +
           kColorPages * colorPageBytes;
}

// The 32-bit FNV-1a hash: each byte is xored in, then the value is multiplied.
uint32_t Fnv1a(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Little-endian, matching GetU32: 0x01020304 is written as 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

template <typename Range> void Put(std::string& out, const Range& r) {
    out.append(reinterpret_cast<const char*>(r.data()), r.size());
}

} // namespace

// Every colour page is written whole, so the output is always version 2, the last byte of kMagic.
std::string EncodeState(const Memory& m) {
    std::string out(kMagic, sizeof kMagic);
    Put(out, m.info);
    Put(out, m.params);
    for (const auto& map : m.keyMaps) Put(out, map);
    for (const auto& page : m.colors) Put(out, page);
    PutU32(out, uint32_t(m.macros.size()));
    Put(out, m.macros);
    PutU32(out, Fnv1a(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
    return out;
}

// Only a path that does not exist gives Missing. A read failure is Damaged with ReadWholeFile's
// reason, and a decode failure is Damaged with the path in front of the reason.
LoadResult LoadState(const std::string& path, Memory& memory, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return LoadResult::Missing;
    std::string bytes;
    if (!ReadWholeFile(path, bytes, error)) return LoadResult::Damaged;
    std::string why;
    if (DecodeState(bytes, memory, &why)) return LoadResult::Loaded;
    if (error) *error = path + ": " + why;
    return LoadResult::Damaged;
}

bool DecodeState(std::string_view bytes, Memory& memory, std::string* error) {
    auto damaged = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    if (n < sizeof kMagic || std::memcmp(p, kMagic, kMagicVersion) != 0 ||
        (p[kMagicVersion] != 1 && p[kMagicVersion] != 2))
        return damaged("not a keyboard state file of this version");
    // In version 1 files only the first kColorPageUsed bytes of each page are stored. The rest of
    // each page keeps what a new Memory holds.
    const size_t pageBytes = p[kMagicVersion] == 1 ? kColorPageUsed : kColorPageBytes;
    const size_t fixed = FixedSize(pageBytes);
    // The extra 8 bytes are the macro length and the checksum, the least a file can have with an
    // empty macro area.
    if (n < fixed + 8) return damaged("too short to be a keyboard state file");
    const uint32_t macroLength = GetU32(p + fixed);
    // The size must match exactly. With a macro length of 0, n must be fixed + 8, and any trailing
    // byte is rejected.
    if (n != fixed + 4 + size_t(macroLength) + 4) return damaged("its sizes do not agree");
    if (GetU32(p + n - 4) != Fnv1a(p, n - 4)) return damaged("its checksum does not match");

    // The decode goes into a fresh Memory, so a failure here or in the capacity check below leaves
    // the caller's memory unchanged.
    Memory m;
    size_t at = sizeof kMagic;
    auto take = [&](auto& range) {
        std::memcpy(range.data(), p + at, range.size());
        at += range.size();
    };
    take(m.info);
    take(m.params);
    for (auto& map : m.keyMaps) take(map);
    for (auto& page : m.colors) {
        std::memcpy(page.data(), p + at, pageBytes);
        at += pageBytes;
    }
    at += 4;
    m.macros.assign(p + at, p + at + macroLength);
    // The macro area must be exactly the info byte at index 11 times kMacroUnit. If that byte is
    // 4, it must be 4 * kMacroUnit bytes long.
    if (m.macros.size() != size_t(m.info[11]) * kMacroUnit)
        return damaged("its macro area does not match the capacity it states");
    memory = std::move(m);
    return true;
}

bool SaveState(const std::string& path, const Memory& memory, std::string* error) {
    return WriteFileAtomically(path, EncodeState(memory), error);
}

} // namespace t740::sim
