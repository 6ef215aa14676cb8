#include "images/image_record.h"

#include <cstring>

#include "foundation/errors.h"
#include "raster/mask_layout.h"
#include "streams/little_endian.h"

namespace tilomat {

namespace {

constexpr int32_t kRecordSize = 28;

[[noreturn]] void bad_format() {
    throw_error(Text::ru("Неверный формат"), "IMG");
}

int32_t load_i32(const uint8_t* at) {
    return static_cast<int32_t>(load_le32(at));
}

}  // namespace

ImageRecord parse_image_record(const uint8_t* data, int32_t size) {
    if (size != kRecordSize || std::memcmp(data, "IMG.", 4) != 0) bad_format();
    if (data[4] > static_cast<uint8_t>(PixelFormat::Rgb555)) bad_format();
    ImageRecord r{};
    r.format = static_cast<PixelFormat>(data[4]);
    r.width = load_i32(data + 5);
    r.height = load_i32(data + 9);
    r.frame_count = load_i32(data + 13);
    r.compression = data[17];
    r.codec = load_le32(data + 18);
    r.mask_coding = data[22];
    r.transparency = data[23];
    r.frame_rate = load_i32(data + 24);
    if (r.width < 1 || r.height < 1 || r.frame_count < 1) bad_format();
    // Decoders and block copies address every row of a frame with 32-bit sizes; a raster beyond
    // them is no picture this program can hold.
    try {
        r.raw_frame_size = image_size(r.format, r.width, r.height);
    } catch (SystemCode) {
        bad_format();
    }
    // A mask row holds at most as many bytes as a pixel row, so this fits as well.
    r.raw_mask_size = static_cast<int32_t>(mask_stride(r.width) * r.height);
    return r;
}

}  // namespace tilomat
