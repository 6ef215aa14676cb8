/*
 * Allocates pictures of 8-bit or 16-bit samples, changes their depth and builds them from 24-bit
 * rasters. A raster is first turned into an 8-bit picture, which with_depth then widens if needed.
 */
#include "raster/deep_picture.h"

#include <cerrno>
#include <new>
#include <utility>

#include "foundation/errors.h"
#include "streams/large_pages.h"

namespace tilomat {

// Both factors are widened before multiplying, so large pictures do not overflow 32 bits.
DeepPicture::DeepPicture(DeepFormat format, Size size)
    : format_(format),
      size_(size),
      row_bytes_(static_cast<size_t>(format.pixel_bytes()) * static_cast<size_t>(size.width)) {
    try {
        bytes_ = std::make_unique_for_overwrite<uint8_t[]>(row_bytes_ *
                                                           static_cast<size_t>(size.height));
    } catch (const std::bad_alloc&) {
        throw_system_code(ENOMEM);
    }
    // A deep picture is filled whole at once, by a decoder, a resample or a blend: large pages
    // spare it a page fault for every 4 KiB of its first touch.
    advise_large_pages(bytes_.get(), row_bytes_ * static_cast<size_t>(size.height));
}

// Any depth other than 16 is written as 8-bit samples, so bits must be 8 or 16. Alpha is scaled
// like the other channels.
DeepPicture with_depth(DeepPicture picture, int32_t bits) {
    const DeepFormat from = picture.format();
    if (from.bits == bits) return picture;
    DeepPicture to({from.channels, bits}, picture.size());
    const size_t samples =
        static_cast<size_t>(from.channels) * static_cast<size_t>(picture.size().width);
    for (int32_t v = 0; v < picture.size().height; ++v) {
        if (bits == 16) {
            const uint8_t* in = picture.row(v);
            auto* out = reinterpret_cast<uint16_t*>(to.row(v));
            for (size_t i = 0; i < samples; ++i)
                out[i] = static_cast<uint16_t>(in[i] * 257);
        } else {
            const auto* in = reinterpret_cast<const uint16_t*>(picture.row(v));
            uint8_t* out = to.row(v);
            // Adding half the divisor rounds to nearest: 1000 gives 287767 / 65535 = 4. Widened
            // samples come back exactly, as 128 becomes 32896 and then 128 again.
            for (size_t i = 0; i < samples; ++i)
                out[i] = static_cast<uint8_t>((in[i] * 255u + 32767u) / 65535u);
        }
    }
    return to;
}

DeepPicture deep_of_rgb24(const uint8_t* rows, int32_t stride, Size size, int32_t bits) {
    DeepPicture narrow({3, 8}, size);
    for (int32_t r = 0; r < size.height; ++r) {
        const uint8_t* in = rows + static_cast<ptrdiff_t>(r) * stride;
        // Turns the rows over: in a picture of height 3, input row 0 lands in row 2, the lowest.
        uint8_t* out = narrow.stored_row(r);
        for (int32_t x = 0; x < size.width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    // A DeepPicture owns its samples through a unique_ptr and cannot be copied, hence the move.
    return with_depth(std::move(narrow), bits);
}

}  // namespace tilomat
