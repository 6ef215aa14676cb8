// Writes the seed files of the pictures harness: small pictures in each file format, made by the
// FFmpeg encoders, among them a photo turned by its EXIF orientation and BMP files of the kinds
// that the picture decoders read.

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <fstream>
#include <string>

#include "support/picture_files.h"

namespace {

using tilomat::testing::picture_file;
using tilomat::testing::PictureSpec;

PictureSpec scene(int format, int32_t width, int32_t height, int bytes_per_pixel) {
    PictureSpec p{format, width, height, {}, {}};
    for (int32_t i = 0; i < width * height * bytes_per_pixel; ++i)
        p.rows.push_back(static_cast<uint8_t>(i * 37 + i / (width * bytes_per_pixel) * 11));
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
    };
    const PictureSpec rgb = scene(AV_PIX_FMT_RGB24, 16, 12, 3);
    write("rgb.png", picture_file("png", rgb));
    write("deep-alpha.png", picture_file("png", scene(AV_PIX_FMT_RGBA64BE, 5, 4, 8)));
    write("grey-alpha.png", picture_file("png", scene(AV_PIX_FMT_YA8, 7, 3, 2)));
    PictureSpec palette = scene(AV_PIX_FMT_PAL8, 6, 5, 1);
    for (uint32_t i = 0; i < 256; ++i)
        palette.palette.push_back(i * 0x01030507u);
    write("palette.png", picture_file("png", palette));
    write("photo.jpg", picture_file("mjpeg", rgb));
    write("turned.jpg", tilomat::testing::with_exif_orientation(picture_file("mjpeg", rgb), 6));
    write("palette.gif", picture_file("gif", palette));
    write("lossless.webp", picture_file("libwebp", rgb, "lossless=1"));
    write("lossy.webp", picture_file("libwebp", rgb));
    write("rgb.tiff", picture_file("tiff", rgb));
    write("rgb.tga", picture_file("targa", rgb));
    // One grey: a run-length TGA of long runs rather than of raw packets.
    const PictureSpec grey{AV_PIX_FMT_RGB24, 16, 12, std::vector<uint8_t>(16 * 12 * 3, 0x80), {}};
    write("runs.tga", picture_file("targa", grey));
    write("rgb.ppm", picture_file("ppm", rgb));
    write("grey.pgm", picture_file("pgm", scene(AV_PIX_FMT_GRAY8, 9, 4, 1)));
    // BMP kinds read by the picture decoders rather than in place.
    write("palette.bmp", picture_file("bmp", palette));
    write("bits.bmp", picture_file("bmp", scene(AV_PIX_FMT_MONOBLACK, 16, 3, 1)));
    write("alpha.bmp", picture_file("bmp", scene(AV_PIX_FMT_BGRA, 5, 4, 4)));
    write("rgb444.bmp", picture_file("bmp", scene(AV_PIX_FMT_RGB444LE, 6, 3, 2)));
    return 0;
}
