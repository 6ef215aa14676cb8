// Writes the seed files of the loader harness: each is the naming byte followed by a small
// source of one kind.

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <fstream>
#include <string>

#include "codings/frame_encoders.h"
#include "container/image_container.h"
#include "images/image.h"
#include "support/avi_bytes.h"
#include "support/bmp_bytes.h"
#include "support/picture_files.h"

namespace {

using namespace tilomat;

// The kind goes out as one raw byte, not a digit. The loader harness strips it and takes it modulo
// 3 to name the rest: 0 gives .avi, 1 .bmp and 2 .img.
void write_seed(const std::string& folder, const std::string& name, char kind,
                const std::string& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary) << kind << bytes;
}

// x and the frame set the low byte, y the middle one: frame 1 at x = 2, y = 3 gives 49, 90 and
// 0x50, so 0x505A31. On an 8 × 8 picture x * 20 is at most 140, so the low byte does not spill
// over before frame 13.
uint32_t scene(int32_t frame, int32_t x, int32_t y) {
    return static_cast<uint32_t>((x * 20 + frame * 9) | (y * 30) << 8 | 0x50 << 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    write_seed(folder, "bmp24", 1, testing::bmp_bytes({.width = 6, .height = 5}));
    write_seed(folder, "bmp565", 1,
               testing::bmp_bytes({.width = 5,
                                   .height = 3,
                                   .bits = 16,
                                   .compression = 3,
                                   .masks = true,
                                   .red_mask = 0xF800,
                                   .green_mask = 0x07E0,
                                   .blue_mask = 0x1F}));
    // BMP kinds for the picture decoders, and a photo.
    write_seed(folder, "bmp8", 1, testing::bmp_bytes({.width = 6, .height = 5, .bits = 8}));
    write_seed(folder, "bmp-top-down", 1, testing::bmp_bytes({.width = 3, .height = -2}));
    // A JPEG under kind 1: the harness saves it with a .bmp ending, so the loader meets contents
    // its name does not tell.
    write_seed(folder, "photo.jpg", 1,
               testing::picture_file("mjpeg",
                                     {AV_PIX_FMT_RGB24, 4, 2, std::vector<uint8_t>(24, 0x78), {}}));

    // The negative height means rows stored top-down; the second frame's empty chunk is a dropped
    // frame.
    testing::AviSpec raw{.width = 4, .height = -4};
    raw.frames = {
        {testing::raw_rows(4, 4, 24,
                           [](int32_t x, int32_t y) { return static_cast<uint32_t>(x * 60 + y); })},
        {""}};
    write_seed(folder, "raw.avi", 0, testing::avi_bytes(raw));
    testing::AviSpec cinepak{.width = 8, .height = 8, .compression = testing::fourcc("cvid")};
    cinepak.frames = testing::cinepak_frames(8, 8, 4, 2, scene);
    write_seed(folder, "cinepak.avi", 0, testing::avi_bytes(cinepak));

    // Filled by position, so the order must follow the record's fields. Twelve indices and twelve
    // mask bits cover its 6 × 2 pixels.
    tools::ImageRecord record{
        1, 6, 2, 2, Image::kOwnCoding, 0, Image::kCodedMask, Image::kMasked, 0xF0000};
    tools::Frame frame;
    // Low byte first this is 0x001F, the palette's first colour.
    frame.key_color = tools::Bytes{0x1F, 0};
    frame.mask = tools::encode_mask(std::vector<bool>(12, true));
    frame.data =
        tools::encode_indexed(2, {0x001F, 0x07E0, 0xF800}, {0, 1, 2, 2, 1, 0, 0, 1, 2, 2, 1, 0});
    const tools::Bytes picture = tools::image_container(record, {frame, frame});
    write_seed(folder, "picture.img", 2, std::string(picture.begin(), picture.end()));
    return 0;
}
