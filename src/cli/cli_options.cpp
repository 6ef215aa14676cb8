#include "cli/cli_options.h"

#include <string_view>
#include <vector>

namespace tilomat {

const char* const kCliUsage =
    "Usage: tilomat-cli [--width W --height H] [--overlap-x X] [--overlap-y Y] SOURCE OUTPUT\n"
    "\n"
    "Makes a seamlessly tileable 24-bit BMP from the first frame of SOURCE and writes it to\n"
    "OUTPUT. SOURCE is a BMP file (24 or 16 bits), an AVI file, a metafile picture (*.img,\n"
    "*.dat), a picture inside a container (FILE\\\\CHUNK\\\\...) or a resource (::TYPE#NAME).\n"
    "\n"
    "  --width W, --height H  size of the source area; the source is resampled to it\n"
    "                         (give both or neither; default: the source's own size)\n"
    "  --overlap-x X          horizontal overlap in pixels (default: 20)\n"
    "  --overlap-y Y          vertical overlap in pixels (default: the horizontal overlap)\n"
    "  --help                 show this text\n"
    "  --version              show the version\n"
    "\n"
    "The tile is (W - X) x (H - Y) pixels. On success the tile's size line is printed and the\n"
    "exit status is 0; on failure the error goes to standard error, no OUTPUT is written and\n"
    "the exit status is 1.\n";

namespace {

std::optional<std::string>* value_slot(CliOptions& o, std::string_view name) {
    if (name == "--width") return &o.width;
    if (name == "--height") return &o.height;
    if (name == "--overlap-y") return &o.overlap_y;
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
    if (positional.size() != 2) return {std::nullopt, "give a SOURCE and an OUTPUT file name"};
    o.source = positional[0];
    o.output = positional[1];
    return {o, {}};
}

}  // namespace tilomat
