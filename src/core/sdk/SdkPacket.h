// The network protocol of the RGB programs' SDK, versions 0 to 5: the
// 16-byte packet header, the requests a server reads and the replies it
// sends. Every field is little-endian; a payload is read by the size its
// header gives, never past it.
#pragma once

#include "core/lighting/Color.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace t740::sdk {

// The newest layout spoken; a client asking for more is answered with this.
inline constexpr uint32_t kProtocolVersion = 5;
inline constexpr size_t kHeaderSize = 16;
// No request of this protocol comes near it; anything larger is an attack
// or a stream out of step.
inline constexpr uint32_t kMaxPayload = 1u << 20;

enum PacketId : uint32_t {
    kControllerCount = 0,
    kControllerData = 1,
    kProtocolVersionRequest = 40,
    kClientName = 50,
    kDeviceListUpdated = 100,
    kRescan = 140,
    kProfileList = 150,
    kSaveProfile = 151,
    kLoadProfile = 152,
    kDeleteProfile = 153,
    kPluginList = 200,
    kUpdateLeds = 1050,
    kUpdateZoneLeds = 1051,
    kUpdateSingleLed = 1052,
    kSetCustomMode = 1100,
    kUpdateMode = 1101,
    kSaveMode = 1102,
};

struct Header {
    uint32_t device = 0;
    uint32_t id = 0;
    uint32_t size = 0; // of the payload that follows
};

enum class HeaderError { kNone, kMagic, kTooLarge };
// The header at the start of 16 bytes.
HeaderError ParseHeader(std::span<const uint8_t, kHeaderSize> bytes, Header& out);
std::array<uint8_t, kHeaderSize> EncodeHeader(const Header& header);
// A whole packet: header and payload.
std::vector<uint8_t> EncodePacket(uint32_t device, uint32_t id, std::span<const uint8_t> payload);

// Appends little-endian fields.
class Writer {
public:
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I32(int32_t v) { U32(uint32_t(v)); }
    // A u16 length that counts the terminating NUL, the bytes, the NUL.
    void String(std::string_view s);
    void Rgb(Color c); // R, G, B, 0
    // Overwrites four bytes at `at` (a size known only at the end).
    void PatchU32(size_t at, uint32_t v);
    size_t Size() const { return bytes_.size(); }
    std::vector<uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Reads fields from a payload; every read past the end fails and leaves
// the reader failed.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    std::optional<uint16_t> U16();
    std::optional<uint32_t> U32();
    std::optional<int32_t> I32();
    std::optional<std::string> String();
    std::optional<Color> Rgb();
    size_t Left() const { return ok_ ? bytes_.size() - at_ : 0; }
    bool Ok() const { return ok_; }

private:
    bool Take(size_t n);
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
    bool ok_ = true;
};

// A request's leading data-size field against the payload's size: it
// counts its own four bytes; clients of layout 4 and older may send it
// four short.
bool DataSizeMatches(uint32_t dataSize, size_t payloadSize, uint32_t version);

// The colours of an update of all LEDs (1050) or of one zone (1051).
struct LedUpdate {
    uint32_t zone = 0; // 1051 only
    std::vector<Color> colors;
};
std::optional<LedUpdate> ParseUpdateLeds(std::span<const uint8_t> payload, uint32_t version);
std::optional<LedUpdate> ParseUpdateZoneLeds(std::span<const uint8_t> payload, uint32_t version);

struct SingleLed {
    int32_t led = 0;
    Color color = 0;
};
std::optional<SingleLed> ParseUpdateSingleLed(std::span<const uint8_t> payload);

// A mode as the controller data lists it and as 1101/1102 carry it.
struct Mode {
    std::string name;
    int32_t value = 0;
    uint32_t flags = 0;
    uint32_t speedMin = 0, speedMax = 0;
    uint32_t brightnessMin = 0, brightnessMax = 0; // layout 3 and later
    uint32_t colorsMin = 0, colorsMax = 0;
    uint32_t speed = 0;
    uint32_t brightness = 0; // layout 3 and later
    uint32_t direction = 0;
    uint32_t colorMode = 0;
    std::vector<Color> colors;

    bool operator==(const Mode&) const = default;
};

enum ModeFlag : uint32_t {
    kHasSpeed = 1 << 0,
    kHasDirectionLR = 1 << 1,
    kHasDirectionUD = 1 << 2,
    kHasDirectionHV = 1 << 3,
    kHasBrightness = 1 << 4,
    kHasPerLedColor = 1 << 5,
    kHasModeSpecificColor = 1 << 6,
    kHasRandomColor = 1 << 7,
    kManualSave = 1 << 8,
    kAutomaticSave = 1 << 9,
};
enum Direction : uint32_t { kLeft, kRight, kUp, kDown, kHorizontal, kVertical };
enum ColorMode : uint32_t { kColorNone, kColorPerLed, kColorModeSpecific, kColorRandom };

void WriteMode(Writer& w, const Mode& mode, uint32_t version);
bool ReadMode(Reader& r, Mode& mode, uint32_t version);

struct ModeUpdate {
    int32_t index = 0;
    Mode mode;
};
// The payload of 1101 and 1102.
std::optional<ModeUpdate> ParseModeUpdate(std::span<const uint8_t> payload, uint32_t version);

// A NUL-terminated name (50, 151-153): the bytes before the first NUL, or
// all of them when there is none.
std::string ParseName(std::span<const uint8_t> payload);

// Replies.
std::vector<uint8_t> U32Payload(uint32_t v);
// 150: the names; 200 is the same shape, empty.
std::vector<uint8_t> NameListPayload(const std::vector<std::string>& names);

} // namespace t740::sdk
