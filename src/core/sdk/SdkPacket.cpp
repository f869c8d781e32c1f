/*
 * Encodes and decodes SDK packets: a 16-byte header (magic, device, id, payload size) and
 * little-endian payload fields written by Writer and read by Reader. A Reader's cursor and failure
 * flag are shared by all its reads, so a parser can read several fields and check once at the end.
 * Request parsers first check the leading data-size field with DataSizeMatches, then read their
 * fields, and reject payloads whose length does not match what they read. Replies are built with
 * Writer and wrapped by EncodePacket.
 */
#include "core/sdk/SdkPacket.h"

#include <cstring>

namespace t740::sdk {
namespace {

constexpr std::array<uint8_t, 4> kMagic = {'O', 'R', 'G', 'B'};

// The caller must have four readable bytes at p; the lowest byte comes first.
uint32_t LoadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

// On a magic mismatch `out` is left untouched; an oversized header still fills `out`. A size of
// exactly 1<<20 passes, while 1<<20 plus 1 gives kTooLarge.
HeaderError ParseHeader(std::span<const uint8_t, kHeaderSize> bytes, Header& out) {
    if (std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0) return HeaderError::kMagic;
    out.device = LoadU32(bytes.data() + 4);
    out.id = LoadU32(bytes.data() + 8);
    out.size = LoadU32(bytes.data() + 12);
    return out.size > kMaxPayload ? HeaderError::kTooLarge : HeaderError::kNone;
}

// Four magic bytes and three U32 fields make exactly kHeaderSize bytes, so the copy stays within
// the writer's buffer.
std::array<uint8_t, kHeaderSize> EncodeHeader(const Header& header) {
    Writer w;
    for (uint8_t c : kMagic) w.Bytes().push_back(c);
    w.U32(header.device);
    w.U32(header.id);
    w.U32(header.size);
    std::array<uint8_t, kHeaderSize> out{};
    std::memcpy(out.data(), w.Bytes().data(), kHeaderSize);
    return out;
}

std::vector<uint8_t> EncodePacket(uint32_t device, uint32_t id, std::span<const uint8_t> payload) {
    const auto header = EncodeHeader({device, id, uint32_t(payload.size())});
    std::vector<uint8_t> out(kHeaderSize + payload.size());
    std::memcpy(out.data(), header.data(), kHeaderSize);
    // The copy is skipped for an empty payload, whose data pointer may be null.
    if (!payload.empty()) std::memcpy(out.data() + kHeaderSize, payload.data(), payload.size());
    return out;
}

void Writer::U16(uint16_t v) {
    bytes_.push_back(uint8_t(v));
    bytes_.push_back(uint8_t(v >> 8));
}

void Writer::U32(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(uint8_t(v >> shift));
}

// "abc" becomes 04 00 'a' 'b' 'c' 00. The cap of 0xFFFE keeps n + 1 within 16 bits.
void Writer::String(std::string_view s) {
    // Longer names are cut: the length field has 16 bits.
    const size_t n = s.size() < 0xFFFE ? s.size() : 0xFFFE;
    U16(uint16_t(n + 1));
    bytes_.insert(bytes_.end(), s.begin(), s.begin() + std::ptrdiff_t(n));
    bytes_.push_back(0);
}

void Writer::Rgb(Color c) {
    bytes_.push_back(Red(c));
    bytes_.push_back(Green(c));
    bytes_.push_back(Blue(c));
    bytes_.push_back(0);
}

// Writes in place with no bounds check, so at + 4 must not exceed Size().
void Writer::PatchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// at_ only ever advances by amounts already checked, so the subtraction never underflows. Once ok_
// is false, every later read fails.
bool Reader::Take(size_t n) {
    if (!ok_ || bytes_.size() - at_ < n) {
        ok_ = false;
        return false;
    }
    at_ += n;
    return true;
}

std::optional<uint16_t> Reader::U16() {
    if (!Take(2)) return std::nullopt;
    const uint8_t* p = bytes_.data() + at_ - 2;
    return uint16_t(p[0] | p[1] << 8);
}

std::optional<uint32_t> Reader::U32() {
    if (!Take(4)) return std::nullopt;
    return LoadU32(bytes_.data() + at_ - 4);
}

std::optional<int32_t> Reader::I32() {
    const auto v = U32();
    if (!v) return std::nullopt;
    return int32_t(*v);
}

// A length of 0 yields an empty string. Only one trailing NUL is dropped.
std::optional<std::string> Reader::String() {
    const auto n = U16();
    if (!n || !Take(*n)) return std::nullopt;
    const char* p = reinterpret_cast<const char*>(bytes_.data() + at_ - *n);
    // The length counts the NUL; a name without one keeps all its bytes.
    std::string s(p, *n);
    if (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

std::optional<Color> Reader::Rgb() {
    // The fourth byte on the wire is read past and ignored.
    if (!Take(4)) return std::nullopt;
    const uint8_t* p = bytes_.data() + at_ - 4;
    return MakeColor(p[0], p[1], p[2]);
}

// For a 20-byte payload, a dataSize of 20 matches in any layout, while 16 matches only for layouts
// up to 4.
bool DataSizeMatches(uint32_t dataSize, size_t payloadSize, uint32_t version) {
    if (dataSize == payloadSize) return true;
    return version <= 4 && size_t(dataSize) + 4 == payloadSize;
}

namespace {

std::optional<std::vector<Color>> ReadColors(Reader& r) {
    const auto n = r.U16();
    // The count must account for every remaining byte (3 colours need exactly 12), which is what
    // makes the unchecked Rgb dereferences below succeed.
    if (!n || r.Left() != size_t(*n) * 4) return std::nullopt;
    std::vector<Color> colors(*n);
    for (Color& c : colors) c = *r.Rgb();
    return colors;
}

} // namespace

std::optional<LedUpdate> ParseUpdateLeds(std::span<const uint8_t> payload, uint32_t version) {
    Reader r(payload);
    const auto size = r.U32();
    if (!size || !DataSizeMatches(*size, payload.size(), version)) return std::nullopt;
    auto colors = ReadColors(r);
    if (!colors) return std::nullopt;
    // Zone 0 here is a placeholder; callers of 1050 ignore it.
    return LedUpdate{0, std::move(*colors)};
}

std::optional<LedUpdate> ParseUpdateZoneLeds(std::span<const uint8_t> payload, uint32_t version) {
    Reader r(payload);
    const auto size = r.U32();
    if (!size || !DataSizeMatches(*size, payload.size(), version)) return std::nullopt;
    const auto zone = r.U32();
    if (!zone) return std::nullopt;
    auto colors = ReadColors(r);
    if (!colors) return std::nullopt;
    return LedUpdate{*zone, std::move(*colors)};
}

std::optional<SingleLed> ParseUpdateSingleLed(std::span<const uint8_t> payload) {
    // Exactly eight bytes guarantee that both unchecked reads below succeed. This request has no
    // data-size field.
    if (payload.size() != 8) return std::nullopt;
    Reader r(payload);
    const int32_t led = *r.I32();
    return SingleLed{led, *r.Rgb()};
}

void WriteMode(Writer& w, const Mode& m, uint32_t version) {
    w.String(m.name);
    w.I32(m.value);
    w.U32(m.flags);
    w.U32(m.speedMin);
    w.U32(m.speedMax);
    if (version >= 3) {
        w.U32(m.brightnessMin);
        w.U32(m.brightnessMax);
    }
    w.U32(m.colorsMin);
    w.U32(m.colorsMax);
    w.U32(m.speed);
    if (version >= 3) w.U32(m.brightness);
    w.U32(m.direction);
    w.U32(m.colorMode);
    // Clients read mode colours only where the mode has colours of its own.
    const bool colors = (m.flags & kHasModeSpecificColor) != 0;
    // The count goes out as 0 when the flag is clear, even if `colors` holds entries, keeping it
    // consistent with what clients read.
    w.U16(colors ? uint16_t(m.colors.size()) : 0);
    if (colors)
        for (Color c : m.colors) w.Rgb(c);
}

bool ReadMode(Reader& r, Mode& m, uint32_t version) {
    const auto name = r.String();
    if (!name) return false;
    m.name = *name;
    // A failed read leaves the reader failed, which the end checks.
    const auto field = [&r](uint32_t& f) { f = r.U32().value_or(0); };
    m.value = r.I32().value_or(0);
    field(m.flags);
    field(m.speedMin);
    field(m.speedMax);
    if (version >= 3) {
        field(m.brightnessMin);
        field(m.brightnessMax);
    }
    field(m.colorsMin);
    field(m.colorsMax);
    field(m.speed);
    if (version >= 3) field(m.brightness);
    field(m.direction);
    field(m.colorMode);
    const auto n = r.U16();
    // A failed reader reports Left() as 0 and U16 fails, so any earlier failure also ends here.
    if (!n || r.Left() < size_t(*n) * 4) return false;
    m.colors.resize(*n);
    for (Color& c : m.colors) c = *r.Rgb();
    return r.Ok();
}

std::optional<ModeUpdate> ParseModeUpdate(std::span<const uint8_t> payload, uint32_t version) {
    Reader r(payload);
    const auto size = r.U32();
    if (!size || !DataSizeMatches(*size, payload.size(), version)) return std::nullopt;
    ModeUpdate update;
    const auto index = r.I32();
    // Trailing bytes after the mode are rejected.
    if (!index || !ReadMode(r, update.mode, version) || r.Left() != 0) return std::nullopt;
    update.index = *index;
    return update;
}

std::string ParseName(std::span<const uint8_t> payload) {
    const char* p = reinterpret_cast<const char*>(payload.data());
    std::string s(p, payload.size());
    if (const size_t nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
    return s;
}

std::vector<uint8_t> U32Payload(uint32_t v) {
    Writer w;
    w.U32(v);
    return std::move(w.Bytes());
}

// The leading size is first written as a placeholder and then patched to the whole length, its own
// four bytes included. For {"A"}: 4 + 2 + 4 = 10.
std::vector<uint8_t> NameListPayload(const std::vector<std::string>& names) {
    Writer w;
    w.U32(0);
    w.U16(uint16_t(names.size()));
    for (const std::string& n : names) w.String(n);
    w.PatchU32(0, uint32_t(w.Size()));
    return std::move(w.Bytes());
}

} // namespace t740::sdk
