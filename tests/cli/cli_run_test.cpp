// Runs the built tilomat-cli as a process and checks what it prints, its exit status and the
// files it leaves.

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "codings/frame_encoders.h"
#include "container/container_writer.h"
#include "container/image_container.h"
#include "images/bmp_image.h"
#include "streams/file_memory.h"
#include "support/avi_bytes.h"
#include "support/bmp_bytes.h"
#include "support/picture_files.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::bmp_bytes;
using testing::BmpSpec;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct CliRun {
    int status;
    std::string out, err;
};

CliRun run_cli(const TempDir& dir, const std::string& args) {
    const std::string out = dir.file("stdout"), err = dir.file("stderr");
    const std::string command =
        quoted(TILOMAT_CLI) + " " + args + " >" + quoted(out) + " 2>" + quoted(err);
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

Size bmp_size(const std::string& path) {
    FileMemory file(path, kOpenExisting, kGenericRead, 0, 0);
    BmpImage bmp(file);
    return bmp.get_size();
}

TEST(TilomatCli, MakesATileFromA24BitSource) {
    TempDir dir;
    const std::string source = dir.file("wall.bmp"), output = dir.file("tile.bmp");
    write_file(source, bmp_bytes({.width = 64, .height = 48}));

    const CliRun plain = run_cli(dir, quoted(source) + " " + quoted(output));
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "Ширина:  44,  высота:  28,  размер:  3,6 кБ\n");
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(bmp_size(output), (Size{44, 28}));

    const CliRun scaled = run_cli(dir, "--width 300 --height 100 --overlap-x 50 --overlap-y=10 " +
                                           quoted(source) + " " + quoted(output));
    EXPECT_EQ(scaled.status, 0) << scaled.err;
    EXPECT_EQ(bmp_size(output), (Size{250, 90}));
}

TEST(TilomatCli, A16BitSourceIsLetGoAndMayBeOverwritten) {
    TempDir dir;
    const std::string source = dir.file("words.bmp");
    write_file(source, bmp_bytes({.width = 30, .height = 30, .bits = 16}));
    const CliRun run = run_cli(dir, "--overlap-x 5 " + quoted(source) + " " + quoted(source));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(bmp_size(source), (Size{25, 25}));
}

// Every kind of source the loader opens gives a tile from its first frame.
TEST(TilomatCli, MakesTilesFromEverySourceKind) {
    TempDir dir;
    const auto picture = [](int32_t frame) {
        return testing::raw_rows(24, 16, 24, [frame](int32_t x, int32_t y) {
            return static_cast<uint32_t>((x * 9 + frame * 50) | (y * 13) << 8 | 0x40 << 16);
        });
    };
    // The reference: the first frame as a BMP file.
    BmpSpec bmp{.width = 24, .height = 16};
    std::string bmp_file = bmp_bytes(bmp);
    bmp_file.replace(54, std::string::npos, picture(0));
    write_file(dir.file("first.bmp"), bmp_file);

    testing::AviSpec raw{.width = 24, .height = 16, .frames = {{picture(0)}, {picture(1)}}};
    write_file(dir.file("raw.avi"), testing::avi_bytes(raw));

    testing::AviSpec cinepak{.width = 24, .height = 16, .compression = testing::fourcc("cvid")};
    cinepak.frames = testing::cinepak_frames(24, 16, 3, 0, [](int32_t f, int32_t x, int32_t y) {
        return static_cast<uint32_t>((x * 9 + f * 50) | (y * 13) << 8 | 0x40 << 16);
    });
    write_file(dir.file("cinepak.avi"), testing::avi_bytes(cinepak));

    tools::ImageRecord record{1, 24, 16, 2, Image::kOwnCoding, 0, 0, Image::kOpaque, 0xF0000};
    tools::Frame frame;
    frame.data = tools::encode_indexed(1, {0x001F, 0xF800}, std::vector<uint32_t>(24 * 16, 1));
    const tools::Bytes meta = tools::image_container(record, {frame, frame});
    tools::ContainerWriter pack;
    pack.add_inline("README", tools::Bytes{'h', 'i'}).add_reference("PIC", meta);
    const tools::Bytes packed = pack.build();
    write_file(dir.file("pack.dat"), packed);
    write_file(dir.file("pic.img"), meta);

    const std::string tile = dir.file("tile.bmp");
    const auto make = [&](const std::string& source) {
        const CliRun run = run_cli(dir, "--overlap-x 4 " + quoted(source) + " " + quoted(tile));
        EXPECT_EQ(run.status, 0) << source << ": " << run.err;
        EXPECT_EQ(bmp_size(tile), (Size{20, 12})) << source;
        return read_file(tile);
    };
    const std::string from_bmp = make(dir.file("first.bmp"));
    EXPECT_EQ(make(dir.file("raw.avi")), from_bmp);
    make(dir.file("cinepak.avi"));
    const std::string from_picture = make(dir.file("pic.img"));
    EXPECT_EQ(make(dir.file("pack.dat") + "\\\\PIC"), from_picture);
    // Every pixel of the palette picture is red: the tile is red through and through.
    EXPECT_EQ(static_cast<uint8_t>(from_picture[54]), 0);
    EXPECT_EQ(static_cast<uint8_t>(from_picture[56]), 0xFF);
}

TEST(TilomatCli, FailuresExitWithOneAndLeaveNoOutput) {
    TempDir dir;
    const std::string source = dir.file("wall.bmp"), output = dir.file("tile.bmp");
    const std::string source_bytes = bmp_bytes({.width = 40, .height = 30});
    write_file(source, source_bytes);
    write_file(dir.file("notes.txt"), "not a picture at all, just some words in a file here");
    struct Case {
        const char* name;
        std::string args;
        std::string err;
    };
    const Case cases[] = {
        {"rule broken", "--overlap-x 40 " + quoted(source) + " " + quoted(output),
         "tilomat-cli: horizontal overlap: must be a whole number above 0 and below the width\n"},
        {"vertical overlap too large", "--overlap-y 30 " + quoted(source) + " " + quoted(output),
         "tilomat-cli: vertical overlap: must be a whole number above 0 and below the height\n"},
        {"width not a number", "--width x --height 9 " + quoted(source) + " " + quoted(output),
         "tilomat-cli: width: must be a whole number above 0\n"},
        {"missing source", quoted(dir.file("none.bmp")) + " " + quoted(output),
         "Ошибка (FMEM): Не удалось создать/открыть файл:\n\n" + dir.file("none.bmp") + "\n"},
        {"not a picture", quoted(dir.file("notes.txt")) + " " + quoted(output),
         "Ошибка (IMGLD): Не удалось установить тип файла:\n\n" + dir.file("notes.txt") + "\n"},
        {"output over the open source", quoted(source) + " " + quoted(source),
         "Ошибка (FMEM): Не удалось создать/открыть файл:\n\n" + source + "\n"},
    };
    for (const Case& c : cases) {
        const CliRun run = run_cli(dir, c.args);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_FALSE(std::filesystem::exists(output)) << c.name;
    }
    EXPECT_EQ(read_file(source), source_bytes);
}

// A photo of 40 x 30 in some picture file format.
std::string photo(const char* encoder) {
    testing::PictureSpec picture{AV_PIX_FMT_RGB24, 40, 30, {}, {}};
    for (int32_t i = 0; i < 40 * 30; ++i) {
        picture.rows.insert(picture.rows.end(), {static_cast<uint8_t>(i % 40 * 6),
                                                 static_cast<uint8_t>(i / 40 * 8), 0x80});
    }
    return testing::picture_file(encoder, picture);
}

TEST(TilomatCli, PictureFilesInAndPngTilesOut) {
    TempDir dir;
    write_file(dir.file("photo.png"), photo("png"));
    const CliRun png =
        run_cli(dir, quoted(dir.file("photo.png")) + " " + quoted(dir.file("t.PNG")));
    EXPECT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(png.out.rfind("Ширина:  20,  высота:  10", 0), 0u) << png.out;
    EXPECT_EQ(read_file(dir.file("t.PNG")).substr(1, 3), "PNG");
    // The PNG tile is the BMP tile's pixels.
    const CliRun bmp =
        run_cli(dir, quoted(dir.file("photo.png")) + " " + quoted(dir.file("t.bmp")));
    EXPECT_EQ(bmp.status, 0) << bmp.err;
    const CliRun back = run_cli(
        dir, "--overlap-x 1 " + quoted(dir.file("t.PNG")) + " " + quoted(dir.file("back.bmp")));
    const CliRun again = run_cli(
        dir, "--overlap-x 1 " + quoted(dir.file("t.bmp")) + " " + quoted(dir.file("again.bmp")));
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(read_file(dir.file("back.bmp")), read_file(dir.file("again.bmp")));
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
    const std::string sources[] = {dir.file("photos/sea.jpg"), dir.file("photos/notes.txt"),
                                   dir.file("photos/hill.png"), dir.file("more/sea.bmp"),
                                   dir.file("photos/small.bmp")};
    std::string args = "--overlap-x 12 --format png --output-dir " + quoted(tiles);
    for (const std::string& source : sources)
        args += " " + quoted(source);
    const CliRun batch = run_cli(dir, args);
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.out, "");  // no progress line off a terminal
    for (const std::string& expected :
         {sources[1] + ": Ошибка (IMGLD): Не удалось установить тип файла:\n\n" + sources[1] + "\n",
          sources[3] + ": the tile of " + sources[0] + " has the name " + tiles +
              "/sea.png already\n",
          sources[4] + ": horizontal overlap: must be a whole number above 0 and below the "
                       "width\n"}) {
        EXPECT_NE(batch.err.find(expected), std::string::npos) << batch.err;
    }
    EXPECT_EQ(std::count(batch.err.begin(), batch.err.end(), '\n'), 5) << batch.err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tiles),
                            std::filesystem::directory_iterator()),
              2);
    for (const char* name : {"sea", "hill"}) {
        const std::string single = dir.file(std::string(name) + ".png");
        const std::string source =
            dir.file("photos/" + std::string(name) + (name[0] == 's' ? ".jpg" : ".png"));
        const CliRun run = run_cli(dir, "--overlap-x 12 " + quoted(source) + " " + quoted(single));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_file(tiles + "/" + name + ".png"), read_file(single)) << name;
    }

    const CliRun fine = run_cli(dir, "--output-dir " + quoted(tiles) + " " + quoted(sources[2]));
    EXPECT_EQ(fine.status, 0) << fine.err;
    EXPECT_EQ(fine.err, "");
    EXPECT_EQ(bmp_size(tiles + "/hill.bmp"), (Size{20, 10}));
}

TEST(TilomatCli, UsageOnHelpAndOnMalformedCommandLines) {
    TempDir dir;
    const CliRun help = run_cli(dir, "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: tilomat-cli", 0), 0u);
    const CliRun half = run_cli(dir, "--width 10 a.bmp b.bmp");
    EXPECT_EQ(half.status, 1);
    EXPECT_NE(half.err.find("--width and --height go together"), std::string::npos);
    EXPECT_NE(half.err.find("Usage: tilomat-cli"), std::string::npos);
}

}  // namespace
}  // namespace tilomat
