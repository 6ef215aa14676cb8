#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tile/tile_blend.h"

namespace tilomat {

// What the command line asks for. Numbers stay texts: they are checked by the tile rules.
struct CliOptions {
    bool help = false;
    bool version = false;
    std::optional<std::string> width;
    std::optional<std::string> height;
    std::string overlap_x = "20";
    std::optional<std::string> overlap_y;
    BlendMode blend = BlendMode::Linear;
    // The single-source form: one SOURCE, one OUTPUT file.
    std::string source;
    std::string output;
    // The batch form: every SOURCE gets a tile in output_dir, in the format's files.
    std::optional<std::string> output_dir;
    std::optional<std::string> format;  // "bmp" or "png"
    std::vector<std::string> sources;
};

extern const char* const kCliUsage;

// Parses the arguments after the program name; a malformed command line yields the reason.
struct CliParse {
    std::optional<CliOptions> options;
    std::string error;
};
CliParse parse_cli(int argc, const char* const* argv);

}  // namespace tilomat
