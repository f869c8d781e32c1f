// A profile file (.kbp) as JSON, and back. The JSON names what a person
// reads (keys, actions, macro names and their actions) and keeps every byte
// of the file, so a file converted to JSON and back is the same file, byte
// for byte. Reading takes the numbers ("row", "kind", "value", "extra",
// "code", ...); the names beside them ("key", "action") are for people and
// are not read back.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace t740::cli {

using Json = nlohmann::ordered_json;

struct ProfileJsonError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kProfileJsonFormat = "t740lmx profile";
inline constexpr int kProfileJsonVersion = 1;

// The bytes must be a valid profile file; a file shorter than its header
// declares throws.
Json ProfileToJson(std::string_view bytes);
// The file's bytes; throws with the reason when the JSON is not a profile.
std::string ProfileFromJson(const Json& json);

} // namespace t740::cli
