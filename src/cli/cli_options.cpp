#include "cli/cli_options.h"

#include <string_view>
#include <vector>

#include "cli/filled_text.h"
#include "cli/memory_budget.h"
#include "foundation/translation.h"

namespace tilomat {

const char* const kCliUsage =
    "Usage: tilomat-cli [OPTIONS] SOURCE OUTPUT\n"
    "       tilomat-cli [OPTIONS] [BATCH OPTIONS] --output-dir DIR SOURCE...\n"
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
    "  --equalize             even out the source's light first: divide it by its luminance\n"
    "                         under a large Gaussian blur, keeping its mean brightness\n"
    "  --equalize-radius R    the blur's radius (standard deviation) in the source's pixels,\n"
    "                         with --equalize (default: an eighth of its shorter side)\n"
    "  --memory SIZE          the memory the tiles may take at once: bytes, or a number\n"
    "                         with K, M or G (512M); a source that needs more fails\n"
    "                         (default in a batch: the cgroup's limit or the available\n"
    "                         memory, whichever is smaller)\n"
    "  --fast-decode          decode a JPEG source at 1/2, 1/4 or 1/8 of its size when that\n"
    "                         still covers --width x --height: faster, a little less faithful\n"
    "  --output-dir DIR       make one tile per SOURCE in DIR (made when missing), named\n"
    "                         after the source: photos/sea.jpg gives DIR/sea.bmp\n"
    "  --help                 show this text\n"
    "  --version              show the version\n"
    "\n"
    "Batch options (with --output-dir):\n"
    "  --format bmp|png       the batch's tile files (default: bmp)\n"
    "  --recursive            walk the folders among the sources: their tiles mirror the\n"
    "                         folder's tree in DIR, and files that are not pictures are\n"
    "                         skipped\n"
    "  --skip-existing        keep a tile that is not older than its source\n"
    "  --jobs N               make at most N sources at once (default: one per core)\n"
    "  --report FILE          write one JSON object per line and source to FILE: source,\n"
    "                         output, status (made, skipped or failed), error, milliseconds\n"
    "  --shard K/N            make only the sources of shard K of N (0 <= K < N), chosen by a\n"
    "                         hash of each source's path below the folder given\n"
    "\n"
    "The tile is (W - X) x (H - Y) pixels. On success the tile's size line is printed and the\n"
    "exit status is 0; on failure the error goes to standard error, no OUTPUT is written and\n"
    "the exit status is 1.\n"
    "\n"
    "A batch makes its tiles in parallel, one source per core, while its memory allows:\n"
    "a source waits until what its header says it needs fits. A source that fails prints\n"
    "\"SOURCE: error\" to standard error and the others go on; the exit status is 1 if any\n"
    "failed. On a terminal a progress line (\"12/240 tiles\") is shown. Ctrl+C lets the tiles\n"
    "in progress finish and makes no more.\n";

namespace {

std::optional<std::string>* value_slot(CliOptions& o, std::string_view name) {
    if (name == "--width") return &o.width;
    if (name == "--height") return &o.height;
    if (name == "--overlap-y") return &o.overlap_y;
    if (name == "--output-dir") return &o.output_dir;
    if (name == "--format") return &o.format;
    if (name == "--report") return &o.report;
    return nullptr;
}

// The options that stand alone, or none for a name that is not one of them.
bool* flag_slot(CliOptions& o, std::string_view name) {
    if (name == "--help" || name == "-h") return &o.help;
    if (name == "--version") return &o.version;
    if (name == "--recursive") return &o.recursive;
    if (name == "--skip-existing") return &o.skip_existing;
    if (name == "--equalize") return &o.equalize;
    if (name == "--fast-decode") return &o.fast_decode;
    return nullptr;
}

// Digits only, below a billion: enough for any count of cores or machines, and no overflow.
std::optional<uint32_t> whole_number(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
}

// "K/N" with 0 <= K < N, or why not.
std::optional<BatchShard> read_shard(std::string_view text, std::string& error) {
    const size_t slash = text.find('/');
    const auto index = whole_number(text.substr(0, slash));
    const auto count =
        slash == std::string_view::npos ? std::nullopt : whole_number(text.substr(slash + 1));
    if (!index || !count) {
        error = Text::tr("--shard принимает K/N, два целых числа, 0 <= K < N, например 0/4");
    } else if (*count == 0) {
        error = Text::tr("--shard K/N: N должно быть больше 0");
    } else if (*index >= *count) {
        const std::string n = std::to_string(*count);
        error = filled_text(Text::ru("--shard %s: K должно быть меньше N (части из %s: от 0/%s до "
                                     "%s/%s)"),
                            {text, n, n, std::to_string(*count - 1), n});
    } else {
        return BatchShard{*index, *count};
    }
    return std::nullopt;
}

// Stores "--name value" into the options, or says why it cannot.
std::string take_value(CliOptions& o, std::string_view name, const std::string& value) {
    if (name == "--overlap-x") {
        o.overlap_x = value;
    } else if (auto* slot = value_slot(o, name)) {
        *slot = value;
    } else if (name == "--blend") {
        if (value != "linear" && value != "cut") return Text::tr("--blend: linear или cut");
        o.blend = value == "cut" ? BlendMode::Cut : BlendMode::Linear;
    } else if (name == "--equalize-radius") {
        const auto radius = whole_number(value);
        if (!radius || *radius == 0) {
            return Text::tr("--equalize-radius: целое число пикселей больше 0");
        }
        o.equalize_radius = static_cast<int32_t>(*radius);
    } else if (name == "--jobs") {
        o.jobs = whole_number(value);
        if (!o.jobs || *o.jobs == 0) return Text::tr("--jobs: целое число больше 0");
    } else if (name == "--memory") {
        o.memory = parse_memory_size(value);
        if (!o.memory) return Text::tr("--memory: размер больше 0: байты или число с K, M или G");
    } else if (name == "--shard") {
        std::string error;
        o.shard = read_shard(value, error);
        return error;
    } else {
        return filled_text(Text::ru("неизвестный параметр %s"), {name});
    }
    return {};
}

// The first option given that only a batch takes, or null.
const char* batch_option_given(const CliOptions& o) {
    if (o.format) return "--format";
    if (o.recursive) return "--recursive";
    if (o.skip_existing) return "--skip-existing";
    if (o.jobs) return "--jobs";
    if (o.report) return "--report";
    if (o.shard) return "--shard";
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
        // "--flag", "--name value" or "--name=value".
        const size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        if (bool* flag = flag_slot(o, name)) {
            if (equals != std::string_view::npos) {
                return {std::nullopt, filled_text(Text::ru("%s не принимает значения"), {name})};
            }
            *flag = true;
            continue;
        }
        std::string value;
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return {std::nullopt, filled_text(Text::ru("параметру %s нужно значение"), {name})};
        }
        if (std::string error = take_value(o, name, value); !error.empty()) {
            return {std::nullopt, std::move(error)};
        }
    }
    if (o.help || o.version) return {o, {}};
    if (o.equalize_radius > 0 && !o.equalize) {
        return {std::nullopt, Text::tr("--equalize-radius задаётся вместе с --equalize")};
    }
    if (o.width.has_value() != o.height.has_value()) {
        return {std::nullopt, Text::tr("--width и --height задаются вместе")};
    }
    if (o.format && *o.format != "bmp" && *o.format != "png") {
        return {std::nullopt, Text::tr("--format: bmp или png")};
    }
    if (o.output_dir) {
        if (positional.empty()) return {std::nullopt, Text::tr("укажите хотя бы один SOURCE")};
        o.sources = std::move(positional);
        return {o, {}};
    }
    if (const char* name = batch_option_given(o)) {
        return {std::nullopt, filled_text(Text::ru("%s задаётся вместе с --output-dir"), {name})};
    }
    if (positional.size() != 2) {
        return {std::nullopt, Text::tr("укажите SOURCE и имя файла OUTPUT")};
    }
    o.source = positional[0];
    o.output = positional[1];
    return {o, {}};
}

}  // namespace tilomat
