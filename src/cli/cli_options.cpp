#include "cli/cli_options.h"

#include <string_view>
#include <vector>

namespace tilomat {

const char* const kCliUsage =
    "Usage: tilomat-cli [OPTIONS] SOURCE OUTPUT\n"
    "       tilomat-cli [OPTIONS] [--format bmp|png] --output-dir DIR SOURCE...\n"
    "\n"
    "Makes a seamlessly tileable 24-bit picture from the first frame of SOURCE and writes it to\n"
    "OUTPUT: a PNG file when OUTPUT ends in .png (any letter case), else a BMP file. SOURCE is\n"
    "a PNG, JPEG, WebP, TIFF, GIF, TGA or PNM picture, a BMP file (24 or 16 bits), an AVI\n"
    "file, a metafile picture (*.img, *.dat), a picture inside a container\n"
    "(FILE\\\\CHUNK\\\\...) or a resource (::TYPE#NAME). Pictures are told apart by their\n"
    "content; transparent parts are laid over white and JPEG photos are turned upright.\n"
    "\n"
    "Options:\n"
    "  --width W, --height H  size of the source area; the source is resampled to it\n"
    "                         (give both or neither; default: the source's own size)\n"
    "  --overlap-x X          horizontal overlap in pixels (default: 20)\n"
    "  --overlap-y Y          vertical overlap in pixels (default: the horizontal overlap)\n"
    "  --blend linear|cut     how the overlaps are blended: a linear cross-fade (default),\n"
    "                         or a cut along the texture's detail with the tone still faded\n"
    "  --output-dir DIR       make one tile per SOURCE in DIR (made when missing), named\n"
    "                         after the source: photos/sea.jpg gives DIR/sea.bmp\n"
    "  --format bmp|png       the batch's tile files (default: bmp)\n"
    "  --help                 show this text\n"
    "  --version              show the version\n"
    "\n"
    "The tile is (W - X) x (H - Y) pixels. On success the tile's size line is printed and the\n"
    "exit status is 0; on failure the error goes to standard error, no OUTPUT is written and\n"
    "the exit status is 1.\n"
    "\n"
    "A batch makes its tiles in parallel, one source per core. A source that fails prints\n"
    "\"SOURCE: error\" to standard error and the others go on; the exit status is 1 if any\n"
    "failed. On a terminal a progress line (\"12/240 tiles\") is shown.\n";

namespace {

std::optional<std::string>* value_slot(CliOptions& o, std::string_view name) {
    if (name == "--width") return &o.width;
    if (name == "--height") return &o.height;
    if (name == "--overlap-y") return &o.overlap_y;
    if (name == "--output-dir") return &o.output_dir;
    if (name == "--format") return &o.format;
    return nullptr;
}

}  // namespace

CliParse parse_cli(int argc, const char* const* argv) {
    CliOptions o;
    std::vector<std::string> positional;
    bool options_done = false;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options_done || arg.size() < 2 || arg[0] != '-') {
            positional.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_done = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        if (arg == "--version") {
            o.version = true;
            continue;
        }
        // "--name value" or "--name=value".
        const size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        std::string value;
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return {std::nullopt, "option " + std::string(name) + " needs a value"};
        }
        if (name == "--overlap-x") {
            o.overlap_x = value;
        } else if (name == "--blend") {
            if (value != "linear" && value != "cut")
                return {std::nullopt, "--blend is linear or cut"};
            o.blend = value == "cut" ? BlendMode::Cut : BlendMode::Linear;
        } else if (auto* slot = value_slot(o, name)) {
            *slot = value;
        } else {
            return {std::nullopt, "unknown option " + std::string(name)};
        }
    }
    if (o.help || o.version) return {o, {}};
    if (o.width.has_value() != o.height.has_value()) {
        return {std::nullopt, "--width and --height go together"};
    }
    if (o.format && *o.format != "bmp" && *o.format != "png") {
        return {std::nullopt, "--format is bmp or png"};
    }
    if (o.output_dir) {
        if (positional.empty()) return {std::nullopt, "give at least one SOURCE"};
        o.sources = std::move(positional);
        return {o, {}};
    }
    if (o.format) return {std::nullopt, "--format goes with --output-dir"};
    if (positional.size() != 2) return {std::nullopt, "give a SOURCE and an OUTPUT file name"};
    o.source = positional[0];
    o.output = positional[1];
    return {o, {}};
}

}  // namespace tilomat
