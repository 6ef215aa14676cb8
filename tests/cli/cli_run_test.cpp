// Runs the built tilomat-cli as a process and checks what it prints, its exit status and the
// files it leaves.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "cli_support.h"
#include "codings/frame_encoders.h"
#include "container/container_writer.h"
#include "container/image_container.h"
#include "images/bmp_image.h"
#include "streams/file_memory.h"
#include "streams/source_name.h"
#include "support/avi_bytes.h"
#include "support/bmp_bytes.h"
#include "support/test_support.h"
#include "version.h"

namespace tilomat {
namespace {

using testing::bmp_bytes;
using testing::BmpSpec;
using testing::CliRun;
using testing::photo;
using testing::read_file;
using testing::run_cli;
using testing::shell_quoted;
using testing::TempDir;
using testing::write_file;

// Reads the size back through the library's own reader. The open mode takes only a file that
// already exists, so a tile that was never written cannot pass as an empty one, and bmp is
// declared after file because it works on it and must be destroyed first.
Size bmp_size(const std::string& path) {
    FileMemory file(path, kOpenExisting, kGenericRead, 0, 0);
    BmpImage bmp(file);
    return bmp.get_size();
}

// Two runs write to one output path. The first fixes what happens when no option is given, the
// second shows that given sizes and overlaps replace those defaults and that an existing tile is
// overwritten.
TEST(TilomatCli, MakesATileFromA24BitSource) {
    TempDir dir;
    const std::string source = dir.file("wall.bmp"), output = dir.file("tile.bmp");
    write_file(source, bmp_bytes({.width = 64, .height = 48}));

    // With no options the overlap is 20 pixels each way: 64 - 20 = 44 and 48 - 20 = 28.
    const CliRun plain = run_cli(dir, shell_quoted(source) + " " + shell_quoted(output));
    EXPECT_EQ(plain.status, 0) << plain.err;
    // The size figure fits the pixel bytes alone: 44 x 28 x 3 = 3696 = 3 x 1024 + 624, and 624 /
    // 103 gives the decimal 6.
    EXPECT_EQ(plain.out, "Ширина:  44,  высота:  28,  размер:  3,6 кБ\n");
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(bmp_size(output), (Size{44, 28}));

    // Both ways of passing a value are used, after a space and after an equals sign. The source is
    // scaled to 300 x 100 first and the overlaps come off that: 300 - 50 = 250 and 100 - 10 = 90.
    const CliRun scaled = run_cli(dir, "--width 300 --height 100 --overlap-x 50 --overlap-y=10 " +
                                           shell_quoted(source) + " " + shell_quoted(output));
    EXPECT_EQ(scaled.status, 0) << scaled.err;
    EXPECT_EQ(bmp_size(output), (Size{250, 90}));
}

// The cut blend changes the bands only, for a single tile and a batch alike; linear is the
// default's bytes.
TEST(TilomatCli, BlendChoosesTheMode) {
    TempDir dir;
    const std::string source = dir.file("wall.bmp");
    write_file(source, bmp_bytes({.width = 64, .height = 48}));
    // Makes a tile with the given blend options and returns its bytes. Giving only --overlap-x
    // sets both overlaps to 16, hence 64 - 16 = 48 by 48 - 16 = 32.
    const auto tile = [&](const std::string& options, const std::string& name) {
        const CliRun run = run_cli(dir, options + " --overlap-x 16 " + shell_quoted(source) + " " +
                                            shell_quoted(dir.file(name)));
        EXPECT_EQ(run.status, 0) << run.err;
        // 48 x 32 x 3 = 4608 = 4 x 1024 + 512, and 512 / 103 is 4. Counting the 54 header bytes as
        // well would leave 566 and print 4,5.
        EXPECT_EQ(run.out, "Ширина:  48,  высота:  32,  размер:  4,4 кБ\n");
        return read_file(dir.file(name));
    };
    const std::string plain = tile("", "plain.bmp");
    EXPECT_EQ(tile("--blend linear", "linear.bmp"), plain);
    // Equal sizes with different bytes show that the mode alters pixel values and not the tile's
    // dimensions.
    const std::string cut = tile("--blend=cut", "cut.bmp");
    EXPECT_EQ(cut.size(), plain.size());
    EXPECT_NE(cut, plain);

    // The same options through --output-dir must give the same bytes as the single form; the tile
    // takes its name from the source, wall.bmp.
    const CliRun batch =
        run_cli(dir, "--blend cut --overlap-x 16 --output-dir " + shell_quoted(dir.file("tiles")) +
                         " " + shell_quoted(source));
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(read_file(dir.file("tiles/wall.bmp")), cut);

    // An unknown mode has to be an error that lists the accepted words. Falling back to the
    // default would hide a typing mistake.
    const CliRun wrong = run_cli(
        dir, "--blend soft " + shell_quoted(source) + " " + shell_quoted(dir.file("never.bmp")));
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("--blend: linear или cut"), std::string::npos) << wrong.err;
}

// Source and output are the same path here, which succeeds only if the source is no longer held
// open when the tile is written. A 24-bit source behaves the other way: the failure table below
// expects this very call to be refused for wall.bmp.
TEST(TilomatCli, A16BitSourceIsLetGoAndMayBeOverwritten) {
    TempDir dir;
    const std::string source = dir.file("words.bmp");
    write_file(source, bmp_bytes({.width = 30, .height = 30, .bits = 16}));
    const CliRun run =
        run_cli(dir, "--overlap-x 5 " + shell_quoted(source) + " " + shell_quoted(source));
    EXPECT_EQ(run.status, 0) << run.err;
    // The 30 x 30 source is now the 25 x 25 tile, so the size proves that the file was really
    // replaced.
    EXPECT_EQ(bmp_size(source), (Size{25, 25}));
}

// A picture that differs from frame to frame, as 0x00RRGGBB.
uint32_t colour(int32_t frame, int32_t x, int32_t y) {
    // Blue grows by 9 per column, green by 13 per row, and red goes from 0x40 in frame 0 to 0xA0
    // in frame 1. A swapped channel, a flipped row order or a wrong frame therefore shows in the
    // bytes. For example, frame 0 at x = 1, y = 1 is 0x400D09.
    return static_cast<uint32_t>((x * 9 + frame * 50) | (y * 13) << 8 |
                                 (0x40 + frame * 0x60) << 16);
}

// The same picture in 5-6-5 words.
uint32_t word(int32_t frame, int32_t x, int32_t y) {
    // Each channel keeps its top bits, 5 for red, 6 for green and 5 for blue, shifted into place.
    // 0x400D09 becomes 0x4000 | 0x0060 | 0x0001 = 0x4061.
    const uint32_t c = colour(frame, x, y);
    return (c >> 8 & 0xF800) | (c >> 5 & 0x07E0) | (c >> 3 & 0x001F);
}

// Pixel rows of one 24 x 16 frame, used both for the BMP files and for the raw movie frames, so
// that the two hold the same pixels. Any depth other than 24 is given 5-6-5 words.
std::string rows_of(int32_t bits, int32_t frame) {
    return testing::raw_rows(24, 16, bits, [&](int32_t x, int32_t y) {
        return bits == 24 ? colour(frame, x, y) : word(frame, x, y);
    });
}

// A BMP file holding the rows of the given frame.
std::string bmp_of(int32_t bits, int32_t frame) {
    // The 16-bit file has to state its masks, since plain 16-bit BMP pixels are read as 5-5-5;
    // compression 3 says that the masks follow the header.
    const BmpSpec spec = bits == 24 ? BmpSpec{.width = 24, .height = 16}
                                    : BmpSpec{.width = 24,
                                              .height = 16,
                                              .bits = 16,
                                              .compression = 3,
                                              .masks = true,
                                              .red_mask = 0xF800,
                                              .green_mask = 0x07E0,
                                              .blue_mask = 0x001F};
    std::string file = bmp_bytes(spec);
    // Pixels start after the 14-byte file header and the 40-byte info header, at 54. Three 4-byte
    // masks move them to 66.
    const size_t rows_at = bits == 24 ? 54 : 66;
    // Everything from the pixels on is swapped for the frame's rows. The headers stay true because
    // the length does not change: rows of 24 pixels take 72 or 48 bytes, both multiples of 4, so
    // there is no padding to account for.
    return file.replace(rows_at, std::string::npos, rows_of(bits, frame));
}

// Mean difference per byte of two tiles of the same size.
double mean_difference(const std::string& a, const std::string& b) {
    // Needs two files of equal length, longer than the 54 header bytes that are left out; b is
    // indexed by a's length with no check of its own.
    double total = 0;
    // The bytes go through uint8_t because char may be signed: 0xFF against 0x00 must count as
    // 255, not as 1.
    for (size_t i = 54; i < a.size(); ++i)
        total += std::abs(static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i]));
    return total / static_cast<double>(a.size() - 54);
}

// Every kind of source the loader opens gives a tile from its first frame: raw sources give
// exactly the tile of a BMP file of the same pixels, decoded ones a tile close to it.
TEST(TilomatCli, MakesTilesFromEverySourceKind) {
    TempDir dir;
    // These are the references. first.bmp and first565.bmp hold frame 0 at the two depths, and
    // second.bmp holds frame 1, to tell a tile made from the wrong frame.
    write_file(dir.file("first.bmp"), bmp_of(24, 0));
    write_file(dir.file("first565.bmp"), bmp_of(16, 0));
    write_file(dir.file("second.bmp"), bmp_of(24, 1));

    // Both movies carry frame 1 after frame 0, so a loader that stopped at the last frame would
    // give a different tile.
    const testing::AviSpec raw{
        .width = 24, .height = 16, .frames = {{rows_of(24, 0)}, {rows_of(24, 1)}}};
    write_file(dir.file("raw.avi"), testing::avi_bytes(raw));
    const testing::AviSpec raw565{.width = 24,
                                  .height = 16,
                                  .bits = 16,
                                  .compression = 3,
                                  .frames = {{rows_of(16, 0)}, {rows_of(16, 1)}}};
    write_file(dir.file("raw565.avi"), testing::avi_bytes(raw565));

    // The movie is encoded from the same colour function as first.bmp, which lets the decoded tile
    // be measured against the exact one.
    testing::AviSpec cinepak{.width = 24, .height = 16, .compression = testing::fourcc("cvid")};
    cinepak.frames = testing::cinepak_frames(24, 16, 3, 0, colour);
    write_file(dir.file("cinepak.avi"), testing::avi_bytes(cinepak));

    // Wraps the 5-6-5 rows as an unencoded container frame; they are the same words that
    // first565.bmp and raw565.avi hold.
    const auto raw_words = [](int32_t frame) {
        const std::string rows = rows_of(16, frame);
        tools::Frame f;
        f.data.assign(rows.begin(), rows.end());
        return f;
    };
    const tools::ImageRecord words{1, 24, 16, 2, Image::kRaw, 0, 0, Image::kOpaque, 0xF0000};
    write_file(dir.file("words.img"), tools::image_container(words, {raw_words(0), raw_words(1)}));

    tools::ImageRecord record{1, 24, 16, 2, Image::kOwnCoding, 0, 0, Image::kOpaque, 0xF0000};
    tools::Frame frame;
    // All 384 pixels have index 1, which picks 0xF800, pure red in 5-6-5. Entry 0 is blue, so
    // reading the wrong palette entry would change the whole tile.
    frame.data = tools::encode_indexed(1, {0x001F, 0xF800}, std::vector<uint32_t>(24 * 16, 1));
    const tools::Bytes meta = tools::image_container(record, {frame, frame});
    tools::ContainerWriter pack;
    // The same container bytes are stored as the entry PIC and, below, as pic.img, so that both
    // routes can be compared. README is there so that the picture is not the only entry.
    pack.add_inline("README", tools::Bytes{'h', 'i'}).add_reference("PIC", meta);
    const tools::Bytes packed = pack.build();
    write_file(dir.file("pack.dat"), packed);
    write_file(dir.file("pic.img"), meta);

    const std::string tile = dir.file("tile.bmp");
    // Makes a 24 - 4 = 20 by 16 - 4 = 12 tile and returns its bytes. Every call overwrites the
    // same tile.bmp, so the content has to be read before the next call.
    const auto make = [&](const std::string& source) {
        const CliRun run = run_cli(
            dir, "--overlap-x 4 " + shell_quoted(dir.file(source)) + " " + shell_quoted(tile));
        EXPECT_EQ(run.status, 0) << source << ": " << run.err;
        EXPECT_EQ(bmp_size(tile), (Size{20, 12})) << source;
        return read_file(tile);
    };
    const std::string from_bmp = make("first.bmp");
    EXPECT_EQ(make("raw.avi"), from_bmp);
    // The 16-bit sources are compared with a 16-bit BMP and not with first.bmp, because 5-6-5
    // words have lost the low bits of each channel.
    const std::string from_words = make("first565.bmp");
    EXPECT_EQ(make("raw565.avi"), from_words);
    EXPECT_EQ(make("words.img"), from_words);
    // Cinepak is lossy: its tile is near that of the first frame, and nowhere near the second's.
    const std::string from_cinepak = make("cinepak.avi");
    EXPECT_LT(mean_difference(from_cinepak, from_bmp), 8.0);
    // Between the frames red differs by 96, blue by 50 and green hardly at all, about (96 + 50) /
    // 3 = 49 per byte. A limit of 25 therefore lies well clear of both a match and the coding loss
    // allowed above.
    EXPECT_GT(mean_difference(from_cinepak, make("second.bmp")), 25.0);
    // Every pixel of the palette picture is red: the tile is red through and through.
    const std::string from_picture = make("pic.img");
    // After C++ unescaping the name is the file, two backslashes and the entry's name. It must
    // lead to the same picture as pic.img.
    EXPECT_EQ(make("pack.dat\\\\PIC"), from_picture);
    // BMP stores blue, green, red, so a red pixel is 00 00 FF. The explicit length 3 is needed
    // because the bytes begin with zeros, which would otherwise end the string at once.
    std::string red;
    for (int i = 0; i < 20 * 12; ++i)
        red += std::string("\x00\x00\xFF", 3);  // rows of 60 bytes need no padding
    EXPECT_EQ(from_picture.substr(54), red);
}

// The FFmpeg libraries are loaded only for a source that needs them: a BMP job starts and ends
// without them (the dynamic loader's log names every library it loads).
TEST(TilomatCli, LoadsFfmpegOnlyForSourcesThatNeedIt) {
    TempDir dir;
    write_file(dir.file("wall.bmp"), bmp_of(24, 0));
    write_file(dir.file("movie.avi"),
               testing::avi_bytes({.width = 24, .height = 16, .frames = {{rows_of(24, 0)}}}));
    // The movie is the control: without a source for which the libraries do appear, a log that was
    // empty or worded differently would pass the BMP half unnoticed.
    for (const auto& [source, loads] : {std::pair{"wall.bmp", false}, {"movie.avi", true}}) {
        // LD_DEBUG=files makes the glibc loader write its log to standard error, so err is full of
        // text even on success and is searched here instead of being compared with an empty
        // string.
        const CliRun run = run_cli(dir,
                                   "--overlap-x 4 " + shell_quoted(dir.file(source)) + " " +
                                       shell_quoted(dir.file("t.bmp")),
                                   "LD_DEBUG=files");
        EXPECT_EQ(run.status, 0) << source << ": " << run.err;
        EXPECT_EQ(run.err.find("file=libavcodec.so.") != std::string::npos, loads) << source;
        EXPECT_EQ(run.err.find("file=libavformat.so.") != std::string::npos, loads) << source;
    }
}

// Each case must end with status 1, exactly the expected error text, nothing on standard output
// and no tile. All cases share one directory, so a tile left by one would also fail those after
// it.
TEST(TilomatCli, FailuresExitWithOneAndLeaveNoOutput) {
    TempDir dir;
    const std::string source = dir.file("wall.bmp"), output = dir.file("tile.bmp");
    const std::string source_bytes = bmp_bytes({.width = 40, .height = 30});
    write_file(source, source_bytes);
    write_file(dir.file("notes.txt"), "not a picture at all, just some words in a file here");
    const std::string fifo = dir.file("fifo.bmp"), fifo_avi = dir.file("fifo.avi");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here. The
    // program has to turn it down without waiting, or the run would hang. ASSERT is used because
    // the cases mean nothing without the FIFOs.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(fifo_avi.c_str(), 0600), 0);
    const std::string movie = dir.file("movie.avi");
    write_file(movie, testing::avi_bytes(
                          {.width = 8, .height = 8, .frames = {{std::string(8 * 8 * 3, 'm')}}}));
    // The name appears only in failure messages; err is the whole of standard error, compared byte
    // for byte.
    struct Case {
        const char* name;
        std::string args;
        std::string err;
    };
    // The limits are tried at their edge: an overlap of 40 on a width of 40 and of 30 on a height
    // of 30 must fail, as the overlap has to be strictly smaller. 30000 x 30000 x 3 is 2.7 billion
    // bytes, above 2^31 = 2147483648. The pipe: case feeds a valid movie to standard input, so it
    // would succeed if FFmpeg took the name as its protocol instead of a file name.
    const Case cases[] = {
        {"rule broken", "--overlap-x 40 " + shell_quoted(source) + " " + shell_quoted(output),
         "tilomat-cli: горизонтальное смещение: должно быть целым числом больше 0 и меньше "
         "ширины\n"},
        {"vertical overlap too large",
         "--overlap-y 30 " + shell_quoted(source) + " " + shell_quoted(output),
         "tilomat-cli: вертикальное смещение: должно быть целым числом больше 0 и меньше "
         "высоты\n"},
        {"width not a number",
         "--width x --height 9 " + shell_quoted(source) + " " + shell_quoted(output),
         "tilomat-cli: ширина: должна быть целым числом больше 0\n"},
        {"a tile beyond 2 GB",
         "--width 30000 --height 30000 " + shell_quoted(source) + " " + shell_quoted(output),
         "Ошибка (TILE): Слишком большая плитка: изображение больше 2 ГБ\n"},
        {"missing source", shell_quoted(dir.file("none.bmp")) + " " + shell_quoted(output),
         "Ошибка (FMEM): Не удалось создать/открыть файл:\n\n" + dir.file("none.bmp") + "\n"},
        {"not a picture", shell_quoted(dir.file("notes.txt")) + " " + shell_quoted(output),
         "Ошибка (IMGLD): Не удалось установить тип файла:\n\n" + dir.file("notes.txt") + "\n"},
        {"output over the open source", shell_quoted(source) + " " + shell_quoted(source),
         "Ошибка (FMEM): Не удалось создать/открыть файл:\n\n" + source + "\n"},
        {"a FIFO", shell_quoted(fifo) + " " + shell_quoted(output),
         "Ошибка (FMEM): Не удалось создать/открыть файл:\n\n" + fifo + "\n"},
        {"a FIFO named as a movie", shell_quoted(fifo_avi) + " " + shell_quoted(output),
         "Ошибка (AVI): Не удалось открыть файл AVI:/n/n" + fifo_avi + "\n"},
        {"a protocol for a movie",
         "pipe:0.avi " + shell_quoted(output) + " <" + shell_quoted(movie),
         "Ошибка (AVI): Не удалось открыть файл AVI:/n/npipe:0.avi\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = run_cli(dir, c.args);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.name;
    }
    // One case names the source as its own output, and the existence check on tile.bmp says
    // nothing about that; comparing the bytes shows the source was not truncated or rewritten.
    EXPECT_EQ(read_file(source), source_bytes);
}

// A tile is BMP or PNG: an OUTPUT named as another picture (a second photo whose --output-dir was
// forgotten) is a usage error that leaves the picture as it was.
TEST(TilomatCli, AnOutputNamedAsAnotherKindOfPictureIsRefused) {
    TempDir dir;
    const std::string wall = dir.file("wall.bmp");
    write_file(wall, bmp_bytes({.width = 40, .height = 30}));
    const std::string jpeg = photo("mjpeg");
    const std::string movie =
        testing::avi_bytes({.width = 8, .height = 8, .frames = {{std::string(8 * 8 * 3, 'm')}}});
    // Each row has one output that must be refused. In the clip.avi row the movie is both source
    // and output. In the last row the main output tile.png is acceptable and only the --also
    // output is wrong.
    const struct {
        const char* source;  // none: the wall
        const char* output;
        const char* also;  // a set's map output, or none
    } refused[] = {{nullptr, "photo.jpg", nullptr},
                   {nullptr, "PHOTO.JPEG", nullptr},
                   {nullptr, "scan.tif", nullptr},
                   {"clip.avi", "clip.avi", nullptr},
                   {nullptr, "tile.png", "rough.webp"}};
    for (const auto& c : refused) {
        // The refused name is the --also output where there is one, otherwise OUTPUT. It is filled
        // beforehand so that any write to it can be noticed.
        const std::string named = c.also != nullptr ? c.also : c.output;
        // The movie bytes matter for clip.avi, which is a readable source as well. The others get
        // JPEG bytes whatever their extension, since only their staying the same is checked.
        const std::string before = has_extension(named, ".avi") ? movie : jpeg;
        write_file(dir.file(named), before);
        const std::string source = c.source != nullptr ? dir.file(c.source) : wall;
        std::string args = shell_quoted(source) + " " + shell_quoted(dir.file(c.output));
        if (c.also != nullptr)
            args += " --also " + shell_quoted(wall) + " " + shell_quoted(dir.file(c.also));
        const CliRun run = run_cli(dir, args);
        EXPECT_EQ(run.status, 1) << named;
        // rfind with position 0 finds a match only at the very start, so this tests that the error
        // begins with the message; the usage text comes after it.
        EXPECT_EQ(run.err.rfind("tilomat-cli: OUTPUT " + dir.file(named) +
                                    ": плитка пишется в файл BMP или PNG",
                                0),
                  0u)
            << run.err;
        EXPECT_NE(run.err.find("Использование: tilomat-cli"), std::string::npos) << named;
        EXPECT_EQ(read_file(dir.file(named)), before) << named;
        // Matters for the last row: the acceptable tile.png must not be written either, so all
        // outputs have to be checked before any tile is saved.
        EXPECT_FALSE(std::filesystem::exists(dir.file("tile.png"))) << named;
    }
    // Names of the tile's own formats, or of no picture at all, are written as before.
    for (const char* output : {"tile.BMP", "tile.dib", "tile", "tile.out"}) {
        const CliRun run = run_cli(dir, shell_quoted(wall) + " " + shell_quoted(dir.file(output)));
        EXPECT_EQ(run.status, 0) << output << ": " << run.err;
        EXPECT_EQ(read_file(dir.file(output)).substr(0, 2), "BM") << output;
    }
}

TEST(TilomatCli, PictureFilesInAndPngTilesOut) {
    TempDir dir;
    write_file(dir.file("photo.png"), photo("png"));
    // The photo is 40 x 30, so the default overlap of 20 leaves 20 x 10. The upper-case extension
    // must still choose PNG.
    const CliRun png =
        run_cli(dir, shell_quoted(dir.file("photo.png")) + " " + shell_quoted(dir.file("t.PNG")));
    EXPECT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(png.out.rfind("Ширина:  20,  высота:  10", 0), 0u) << png.out;
    // The first byte of a PNG signature is 0x89 and the letters follow it, hence the offset 1.
    EXPECT_EQ(read_file(dir.file("t.PNG")).substr(1, 3), "PNG");
    // The PNG tile is the BMP tile's pixels.
    const CliRun bmp =
        run_cli(dir, shell_quoted(dir.file("photo.png")) + " " + shell_quoted(dir.file("t.bmp")));
    EXPECT_EQ(bmp.status, 0) << bmp.err;
    // A PNG and a BMP file cannot be compared byte for byte, so each tile becomes the source of
    // another BMP tile with the same options, and those are compared. The overlap is set to 1
    // because the default 20 would not be below the tile's width of 20.
    const CliRun back = run_cli(dir, "--overlap-x 1 " + shell_quoted(dir.file("t.PNG")) + " " +
                                         shell_quoted(dir.file("back.bmp")));
    const CliRun again = run_cli(dir, "--overlap-x 1 " + shell_quoted(dir.file("t.bmp")) + " " +
                                          shell_quoted(dir.file("again.bmp")));
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(read_file(dir.file("back.bmp")), read_file(dir.file("again.bmp")));
}

// The size line of a PNG tile gives the PNG file's size.
TEST(TilomatCli, APngTilesSizeLineGivesTheFilesSize) {
    TempDir dir;
    write_file(dir.file("wall.bmp"), bmp_bytes({.width = 64, .height = 48}));
    const CliRun run =
        run_cli(dir, shell_quoted(dir.file("wall.bmp")) + " " + shell_quoted(dir.file("t.png")));
    EXPECT_EQ(run.status, 0) << run.err;
    // PNG compression makes the length hard to state in advance, so the expected line is built
    // from the file actually written.
    const auto size = static_cast<long long>(read_file(dir.file("t.png")).size());
    char expected[96];
    // Whole kilobytes come from the shift and one decimal from the remainder. Dividing by 103
    // keeps that decimal a single digit: the largest remainder, 1023, gives 9, where 102 would
    // give 10.
    std::snprintf(expected, sizeof expected, "Ширина:  44,  высота:  28,  размер:  %lld,%lld кБ\n",
                  size >> 10, size % 1024 / 103);
    EXPECT_EQ(run.out, expected);
    EXPECT_NE(run.out, "Ширина:  44,  высота:  28,  размер:  3,6 кБ\n");  // the BMP's
}

// File names that hold control characters reach the terminal quoted, as ls shows them.
TEST(TilomatCli, ControlCharactersInNamesAreShownQuoted) {
    TempDir dir;
    // The escape byte followed by [2J clears the screen on a terminal, so printing this name raw
    // would act on the terminal instead of showing the name.
    const std::string missing = dir.file("es\033[2Jc.bmp");
    // The quoting closes before the control character, writes it as $'\033' and opens again for
    // the rest, which a shell joins back into the original name.
    const std::string shown_missing = "'" + dir.file("es") + "'$'\\033''[2Jc.bmp'";
    const CliRun single =
        run_cli(dir, shell_quoted(missing) + " " + shell_quoted(dir.file("t.bmp")));
    EXPECT_EQ(single.status, 1);
    EXPECT_EQ(single.err,
              "Ошибка (FMEM): Не удалось создать/открыть файл:\n\n" + shown_missing + "\n");

    std::filesystem::create_directory(dir.file("photos"));
    const std::string broken = dir.file("photos/line\nbreak.jpg");
    write_file(broken, "not a photo");
    const std::string shown_broken = "'" + dir.file("photos/line") + "'$'\\n''break.jpg'";
    // One run covers both ways a name can arrive: the broken photo is found by walking the
    // directory, the missing file is named on the command line.
    const CliRun batch =
        run_cli(dir, "--recursive --output-dir " + shell_quoted(dir.file("t")) + " " +
                         shell_quoted(dir.file("photos")) + " " + shell_quoted(missing));
    EXPECT_EQ(batch.status, 1);
    EXPECT_NE(
        batch.err.find(shown_broken + ": Ошибка (IMGLD): Не удалось установить тип файла:\n\n" +
                       shown_broken + "\n"),
        std::string::npos)
        << batch.err;
    EXPECT_NE(batch.err.find(shown_missing + ": Ошибка (FMEM)"), std::string::npos) << batch.err;
    // No raw escape byte may remain anywhere, including the second mention of the name inside each
    // message.
    EXPECT_EQ(batch.err.find('\033'), std::string::npos);
    // Each of the two failures takes three line ends: two after the message's colon and one after
    // the name. A raw newline from the file name would push the count above 6.
    EXPECT_EQ(std::count(batch.err.begin(), batch.err.end(), '\n'), 6) << batch.err;
}

// --fast-decode decodes a JPEG at a quarter here (40 x 30 to 10 x 8 covers 10 x 8): the tile
// is close to the full decode's on average; without a size, or for another kind of source, it
// changes nothing; numbers that break the rules still get their rule's message.
TEST(TilomatCli, FastDecodeDecodesJpegSourcesSmaller) {
    TempDir dir;
    write_file(dir.file("photo.jpg"), photo("mjpeg"));
    write_file(dir.file("photo.png"), photo("png"));
    // All runs write t.bmp, so the bytes are returned before the next run replaces them.
    const auto tile = [&](const std::string& options, const char* source) {
        const CliRun run = run_cli(dir, options + " " + shell_quoted(dir.file(source)) + " " +
                                            shell_quoted(dir.file("t.bmp")));
        EXPECT_EQ(run.status, 0) << options << ": " << run.err;
        return read_file(dir.file("t.bmp"));
    };
    const std::string full = tile("--width 10 --height 8 --overlap-x 2", "photo.jpg");
    const std::string fast = tile("--fast-decode --width 10 --height 8 --overlap-x 2", "photo.jpg");
    // The loop below indexes both strings by the length of full, so unequal sizes must stop the
    // test here.
    ASSERT_EQ(fast.size(), full.size());
    double difference = 0;
    for (size_t i = 54; i < full.size(); ++i)
        difference += std::abs(int{uint8_t(fast[i])} - int{uint8_t(full[i])});
    EXPECT_LT(difference / static_cast<double>(full.size() - 54), 4.0);
    EXPECT_EQ(tile("--fast-decode --overlap-x 2", "photo.jpg"), tile("--overlap-x 2", "photo.jpg"));
    EXPECT_EQ(tile("--fast-decode --width 10 --height 8 --overlap-x 2", "photo.png"),
              tile("--width 10 --height 8 --overlap-x 2", "photo.png"));
    // Width 0 must be caught by the ordinary size rule before it is used to choose a decoding
    // scale.
    const CliRun wrong =
        run_cli(dir, "--fast-decode --width 0 --height 8 " + shell_quoted(dir.file("photo.jpg")) +
                         " " + shell_quoted(dir.file("u.bmp")));
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("ширина: должна быть целым числом больше 0"), std::string::npos)
        << wrong.err;
}

// A batch goes on past a failing source, and its tiles are those the single form makes.
TEST(TilomatCli, BatchesMakeOneTilePerSourceAndReportEachFailure) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("photos"));
    std::filesystem::create_directory(dir.file("more"));
    write_file(dir.file("photos/sea.jpg"), photo("mjpeg"));
    write_file(dir.file("photos/hill.png"), photo("png"));
    write_file(dir.file("photos/notes.txt"), "not a picture");
    write_file(dir.file("more/sea.bmp"), bmp_bytes({.width = 40, .height = 30}));
    write_file(dir.file("photos/small.bmp"), bmp_bytes({.width = 10, .height = 10}));
    const std::string tiles = dir.file("tiles");
    // The order matters, as the checks refer to these by index. Sources 0 and 2 succeed. Source 1
    // is not a picture, source 3 would also be named sea.png, which source 0 has already taken,
    // and source 4 is 10 pixels wide, less than the overlap of 12.
    const std::string sources[] = {dir.file("photos/sea.jpg"), dir.file("photos/notes.txt"),
                                   dir.file("photos/hill.png"), dir.file("more/sea.bmp"),
                                   dir.file("photos/small.bmp")};
    std::string args = "--overlap-x 12 --format png --output-dir " + shell_quoted(tiles);
    for (const std::string& source : sources)
        args += " " + shell_quoted(source);
    // The tiles directory does not exist yet, so the batch has to create it. The status is 1
    // although two tiles are made, because some sources failed.
    const CliRun batch = run_cli(dir, args);
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.out, "");  // no progress line off a terminal
    for (const std::string& expected :
         {sources[1] + ": Ошибка (IMGLD): Не удалось установить тип файла:\n\n" + sources[1] + "\n",
          sources[3] + ": у плитки источника " + sources[0] + " уже есть имя " + tiles +
              "/sea.png\n",
          sources[4] + ": горизонтальное смещение: должно быть целым числом больше 0 и меньше "
                       "ширины\n"}) {
        EXPECT_NE(batch.err.find(expected), std::string::npos) << batch.err;
    }
    // The unreadable source takes three line ends and the other two failures one each, 5 in all,
    // which leaves no room for messages about the sources that succeeded.
    EXPECT_EQ(std::count(batch.err.begin(), batch.err.end(), '\n'), 5) << batch.err;
    // Only sea.png and hill.png may be there: failed sources leave nothing behind, not even a
    // partial file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tiles),
                            std::filesystem::directory_iterator()),
              2);
    // Repeats each good source in the single form with the same overlap and compares the whole
    // files. The first letter picks the source's extension, .jpg for sea and .png for hill.
    for (const char* name : {"sea", "hill"}) {
        const std::string single = dir.file(std::string(name) + ".png");
        const std::string source =
            dir.file("photos/" + std::string(name) + (name[0] == 's' ? ".jpg" : ".png"));
        const CliRun run =
            run_cli(dir, "--overlap-x 12 " + shell_quoted(source) + " " + shell_quoted(single));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_file(tiles + "/" + name + ".png"), read_file(single)) << name;
    }

    // A second batch goes into the directory that now exists. Without --format the tile is a BMP,
    // and the default overlap gives 40 - 20 = 20 by 30 - 20 = 10.
    const CliRun fine =
        run_cli(dir, "--output-dir " + shell_quoted(tiles) + " " + shell_quoted(sources[2]));
    EXPECT_EQ(fine.status, 0) << fine.err;
    EXPECT_EQ(fine.err, "");
    EXPECT_EQ(bmp_size(tiles + "/hill.bmp"), (Size{20, 10}));
}

TEST(TilomatCli, EqualizeEvensTheLightOfSingleTilesAndBatches) {
    TempDir dir;
    const std::string source = dir.file("wall.bmp");
    write_file(source, bmp_bytes({.width = 96, .height = 72}));
    const std::string plain = dir.file("plain.bmp"), evened = dir.file("evened.bmp");
    const std::string wider = dir.file("wider.bmp");
    // The plain tile is the yardstick for the equalized one, so the test stops if it cannot be
    // made.
    ASSERT_EQ(run_cli(dir, shell_quoted(source) + " " + shell_quoted(plain)).status, 0);
    const CliRun run =
        run_cli(dir, "--equalize " + shell_quoted(source) + " " + shell_quoted(evened));
    EXPECT_EQ(run.status, 0) << run.err;
    // Equalizing leaves the geometry alone: 96 - 20 = 76 and 72 - 20 = 52. The size is 76 x 52 x 3
    // = 11856 = 11 x 1024 + 592, and 592 / 103 gives 5.
    EXPECT_EQ(run.out, "Ширина:  76,  высота:  52,  размер:  11,5 кБ\n");
    EXPECT_EQ(bmp_size(evened), (Size{76, 52}));
    EXPECT_NE(read_file(evened), read_file(plain));
    // A radius of 3 must give other bytes than the run without a radius, which shows that the
    // option reaches the filter.
    const CliRun radius = run_cli(
        dir, "--equalize --equalize-radius 3 " + shell_quoted(source) + " " + shell_quoted(wider));
    EXPECT_EQ(radius.status, 0) << radius.err;
    EXPECT_NE(read_file(wider), read_file(evened));

    const std::string tiles = dir.file("tiles");
    const CliRun batch =
        run_cli(dir, "--equalize --output-dir " + shell_quoted(tiles) + " " + shell_quoted(source));
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(read_file(tiles + "/wall.bmp"), read_file(evened));

    // Zero is the first value outside the allowed range; it must be refused before any output is
    // created.
    const CliRun bad = run_cli(dir, "--equalize --equalize-radius 0 " + shell_quoted(source) + " " +
                                        shell_quoted(dir.file("none.bmp")));
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("--equalize-radius: целое число пикселей больше 0"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.bmp")));
}

TEST(TilomatCli, UsageVersionAndMalformedCommandLines) {
    TempDir dir;
    const CliRun help = run_cli(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Использование: tilomat-cli", 0), 0u);
    const CliRun version = run_cli(dir, "--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("tilomat-cli ") + kVersion + "\n");
    // Neither a.bmp nor b.bmp was created by the test, so getting the message about the options
    // also shows that the command line is checked before any file is opened.
    const CliRun half = run_cli(dir, "--width 10 a.bmp b.bmp");
    EXPECT_EQ(half.status, 1);
    EXPECT_NE(half.err.find("--width и --height задаются вместе"), std::string::npos);
    EXPECT_NE(half.err.find("Использование: tilomat-cli"), std::string::npos);
}

// The user's language: English for an English or German desktop, Russian, exactly as ever, for
// a Russian one and where no language is set. Tags and exit codes stay.
TEST(TilomatCli, SpeaksTheUsersLanguage) {
    TempDir dir;
    const std::string source = dir.file("wall.bmp"), output = dir.file("tile.bmp");
    write_file(source, bmp_bytes({.width = 64, .height = 48}));
    const std::string missing = dir.file("none.bmp");
    const std::string tile_args = shell_quoted(source) + " " + shell_quoted(output);
    const std::string missing_args = shell_quoted(missing) + " " + shell_quoted(output);
    const std::string russian_tile = "Ширина:  44,  высота:  28,  размер:  3,6 кБ\n";
    const std::string russian_error =
        "Ошибка (FMEM): Не удалось создать/открыть файл:\n\n" + missing + "\n";
    // The number follows the language too: a decimal point and KB in English, a decimal comma and
    // кБ in Russian.
    const std::string english_tile = "Width:  44,  height:  28,  size:  3.6 KB\n";
    const std::string english_error =
        "Error (FMEM): Cannot create/open the file:\n\n" + missing + "\n";
    const std::string russian_rule =
        "tilomat-cli: горизонтальное смещение: должно быть целым числом больше 0 и меньше "
        "ширины\n";
    const std::string english_rule =
        "tilomat-cli: horizontal overlap: must be a whole number above 0 and below the width\n";
    // These two have no line end because they are compared with the first line of the error only;
    // the usage text follows it.
    const std::string russian_usage_error = "tilomat-cli: --jobs: целое число больше 0";
    const std::string english_usage_error = "tilomat-cli: --jobs is a whole number above 0";
    // Each row is a set of environment variables and whether English is expected. LANGUAGE wins
    // over LANG and its first entry counts, so ru:en is Russian. LC_ALL=C overrides an English
    // LANG and counts as no language set, which gives Russian.
    const struct {
        const char* environment;
        bool english;
    } cases[] = {
        {"LANG=ru_RU.UTF-8", false},
        {"LANG=C", false},
        {"LANG=C.UTF-8", false},
        {"LANG=POSIX", false},
        {"LC_CTYPE=C.UTF-8", false},  // no messages locale at all
        {"LANG=en_US.UTF-8", true},
        {"LANG=de_DE.UTF-8", true},
        {"LANGUAGE=ru:en LANG=en_US.UTF-8", false},
        {"LANGUAGE=en LANG=ru_RU.UTF-8", true},
        {"LC_ALL=C LANG=en_US.UTF-8", false},
    };
    for (const auto& c : cases) {
        const CliRun made = run_cli(dir, tile_args, c.environment);
        EXPECT_EQ(made.status, 0) << c.environment;
        EXPECT_EQ(made.out, c.english ? english_tile : russian_tile) << c.environment;
        const CliRun failed = run_cli(dir, missing_args, c.environment);
        EXPECT_EQ(failed.status, 1) << c.environment;
        EXPECT_EQ(failed.err, c.english ? english_error : russian_error) << c.environment;
        // The command line's own texts speak the same language.
        const CliRun broken = run_cli(dir, "--overlap-x 64 " + tile_args, c.environment);
        EXPECT_EQ(broken.err, c.english ? english_rule : russian_rule) << c.environment;
        const CliRun malformed = run_cli(dir, "--jobs 0 --output-dir t a.bmp", c.environment);
        // Cut at the first line end, so the message must match as a whole and not merely appear
        // somewhere in the output.
        EXPECT_EQ(malformed.err.substr(0, malformed.err.find('\n')),
                  c.english ? english_usage_error : russian_usage_error)
            << c.environment;
        // The two leading line ends are part of the check: the usage text must stand apart from
        // the message by one empty line, in the same language.
        EXPECT_NE(malformed.err.find(c.english ? "\n\nUsage: tilomat-cli [OPTIONS] SOURCE OUTPUT\n"
                                               : "\n\nИспользование: tilomat-cli [ПАРАМЕТРЫ] "
                                                 "SOURCE OUTPUT\n"),
                  std::string::npos)
            << c.environment;
    }
}

}  // namespace
}  // namespace tilomat
