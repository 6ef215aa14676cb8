#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tile/map_blend.h"
#include "tile/tile_blend.h"

namespace tilomat {

// One of count parts of a batch: the sources whose stable hash falls to index.
struct BatchShard {
    uint32_t index = 0;
    uint32_t count = 1;
};

// Another map of the source's material, tiled along the source's cuts into an output of its own.
struct SetMap {
    std::string map;
    std::string output;
    MapKind kind = MapKind::Plain;
};

// What the command line asks for. The tile's numbers stay texts: they are checked by the tile
// rules, for each source.
struct CliOptions {
    bool help = false;
    bool version = false;
    std::optional<std::string> width;
    std::optional<std::string> height;
    std::string overlap_x = "20";
    // The memory the tiles may take at once, in bytes; the batch's default is the system's.
    std::optional<int64_t> memory;
    std::optional<std::string> overlap_y;
    BlendMode blend = BlendMode::Linear;
    // Even out the source's light first, with this radius in the source's pixels (0: the default).
    bool equalize = false;
    int32_t equalize_radius = 0;
    // Decode JPEG sources at 1/2, 1/4 or 1/8 of their size where that still covers the source
    // area: faster, a little less faithful.
    bool fast_decode = false;
    // A PNG tile's bits per channel; without it, the source's (16 or 8, alpha and grey kept).
    std::optional<int32_t> depth;
    // The single-source form: one SOURCE, one OUTPUT file.
    std::string source;
    std::string output;
    std::vector<SetMap> also;  // the source's material set, single-source form only
    // The batch form: every SOURCE gets a tile in output_dir, in the format's files.
    std::optional<std::string> output_dir;
    std::optional<std::string> format;  // "bmp" or "png"
    std::vector<std::string> sources;
    bool recursive = false;             // folders among the sources are walked
    bool skip_existing = false;         // a tile not older than its source is kept
    std::optional<uint32_t> jobs;       // sources in flight at most
    std::optional<std::string> report;  // the file that gets a JSON line per source
    std::optional<BatchShard> shard;    // the part of the sources to make
};

// The usage in Russian, marked for translation: it is printed as Text::tr(kCliUsage).
extern const char* const kCliUsage;

// Parses the arguments after the program name; a malformed command line yields the reason.
struct CliParse {
    std::optional<CliOptions> options;
    std::string error;
};
CliParse parse_cli(int argc, const char* const* argv);

}  // namespace tilomat
