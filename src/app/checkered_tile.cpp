/*
 * Flattens a tile with alpha to 24 bits for display. lay_over_checkerboard shapes and locks the
 * output and picks the lay_rows for the tile's sample type and channel count; lay_rows then blends
 * in integers, pixel by pixel.
 */
#include "app/checkered_tile.h"

namespace tilomat {

namespace {

template <typename T, int C>
void lay_rows(const DeepPicture& tile, uint8_t* top, int32_t row_step) {
    constexpr uint32_t kMost = sizeof(T) == 1 ? 255 : 65535;
    const Size size = tile.size();
    for (int32_t y = 0; y < size.height; ++y) {
        const auto* in = reinterpret_cast<const T*>(tile.row(y));
        uint8_t* out = top + static_cast<ptrdiff_t>(y) * row_step;
        for (int32_t x = 0; x < size.width; ++x, in += C, out += 3) {
            const bool light = (x / kCheckerSide + y / kCheckerSide) % 2 == 0;
            const uint64_t ground = (light ? kCheckerLight : kCheckerDark) * uint64_t{kMost};
            const uint64_t alpha = in[C - 1];
            for (int k = 0; k < 3; ++k) {
                // Blue, green, red from red, green, blue, or grey.
                const uint64_t colour = in[C == 4 ? 2 - k : 0] * uint64_t{255};
                // Both terms carry kMost twice, which the division takes out, rounding to nearest.
                // With bytes, black at alpha 128 on a light square gives 127. For 16-bit samples
                // the sum needs more than 32 bits.
                const uint64_t sum = colour * alpha + ground * (kMost - alpha);
                out[k] = static_cast<uint8_t>((sum + kMost * kMost / 2) / (kMost * kMost));
            }
        }
    }
}

}  // namespace

void lay_over_checkerboard(const DeepPicture& tile, MemorySurface& out) {
    const Size size = tile.size();
    out.reshape(PixelFormat::Rgb24, size.width, size.height);
    int32_t row_step = 0;
    uint8_t* top = out.lock_pixels(nullptr, row_step);
    with_sample_type(tile.format(), [&]<typename T>(const T*) {
        // Anything but four channels is read as grey and alpha, so the tile must have alpha.
        if (tile.format().channels == 4) {
            lay_rows<T, 4>(tile, top, row_step);
        } else {
            lay_rows<T, 2>(tile, top, row_step);
        }
    });
    out.unlock_pixels({0, 0, -1, -1});
}

}  // namespace tilomat
