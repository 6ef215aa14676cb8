#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tilomat::testing {

// The members of a flat JSON object: strings decoded to their bytes, numbers as their text,
// null as no value.
using JsonObject = std::map<std::string, std::optional<std::string>>;

// Reads one line that holds a flat JSON object of strings, whole numbers and nulls, strictly: a
// raw control character, bytes that are not UTF-8, an unknown escape or a lone surrogate give
// nothing. The one exception is \udc80 to \udcff, Python's surrogateescape form of a byte that
// is not UTF-8, which gives that byte back.
std::optional<JsonObject> parse_json_line(std::string_view line);

}  // namespace tilomat::testing
