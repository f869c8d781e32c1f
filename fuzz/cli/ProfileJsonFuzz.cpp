// Any text as the JSON form of a profile that `t740ctl convert` reads: it
// fails with one of the two errors convert reports, or gives a file whose
// JSON form converts back to the same bytes.
#include "cli/ProfileJson.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace t740::cli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes;
    try {
        bytes = ProfileFromJson(Json::parse(data, data + size));
    } catch (const Json::exception&) {
        return 0;
    } catch (const ProfileJsonError&) {
        return 0;
    }
    try {
        // As convert writes it and reads it again: as text.
        if (ProfileFromJson(Json::parse(ProfileToJson(bytes).dump())) != bytes) std::abort();
    } catch (const std::exception&) {
        std::abort(); // what was written must read back
    }
    return 0;
}
