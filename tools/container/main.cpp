// Writes metafile containers from files: plain containers of named chunks (nest them by writing
// the inner one first), and picture containers with their record and frames.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "container/container_writer.h"
#include "container/image_container.h"

namespace {

using tilomat::tools::Bytes;

const char* const kUsage =
    "usage:\n"
    "  tilomat-container container OUTPUT [--inline NAME FILE | --reference NAME FILE]...\n"
    "  tilomat-container image OUTPUT --format rgb24|rgb565|rgb555 --size WxH\n"
    "        [--compression raw|codec|own] [--codec FOURCC] [--coded-mask]\n"
    "        [--transparency opaque|key|mask] [--rate FPS]\n"
    "        ([--key-color HEX] [--mask FILE] [--delta] --frame FILE)...\n"
    "Reference chunks keep their data behind the chunk list; --key-color takes the bytes of the\n"
    "\"VC\" chunk in hex, least significant first; --delta marks a frame that is not a key "
    "frame.\n";

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // Stream buffer iterators read raw bytes, so whitespace in the file is kept.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// The arguments after the command and the output, taken one at a time.
class Arguments {
  public:
    // Needs argc to be at least 3, which main() checks first; at exactly 3 the range is empty and
    // done() is true from the start.
    Arguments(int argc, char** argv) : items_(argv + 3, argv + argc) {}
    bool done() const { return at_ == items_.size(); }
    std::string take() {
        if (done()) throw std::runtime_error("an option misses its value");
        return items_[at_++];
    }

  private:
    std::vector<std::string> items_;
    size_t at_ = 0;
};

// Matches the whole word, case included; a word that is not in the map throws rather than falling
// back to a default.
uint8_t choice(const std::string& value, const std::map<std::string, uint8_t>& choices) {
    const auto found = choices.find(value);
    if (found == choices.end()) throw std::runtime_error("unknown value " + value);
    return found->second;
}

Bytes hex_bytes(const std::string& hex) {
    if (hex.size() % 2 != 0) throw std::runtime_error("hex bytes come in pairs of digits");
    Bytes out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        // Each pair becomes one byte and the order of the text is kept: "00ff80" gives 00 FF 80.
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Takes its arguments by value, because take() moves the position and main() holds them as const.
Bytes container(Arguments args) {
    tilomat::tools::ContainerWriter writer;
    while (!args.done()) {
        const std::string option = args.take();
        const std::string name = args.take();
        // Both options have the same shape, so name and file are taken before the option is looked
        // at. An unknown option is therefore reported only once its two values are there and the
        // file could be read.
        const Bytes data = read_file(args.take());
        if (option == "--inline") {
            writer.add_inline(name, data);
        } else if (option == "--reference") {
            writer.add_reference(name, data);
        } else {
            throw std::runtime_error("unknown option " + option);
        }
    }
    return writer.build();
}

// Options fall into two groups. Those for the record may stand anywhere, and the last one given
// wins. Those for a frame gather in one pending Frame until --frame supplies its data and closes
// it, so they have to come before the --frame they belong to.
Bytes image(Arguments args) {
    tilomat::tools::ImageRecord record;
    std::vector<tilomat::tools::Frame> frames;
    tilomat::tools::Frame frame;
    bool sized = false;
    while (!args.done()) {
        const std::string option = args.take();
        if (option == "--format") {
            record.pixel_format = choice(args.take(), {{"rgb24", 0}, {"rgb565", 1}, {"rgb555", 2}});
        } else if (option == "--size") {
            // Both numbers must be read: "640x480" converts two, while "640" converts one and
            // throws. Their range is not checked, so zero and negative sizes reach the record.
            if (std::sscanf(args.take().c_str(), "%dx%d", &record.width, &record.height) != 2) {
                throw std::runtime_error("--size takes WIDTHxHEIGHT");
            }
            sized = true;
        } else if (option == "--compression") {
            record.compression = choice(args.take(), {{"raw", 0}, {"codec", 1}, {"own", 2}});
        } else if (option == "--codec") {
            record.codec = tilomat::tools::fourcc(args.take());
        } else if (option == "--coded-mask") {
            record.mask_coding = 2;
        } else if (option == "--transparency") {
            record.transparency = choice(args.take(), {{"opaque", 0}, {"key", 1}, {"mask", 2}});
        } else if (option == "--rate") {
            // Converts to 16.16 fixed point, rounded to the nearest step: 15 gives 15 * 65536 =
            // 0xF0000, the record's default, and 29.97 gives 1964114.
            record.frame_rate = static_cast<int32_t>(std::lround(std::stod(args.take()) * 65536));
        } else if (option == "--key-color") {
            frame.key_color = hex_bytes(args.take());
        } else if (option == "--mask") {
            frame.mask = read_file(args.take());
        } else if (option == "--delta") {
            frame.info = 1;
        } else if (option == "--frame") {
            frame.data = read_file(args.take());
            frames.push_back(std::move(frame));
            // The reset is needed because a moved-from optional still counts as holding a value.
            // Without it, a key colour or mask given for one frame would leave an empty "VC" or
            // "VM" chunk in the next, and --delta would carry over.
            frame = {};
        } else {
            throw std::runtime_error("unknown option " + option);
        }
    }
    if (!sized || frames.empty()) throw std::runtime_error("a picture needs --size and a --frame");
    // The count comes from the frames collected, so the record always agrees with the number of
    // "V" chunks written.
    record.frame_count = static_cast<int32_t>(frames.size());
    return tilomat::tools::image_container(record, frames);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    // Checked before anything reads argv[2] or builds Arguments. A plain --help also lands here,
    // as it is not a command; it prints to stdout and returns 0, while wrong usage prints to
    // stderr and returns 2.
    if (argc < 3 || (command != "container" && command != "image")) {
        std::fputs(kUsage, command == "--help" ? stdout : stderr);
        return command == "--help" ? 0 : 2;
    }
    try {
        const Arguments args(argc, argv);
        // The container is built completely before write_file() opens the output, so a bad option
        // or an unreadable input leaves an existing output file as it was.
        write_file(argv[2], command == "container" ? container(args) : image(args));
    } catch (const std::exception& e) {
        // Failed number conversions and the writer's size and name checks throw standard
        // exceptions too, so they end here with exit code 1.
        std::fprintf(stderr, "tilomat-container: %s\n", e.what());
        return 1;
    }
    return 0;
}
