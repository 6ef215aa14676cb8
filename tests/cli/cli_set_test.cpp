// Material sets: the maps given with --also and --also-normal beside SOURCE, each cut where
// SOURCE is and written with the others, all or none.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "cli_support.h"
#include "support/test_support.h"
#include "tile/working_set.h"

namespace tilomat {
namespace {

using testing::CliRun;
using testing::read_file;
using testing::run_cli;
using testing::shell_quoted;
using testing::TempDir;
using testing::write_file;

// The pixels of a 24-bit BMP file: blue, green, red, rows bottom-up, unpadded.
struct Pixels {
    // A file too short for its header leaves both at 0 and bytes empty, so a size check on the
    // result fails before anything is indexed.
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
};

using PixelOf = std::function<void(int32_t x, int32_t y, uint8_t* bgr)>;

std::string bmp_file(int32_t w, int32_t h, const PixelOf& pixel) {
    // BMP rows are padded to a multiple of 4 bytes: a width of 96 needs 288 and no padding, a
    // width of 50 needs 150 and gets 152.
    const int32_t row = (3 * w + 3) & ~3;
    std::string file(54 + static_cast<size_t>(row) * h, '\0');
    // Writes the low byte first whatever the host's byte order, as BMP wants: put(10, 54, 4)
    // stores 54, 0, 0, 0.
    const auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + i] = static_cast<char>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    // File size, offset of the pixels, length of the info header, width, height, one plane, 24
    // bits a pixel. The fields not set stay 0, which for the compression field means uncompressed.
    put(2, static_cast<uint32_t>(file.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(w), 4);
    put(22, static_cast<uint32_t>(h), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    // A positive height means bottom-up rows, so pixel is called with y = 0 for the lowest row of
    // the picture.
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x)
            pixel(x, y, reinterpret_cast<uint8_t*>(&file[54 + y * row + 3 * x]));
    }
    return file;
}

// Relies on the layout bmp_file writes: 24 bits a pixel, a positive height and pixels from byte
// 54. Only the length of the header is checked.
Pixels pixels_of_bmp(const std::string& path) {
    const std::string file = read_file(path);
    Pixels p;
    if (file.size() < 54) return p;
    std::memcpy(&p.width, &file[18], 4);
    std::memcpy(&p.height, &file[22], 4);
    const int32_t row = (3 * p.width + 3) & ~3;
    for (int32_t y = 0; y < p.height; ++y) {
        const auto* at = reinterpret_cast<const uint8_t*>(&file[54 + y * row]);
        // The padding is dropped, so bytes holds exactly 3 * width * height values and two
        // pictures can be compared index by index.
        p.bytes.insert(p.bytes.end(), at, at + 3 * p.width);
    }
    return p;
}

// Fine noise over a tone that changes across the picture, and its negative.
PixelOf texture(bool negative) {
    return [negative](int32_t x, int32_t y, uint8_t* bgr) {
        // The tone stays within 90 - 80 and 90 + 80, and the top six bits of the noise add 0 to
        // 63. The sum is thus between 10 and 233 and fits a byte without clamping. k shifts the
        // phase, so the three channels differ.
        for (int32_t k = 0; k < 3; ++k) {
            const double tone = 90 + 50 * std::sin(x * 0.05 + k) + 30 * std::cos(y * 0.07);
            // The sum is signed, but the unsigned factor makes the product wrap modulo 2^32, which
            // is well defined and scatters neighbouring pixels.
            const auto noise =
                static_cast<uint32_t>((x * 7919 + y * 104729 + k * 31) * 2654435761u);
            const auto v = static_cast<uint8_t>(tone + static_cast<double>(noise >> 26));
            // Each byte and its negative add up to 255, which the test of the cut relies on.
            bgr[k] = negative ? static_cast<uint8_t>(255 - v) : v;
        }
    };
}

// Normals leaning left and down on the left and lower halves, right and up on the others.
PixelOf two_normal_fields(int32_t w, int32_t h) {
    return [w, h](int32_t x, int32_t y, uint8_t* bgr) {
        // Opposite halves cancel in x and y. Averaging them as plain colours would leave little
        // but nz, a vector of about 0.15, which normal_length shows at once.
        const double nx = x < w / 2 ? -0.7 : 0.7, ny = y < h / 2 ? -0.7 : 0.7, nz = 0.15;
        const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
        // Maps -1 to 1 onto 0 to 255. With l about 1.001, a component of 0.7 becomes 217, -0.7
        // becomes 38 and 0.15 becomes 147.
        const auto b = [l](double v) {
            return static_cast<uint8_t>(std::lround((v / l + 1) * 127.5));
        };
        // The file's order is blue, green, red, so z comes first and x last.
        bgr[0] = b(nz);
        bgr[1] = b(ny);
        bgr[2] = b(nx);
    };
}

// Undoes the byte mapping of two_normal_fields: 217, 38 and 147 give about 0.70, -0.70 and 0.15.
// Rounding to bytes moves the length slightly off 1, so callers compare with a tolerance.
double normal_length(const uint8_t* bgr) {
    double sum = 0;
    for (int k = 0; k < 3; ++k)
        sum += std::pow((2.0 * bgr[k] - 255) / 255, 2);
    return std::sqrt(sum);
}

// Both are even, so the half-size map of 48 x 36 has exactly the same proportions.
constexpr int32_t kW = 96, kH = 72;

// The input pictures of one test, in a folder of its own. dir has to stay the first member: the
// initializers of the paths call dir.file, and members are initialized in the order they are
// declared.
struct SetFiles {
    TempDir dir;
    std::string source = dir.file("stone.bmp"), negative = dir.file("negative.bmp"),
                normals = dir.file("normals.bmp"), half = dir.file("half.bmp");
    SetFiles() {
        write_file(source, bmp_file(kW, kH, texture(false)));
        write_file(negative, bmp_file(kW, kH, texture(true)));
        write_file(normals, bmp_file(kW, kH, two_normal_fields(kW, kH)));
        write_file(half, bmp_file(kW / 2, kH / 2, texture(true)));
    }
    // For names put on the command line, which run_cli hands to a shell. Code that opens the file
    // itself needs dir.file without the quotes.
    std::string quoted(const std::string& name) const { return shell_quoted(dir.file(name)); }
};

// Maps whose pixels are known functions of the source's make the place of the cut visible in the
// outputs. The last map uses the --also=MAP form, so both spellings are covered.
TEST(TilomatCliSet, EveryMapIsCutWhereTheSourceIs) {
    SetFiles f;
    const std::string numbers = "--blend cut --overlap-x 24 --overlap-y 20 ";
    const CliRun run = run_cli(
        f.dir, numbers + shell_quoted(f.source) + " " + f.quoted("stone-tile.bmp") + " --also " +
                   shell_quoted(f.negative) + " " + f.quoted("neg-tile.bmp") + " --also-normal " +
                   shell_quoted(f.normals) + " " + f.quoted("normal-tile.bmp") +
                   " --also=" + shell_quoted(f.half) + " " + f.quoted("half-tile.bmp"));
    ASSERT_EQ(run.status, 0) << run.err;
    // Each overlap is taken off once: 96 - 24 = 72 and 72 - 20 = 52. The source and its three maps
    // report the same line, the half-size map included.
    const std::string line = "Ширина:  72,  высота:  52,  размер:  10,9 кБ\n";
    EXPECT_EQ(run.out, line + line + line + line);
    EXPECT_EQ(run.err, "");

    // The source's tile is the one it has alone.
    const CliRun alone =
        run_cli(f.dir, numbers + shell_quoted(f.source) + " " + f.quoted("alone.bmp"));
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(read_file(f.dir.file("stone-tile.bmp")), read_file(f.dir.file("alone.bmp")));

    const Pixels tile = pixels_of_bmp(f.dir.file("stone-tile.bmp"));
    const Pixels negative = pixels_of_bmp(f.dir.file("neg-tile.bmp"));
    // The sizes are asserted first because the loops below index both pictures with one counter.
    ASSERT_EQ(tile.bytes.size(), size_t{72 * 52 * 3});
    ASSERT_EQ(negative.bytes.size(), tile.bytes.size());
    // Blending with the same weights at the same place keeps the sum at 255, and rounding may move
    // it by 1. A negative cut along another path would mix other noise and miss by far more.
    for (size_t at = 0; at < tile.bytes.size(); ++at)
        ASSERT_LE(std::abs(negative.bytes[at] + tile.bytes[at] - 255), 1) << at;

    const Pixels normal = pixels_of_bmp(f.dir.file("normal-tile.bmp"));
    ASSERT_EQ(normal.bytes.size(), tile.bytes.size());
    // Every pixel must still be a unit vector, also where the two opposite fields were joined.
    for (size_t at = 0; at < normal.bytes.size(); at += 3)
        ASSERT_NEAR(normal_length(&normal.bytes[at]), 1.0, 0.04) << at / 3;

    // A map of the source's proportions is scaled to the source's size.
    EXPECT_EQ(pixels_of_bmp(f.dir.file("half-tile.bmp")).bytes.size(), tile.bytes.size());
}

// Only the source's light is evened: a map that is the source itself gets the tile the source
// has without --equalize.
TEST(TilomatCliSet, EqualizeEvensTheSourceOnly) {
    SetFiles f;
    const std::string copy = f.dir.file("copy.bmp");
    // The same bytes under another name, so any difference between the two tiles comes from how
    // the tool treats a source and a map.
    write_file(copy, read_file(f.source));
    const CliRun set =
        run_cli(f.dir, "--equalize " + shell_quoted(f.source) + " " + f.quoted("evened.bmp") +
                           " --also " + shell_quoted(copy) + " " + f.quoted("map.bmp"));
    ASSERT_EQ(set.status, 0) << set.err;
    const CliRun plain = run_cli(f.dir, shell_quoted(f.source) + " " + f.quoted("plain.bmp"));
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(read_file(f.dir.file("map.bmp")), read_file(f.dir.file("plain.bmp")));
    // Without this check the test would also pass if --equalize changed nothing at all.
    EXPECT_NE(read_file(f.dir.file("evened.bmp")), read_file(f.dir.file("plain.bmp")));
}

// Names in the folder that are temporary files of ours.
int temporaries_in(const std::string& folder) {
    int count = 0;
    // Looks at the names in the folder itself, not in folders below it. Each comparison adds 0 or
    // 1.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().filename().string().find(".tmp-") != std::string::npos;
    return count;
}

// A set where any one map fails changes none of the outputs: those there keep their bytes,
// those missing stay missing, and no temporary file is left.
TEST(TilomatCliSet, EveryOutputOrNone) {
    SetFiles f;
    // flat is one grey, which PNG packs into very little. odd is 96 x 96, a square beside a 4:3
    // source.
    const std::string flat = f.dir.file("flat.bmp"), odd = f.dir.file("odd.bmp");
    write_file(flat, bmp_file(kW, kH, [](int32_t, int32_t, uint8_t* bgr) {
                   bgr[0] = bgr[1] = bgr[2] = 90;
               }));
    write_file(odd, bmp_file(kW, kW, texture(true)));
    const std::string old_tile = "the tile of an earlier run", old_map = "an earlier map tile";
    // A map that can be tiled, placed before the failing one, so the failure comes after outputs
    // that could have been written on their own.
    const std::string kept = " --also " + shell_quoted(f.negative) + " " + f.quoted("neg.bmp");
    struct Case {
        const char* name;
        std::string args;
        std::string err;
        // run_cli puts this text between env and the timeout command, so it can hold a wrapper as
        // well as variables. In the limit case sh receives timeout as $0 and the rest as $@, sets
        // the limit and then becomes that command, which passes the limit on to the tool.
        std::string environment = "LANG=C";
    };
    // The run after the loop takes the limit case by its index, 3, so the order matters.
    const Case cases[] = {
        {"a map missing",
         shell_quoted(f.source) + " " + f.quoted("tile.bmp") + kept + " --also " +
             f.quoted("none.bmp") + " " + f.quoted("new.bmp"),
         "Ошибка (FMEM): Не удалось создать/открыть файл:\n\n" + f.dir.file("none.bmp") + "\n"},
        {"a map of other proportions",
         shell_quoted(f.source) + " " + f.quoted("tile.bmp") + kept + " --also-normal " +
             shell_quoted(odd) + " " + f.quoted("new.bmp"),
         "Ошибка (TILE): Карта " + odd +
             " размером 96x96 не подходит к источнику 96x72: у карты должны быть те же "
             "пропорции\n"},
        {"an output in no folder",
         shell_quoted(f.source) + " " + f.quoted("tile.bmp") + kept + " --also " +
             shell_quoted(f.half) + " " + f.quoted("gone/new.bmp"),
         "Ошибка (FMEM): Не удалось создать/открыть файл:\n\n" + f.dir.file("gone/new.bmp") + "\n"},
        // The flat source's PNG tile fits the limit, the next map's BMP tile does not.
        {"a file size limit",
         shell_quoted(flat) + " " + f.quoted("tile.png") + " --also " + shell_quoted(f.negative) +
             " " + f.quoted("neg.bmp"),
         "Системная ошибка: File too large\n", "LANG=C sh -c 'ulimit -f 8; exec \"$0\" \"$@\"'"},
    };
    for (const Case& c : cases) {
        // Both names are filled before each case, though a case writes at most one of them. The
        // other must stay as it is too.
        for (const char* name : {"tile.bmp", "tile.png"})
            write_file(f.dir.file(name), old_tile);
        write_file(f.dir.file("neg.bmp"), old_map);
        const CliRun run = run_cli(f.dir, c.args, c.environment);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(read_file(f.dir.file("tile.bmp")), old_tile) << c.name;
        EXPECT_EQ(read_file(f.dir.file("tile.png")), old_tile) << c.name;
        EXPECT_EQ(read_file(f.dir.file("neg.bmp")), old_map) << c.name;
        // Nothing creates new.bmp beforehand, so its presence would mean a failed set had written
        // it.
        EXPECT_FALSE(std::filesystem::exists(f.dir.file("new.bmp"))) << c.name;
        EXPECT_EQ(temporaries_in(f.dir.path()), 0) << c.name;
    }
    // The limit case fails for the limit alone.
    const CliRun roomy = run_cli(f.dir, cases[3].args);
    EXPECT_EQ(roomy.status, 0) << roomy.err;
}

// A set takes the memory of its largest picture: the maps are tiled one by one, after the source.
TEST(TilomatCliSet, TheMemoryGivenCountsTheMaps) {
    SetFiles f;
    const std::string large = f.dir.file("large.bmp");
    // Ten times the source on each side, 960 x 720: the proportions still match, while the map
    // needs far more memory than the source.
    write_file(large, bmp_file(10 * kW, 10 * kH, texture(true)));
    // The command below gives no sizes or overlaps, so these values have to agree with what the
    // tool uses by default. Otherwise the limit tested to the byte would lie elsewhere.
    const TileParameters p{kW, kH, 20, 20};
    const int64_t source_bytes = tile_working_set(*read_source_head(f.source), p, false);
    const int64_t map_bytes = tile_working_set(*read_source_head(large), p, false);
    // If the source needed as much as the map, the refusal below could come from the source alone
    // and would say nothing about maps.
    ASSERT_GT(map_bytes, source_bytes);
    const auto run = [&](int64_t memory) {
        return run_cli(f.dir, "--memory " + std::to_string(memory) + " " + shell_quoted(f.source) +
                                  " " + f.quoted("tile.bmp") + " --also " + shell_quoted(large) +
                                  " " + f.quoted("map.bmp"));
    };
    // One byte too few for the map, though enough for the source. The source's tile must not
    // appear either, so the refusal has to come before any output is in place.
    const CliRun refused = run(map_bytes - 1);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Ошибка (TILE): Недостаточно памяти для плитки такого размера\n");
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("tile.bmp")));
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("map.bmp")));
    // The map's need alone is enough. If the needs of source and map were added up, this run would
    // be refused.
    const CliRun made = run(map_bytes);
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(std::filesystem::exists(f.dir.file("map.bmp")));
}

// Covers options without their two values, a set together with --output-dir, and outputs that
// clash with an input or with each other. An output may clash with a map named earlier in the set,
// and a path spelled with /./ still counts as the same file.
TEST(TilomatCliSet, MalformedSetsAreUsageErrors) {
    SetFiles f;
    const std::string source = shell_quoted(f.source), negative = shell_quoted(f.negative);
    const std::string tile = f.quoted("tile.bmp");
    struct Case {
        std::string args;
        std::string err;
    };
    const Case cases[] = {
        {source + " " + tile + " --also " + negative, "--also: укажите MAP и OUTPUT"},
        {source + " " + tile + " --also-normal", "--also-normal: укажите MAP и OUTPUT"},
        {"--output-dir " + f.quoted("tiles") + " " + source + " --also " + negative + " " +
             f.quoted("neg.bmp"),
         "--also задаётся только без --output-dir: набор карт делается для одного SOURCE"},
        {source + " " + source + " --also " + negative + " " + f.quoted("neg.bmp"),
         "OUTPUT " + f.source + " - это SOURCE или MAP набора"},
        {source + " " + tile + " --also " + negative + " " + source,
         "OUTPUT " + f.source + " - это SOURCE или MAP набора"},
        {source + " " + tile + " --also " + negative + " " + f.quoted("neg.bmp") + " --also " +
             shell_quoted(f.half) + " " + negative,
         "OUTPUT " + f.negative + " - это SOURCE или MAP набора"},
        {source + " " + tile + " --also " + negative + " " +
             shell_quoted(f.dir.path() + "/./tile.bmp"),
         "OUTPUT " + f.dir.path() + "/./tile.bmp назван в наборе дважды"},
    };
    // Read before the runs, because some cases name these inputs as OUTPUT and a run that went
    // ahead would overwrite them.
    const std::string source_bytes = read_file(f.source), negative_bytes = read_file(f.negative);
    for (const Case& c : cases) {
        const CliRun run = run_cli(f.dir, c.args);
        EXPECT_EQ(run.status, 1) << c.args;
        // rfind from position 0 can match only at the start, so this tests a prefix: the error and
        // the usage heading are fixed, the usage text after them is not.
        EXPECT_EQ(run.err.rfind("tilomat-cli: " + c.err + "\n\nИспользование:", 0), 0u) << run.err;
        EXPECT_FALSE(std::filesystem::exists(f.dir.file("tile.bmp"))) << c.args;
        EXPECT_FALSE(std::filesystem::exists(f.dir.file("neg.bmp"))) << c.args;
    }
    EXPECT_EQ(read_file(f.source), source_bytes);
    EXPECT_EQ(read_file(f.negative), negative_bytes);
}

}  // namespace
}  // namespace tilomat
