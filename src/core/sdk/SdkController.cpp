#include "core/sdk/SdkController.h"

#include <algorithm>

namespace t740::sdk {
namespace {

void WriteZone(Writer& w, const Zone& z, uint32_t version) {
    w.String(z.name);
    w.I32(z.type);
    w.U32(z.ledCount); // minimum, maximum, count: the keyboard's zone never resizes
    w.U32(z.ledCount);
    w.U32(z.ledCount);
    // Older clients read a map only in a matrix zone, and expect one there.
    if (z.type == kMatrixZone && z.map.size() == size_t(z.height) * z.width) {
        w.U16(uint16_t(8 + 4 * z.map.size()));
        w.U32(z.height);
        w.U32(z.width);
        for (uint32_t led : z.map) w.U32(led);
    } else {
        w.U16(0);
    }
    if (version >= 4) w.U16(0); // no segments
    if (version >= 5) w.U32(0); // zone flags
}

} // namespace

std::vector<uint8_t> SerializeController(const Controller& c, uint32_t version) {
    version = std::min(version, kProtocolVersion);
    Writer w;
    w.U32(0); // patched below
    w.I32(c.type);
    w.String(c.name);
    if (version >= 1) w.String(c.vendor);
    w.String(c.description);
    w.String(c.version);
    w.String(c.serial);
    w.String(c.location);
    w.U16(uint16_t(c.modes.size()));
    w.I32(c.activeMode);
    for (const Mode& m : c.modes) WriteMode(w, m, version);
    w.U16(uint16_t(c.zones.size()));
    for (const Zone& z : c.zones) WriteZone(w, z, version);
    w.U16(uint16_t(c.leds.size()));
    for (const Led& led : c.leds) {
        w.String(led.name);
        w.U32(led.value);
    }
    w.U16(uint16_t(c.colors.size()));
    for (Color color : c.colors) w.Rgb(color);
    if (version >= 5) {
        w.U16(0); // no alternative LED names
        w.U32(0); // controller flags
    }
    w.PatchU32(0, uint32_t(w.Size()));
    return std::move(w.Bytes());
}

} // namespace t740::sdk
