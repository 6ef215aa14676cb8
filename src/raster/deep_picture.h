#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/geometry.h"

namespace tilomat {

// The samples of a picture kept at its own depth: 1 (grey), 2 (grey, alpha), 3 (red, green,
// blue) or 4 (red, green, blue, alpha) channels of 8 or 16 bits, interleaved in that order,
// 16-bit ones in the machine's order. Alpha is straight, not premultiplied. Rows lie top row
// first, with no padding; stored_row counts them bottom-up, as the 24-bit rasters are stored.
struct DeepFormat {
    int32_t channels = 3;
    int32_t bits = 8;

    bool has_alpha() const { return channels == 2 || channels == 4; }
    bool grey() const { return channels <= 2; }
    int32_t colour_channels() const { return grey() ? 1 : 3; }
    int32_t pixel_bytes() const { return channels * bits / 8; }
    friend bool operator==(const DeepFormat&, const DeepFormat&) = default;
};

class DeepPicture {
  public:
    DeepPicture() = default;
    // Memory that cannot be had raises the system error ENOMEM; the samples are not cleared.
    DeepPicture(DeepFormat format, Size size);

    DeepFormat format() const { return format_; }
    Size size() const { return size_; }
    size_t row_bytes() const { return row_bytes_; }

    uint8_t* row(int32_t v) { return bytes_.get() + static_cast<size_t>(v) * row_bytes_; }
    const uint8_t* row(int32_t v) const {
        return bytes_.get() + static_cast<size_t>(v) * row_bytes_;
    }
    uint8_t* stored_row(int32_t r) { return row(size_.height - 1 - r); }
    const uint8_t* stored_row(int32_t r) const { return row(size_.height - 1 - r); }
    // The step from one stored row to the next, bottom-up.
    ptrdiff_t stored_step() const { return -static_cast<ptrdiff_t>(row_bytes_); }

  private:
    DeepFormat format_;
    Size size_;
    size_t row_bytes_ = 0;
    std::unique_ptr<uint8_t[]> bytes_;
};

// Calls f with a null pointer of the format's sample type (uint8_t or uint16_t).
template <typename F>
decltype(auto) with_sample_type(DeepFormat format, F&& f) {
    if (format.bits == 16) return f(static_cast<const uint16_t*>(nullptr));
    return f(static_cast<const uint8_t*>(nullptr));
}

// The picture at the given depth: 8 to 16 bits by 257 times each sample, 16 to 8 rounded to
// nearest; one of that depth already is handed back as it is. Channels are kept.
DeepPicture with_depth(DeepPicture picture, int32_t bits);

// A 24-bit raster's rows (bottom-up blue, green, red, stride bytes apart) as a picture of three
// channels of the given depth.
DeepPicture deep_of_rgb24(const uint8_t* rows, int32_t stride, Size size, int32_t bits);

}  // namespace tilomat
