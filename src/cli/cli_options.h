#pragma once

#include <optional>
#include <string>

namespace tilomat {

// What the command line asks for. Numbers stay texts: they are checked by the tile rules.
struct CliOptions {
    bool help = false;
    bool version = false;
    std::optional<std::string> width;
    std::optional<std::string> height;
    std::string overlap_x = "20";
    std::optional<std::string> overlap_y;
    std::string source;
    std::string output;
};

extern const char* const kCliUsage;

// Parses the arguments after the program name; a malformed command line yields the reason.
struct CliParse {
    std::optional<CliOptions> options;
    std::string error;
};
CliParse parse_cli(int argc, const char* const* argv);

}  // namespace tilomat
