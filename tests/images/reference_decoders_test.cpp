// Our decodes beside the reference tools' decodes of the same files: libjpeg-turbo's djpeg for
// JPEG, ImageMagick's convert for the lossless formats. Both must give the same bytes.

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <tuple>

#include "images/still_image.h"
#include "support/picture_files.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::shell_quoted;
using testing::TempDir;

// A picture as red, green, blue bytes, top row first.
struct Rgb {
    int32_t width = 0, height = 0;
    std::string bytes;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

void run(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A PPM (P6) or PGM (P5) file of 8-bit samples, the grey one widened to colour.
Rgb read_pnm(const std::string& path) {
    const std::string file = testing::read_file(path);
    std::istringstream in(file);
    std::string magic;
    int maximum = 0;
    Rgb rgb;
    in >> magic >> rgb.width >> rgb.height >> maximum;
    const std::string samples = file.substr(static_cast<size_t>(in.tellg()) + 1);
    if (magic == "P6") {
        rgb.bytes = samples;
    } else {
        for (char grey : samples)
            rgb.bytes.append(3, grey);
    }
    EXPECT_TRUE((magic == "P6" || magic == "P5") && maximum == 255) << path;
    EXPECT_EQ(rgb.bytes.size(), 3 * static_cast<size_t>(rgb.width) * rgb.height) << path;
    return rgb;
}

Rgb decoded(const std::string& path) {
    GlobalMemory memory;
    testing::fill_memory(memory, testing::read_file(path));
    StillImage image(memory);
    Rgb rgb{image.get_size().width, image.get_size().height, {}};
    int32_t step = 0;
    const uint8_t* top = image.lock_pixels(nullptr, step);
    for (int32_t y = 0; y < rgb.height; ++y) {
        const uint8_t* p = top + static_cast<ptrdiff_t>(y) * step;
        for (int32_t x = 0; x < rgb.width; ++x, p += 3)
            rgb.bytes +=
                {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
    }
    return rgb;
}

// A 61 x 37 picture (sizes that fill no coded block) of sharp colour edges over smooth ramps,
// where upsampling and rounding show.
std::string test_ppm() {
    const int32_t width = 61, height = 37;
    std::string ppm = "P6\n61 37\n255\n";
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const bool block = (x / 5 + y / 3) % 3 == 0;
            ppm += static_cast<char>(block ? 230 : x * 4);
            ppm += static_cast<char>(block ? 20 : y * 6 + x);
            ppm += static_cast<char>(block ? 40 + x : 255 - y * 5);
        }
    }
    return ppm;
}

class ReferenceDecoders : public ::testing::Test {
  protected:
    ReferenceDecoders() { testing::write_file(source, test_ppm()); }

    TempDir dir;
    const std::string source = dir.file("source.ppm");
};

TEST_F(ReferenceDecoders, JpegDecodesToDjpegsBytes) {
    const std::string q = shell_quoted(source);
    const std::pair<const char*, std::string> cases[] = {
        {"4:2:0", "cjpeg -quality 85 -sample 2x2 " + q},
        {"4:2:2", "cjpeg -quality 85 -sample 2x1 " + q},
        {"4:4:0", "cjpeg -quality 85 -sample 1x2 " + q},
        {"4:4:4", "cjpeg -quality 85 -sample 1x1 " + q},
        {"grey", "cjpeg -quality 85 -grayscale " + q},
        {"progressive", "cjpeg -quality 85 -progressive " + q},
        {"arithmetic coding", "cjpeg -quality 85 -arithmetic " + q},
        {"restart markers", "cjpeg -quality 85 -restart 1 " + q},
        {"CMYK", "convert " + q + " -colorspace CMYK -quality 85 jpeg:-"},
    };
    for (const auto& [what, make] : cases) {
        const std::string jpeg = dir.file("picture.jpg"), reference = dir.file("djpeg.pnm");
        run(make + " > " + shell_quoted(jpeg));
        run("djpeg -pnm " + shell_quoted(jpeg) + " > " + shell_quoted(reference));
        const Rgb ours = decoded(jpeg);
        EXPECT_EQ(ours.width, 61) << what;
        EXPECT_TRUE(ours == read_pnm(reference)) << what;
    }
}

// The test picture as an FFmpeg encoder writes it.
std::string encoded(const std::string& encoder, const std::string& options = {}) {
    const std::string ppm = test_ppm();
    return testing::picture_file(
        encoder, {AV_PIX_FMT_RGB24, 61, 37, {ppm.begin() + 13, ppm.end()}, {}}, options);
}

TEST_F(ReferenceDecoders, LosslessFormatsDecodeToConvertsPixels) {
    // Files that convert writes (the options, then the format) or, for TGA, FFmpeg's encoder:
    // convert writes its TGA rows top row first but marks them as bottom row first, and reads
    // any TGA as top row first.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"png", "", "png24"},
        {"palette png", "-colors 200", "png8"},
        {"grey png", "-colorspace gray", "png"},
        {"16-bit png", "-depth 16", "png48"},
        {"lossless webp", "-define webp:lossless=true", "webp"},
        {"tiff", "-compress none", "tiff"},
        {"deflated tiff", "-compress zip", "tiff"},
        {"ppm", "", "ppm"},
        {"plain pgm", "-colorspace gray -compress none", "pgm"},
        {"tga", nullptr, ""},
        {"run-length tga", nullptr, "rle=1"},
    };
    for (const auto& [what, options, format] : cases) {
        const std::string picture = dir.file("picture"), reference = dir.file("convert.ppm");
        if (options != nullptr) {
            run("convert " + shell_quoted(source) + " " + options + " " + format + ":" +
                shell_quoted(picture));
        } else {
            testing::write_file(picture, encoded("targa", format));
        }
        run("convert " + std::string(options != nullptr ? format : "tga") + ":" +
            shell_quoted(picture) + " -depth 8 ppm:" + shell_quoted(reference));
        EXPECT_TRUE(decoded(picture) == read_pnm(reference)) << what;
    }
}

}  // namespace
}  // namespace tilomat
