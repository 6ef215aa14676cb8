#include "tile/deep_blend.h"

#include <cstring>

#include "raster/row_bands.h"

namespace tilomat {

namespace {

using Wide = unsigned __int128;

// round(n / d), halves up, for n <= 65535 * d and d < 2^32, by multiplying with a reciprocal
// instead of dividing: (2n + d + 0.5) / 2d lies at least 2^-34 away from an integer, far more than
// the rounding error of the product (below 2^-35 for results below 2^17), so truncating it is
// exact.
class RoundedDivider {
  public:
    explicit RoundedDivider(uint64_t d) : d_(d), reciprocal_(0.5 / static_cast<double>(d)) {}
    uint64_t operator()(uint64_t n) const {
        return static_cast<uint64_t>((static_cast<double>(2 * n + d_) + 0.5) * reciprocal_);
    }

  private:
    uint64_t d_;
    double reciprocal_;
};

// round(n / d) by division, for sums too wide for the reciprocal.
template <typename N>
struct WideDivider {
    N d;
    N operator()(N n) const { return (n + d / 2) / d; }
};

// One pixel of C channels of type T from up to three pixels weighed w[k] / d (the weights sum to
// d, which divide rounds by), each channel rounded once. N is an unsigned type that holds
// d * 65535^2.
template <typename T, int C, typename N, typename Divide>
void mix(const T* const* from, const N* w, int n, const Divide& divide, T* out) {
    constexpr bool kAlpha = C == 2 || C == 4;
    constexpr int kColours = kAlpha ? C - 1 : C;
    N alpha = 0;
    if constexpr (kAlpha) {
        for (int k = 0; k < n; ++k)
            alpha += w[k] * from[k][kColours];
        out[kColours] = static_cast<T>(divide(alpha));
    }
    for (int c = 0; c < kColours; ++c) {
        N sum = 0;
        if (kAlpha && alpha != 0) {
            for (int k = 0; k < n; ++k)
                sum += w[k] * from[k][kColours] * from[k][c];
            out[c] = static_cast<T>((sum + alpha / 2) / alpha);
        } else {
            for (int k = 0; k < n; ++k)
                sum += w[k] * from[k][c];
            out[c] = static_cast<T>(divide(sum));
        }
    }
}

// The corner's three-way mix over d = X * Y: in 64 bits by the reciprocal while d < 2^32 (the
// sums then stay below 2^64), else in 128 bits by division.
template <typename T, int C>
void mix_corner(const T* const* from, const int64_t* weights, int64_t d, const RoundedDivider& by_d,
                T* out) {
    if (d < (int64_t{1} << 32)) {
        const uint64_t w[3] = {static_cast<uint64_t>(weights[0]), static_cast<uint64_t>(weights[1]),
                               static_cast<uint64_t>(weights[2])};
        mix<T, C>(from, w, 3, by_d, out);
        return;
    }
    const Wide w[3] = {static_cast<Wide>(weights[0]), static_cast<Wide>(weights[1]),
                       static_cast<Wide>(weights[2])};
    mix<T, C>(from, w, 3, WideDivider<Wide>{static_cast<Wide>(d)}, out);
}

// Tile rows first to end - 1 (stored order, bottom row 0), i counted from 1 as the 24-bit blend
// counts: columns j < X fade from the pixel OW columns further right (H) into the pixel itself
// (P), rows i < Y from the row OH rows further on (V); in the corner both fade, and the diagonal
// pixel D joins in, with the weights of the 24-bit blend's two cases taken exactly.
template <typename T, int C>
void blend_rows(const DeepPicture& source, const TileParameters& p, int32_t first, int32_t end,
                DeepPicture& tile) {
    const int64_t X = p.X, Y = p.Y;
    const int32_t ow = p.W - p.X, oh = p.H - p.Y;
    const int32_t strip = p.X - 1 < ow ? p.X - 1 : ow;
    const size_t row_bytes = tile.row_bytes();
    const RoundedDivider by_x(static_cast<uint64_t>(X));
    const RoundedDivider by_xy(static_cast<uint64_t>(X * Y));  // used only below 2^32
    for (int32_t r = first; r < end; ++r) {
        const int64_t i = int64_t{r} + 1;
        const auto* p_row = reinterpret_cast<const T*>(source.stored_row(r));
        auto* out = reinterpret_cast<T*>(tile.stored_row(r));
        const auto pixel = [](auto* row, int64_t c) { return row + C * c; };
        if (i >= Y) {
            for (int32_t c = 0; c < strip; ++c) {
                const int64_t j = c + 1;
                const T* from[2] = {pixel(p_row, c + ow), pixel(p_row, c)};
                const uint64_t w[2] = {static_cast<uint64_t>(X - j), static_cast<uint64_t>(j)};
                mix<T, C>(from, w, 2, by_x, pixel(out, c));
            }
            std::memcpy(pixel(out, strip), pixel(p_row, strip),
                        row_bytes - sizeof(T) * C * static_cast<size_t>(strip));
            continue;
        }
        const auto* v_row = reinterpret_cast<const T*>(source.stored_row(r + oh));
        for (int32_t c = 0; c < strip; ++c) {
            const int64_t j = c + 1;
            const T* P = pixel(p_row, c);
            const T* Hp = pixel(p_row, c + ow);
            const T* Vp = pixel(v_row, c);
            const T* Dp = pixel(v_row, c + ow);
            const int64_t a = (X - j) * Y, b = (Y - i) * X;  // the two fades over X * Y
            if (a >= b) {
                const T* from[3] = {Hp, Dp, P};
                const int64_t w[3] = {a - b, b, j * Y};
                mix_corner<T, C>(from, w, X * Y, by_xy, pixel(out, c));
            } else {
                const T* from[3] = {Dp, Vp, P};
                const int64_t w[3] = {a, b - a, i * X};
                mix_corner<T, C>(from, w, X * Y, by_xy, pixel(out, c));
            }
        }
        const uint64_t w[2] = {static_cast<uint64_t>(Y - i), static_cast<uint64_t>(i)};
        const RoundedDivider by_y(static_cast<uint64_t>(Y));
        for (int32_t c = strip; c < ow; ++c) {
            const T* from[2] = {pixel(v_row, c), pixel(p_row, c)};
            mix<T, C>(from, w, 2, by_y, pixel(out, c));
        }
    }
}

template <typename T>
void blend_rows_of(const DeepPicture& source, const TileParameters& p, int32_t first, int32_t end,
                   DeepPicture& tile) {
    switch (source.format().channels) {
        case 1:
            return blend_rows<T, 1>(source, p, first, end, tile);
        case 2:
            return blend_rows<T, 2>(source, p, first, end, tile);
        case 3:
            return blend_rows<T, 3>(source, p, first, end, tile);
        default:
            return blend_rows<T, 4>(source, p, first, end, tile);
    }
}

}  // namespace

void blend_deep_tile(const DeepPicture& source, const TileParameters& p, DeepPicture& tile) {
    in_row_bands(p.H - p.Y, p.W - p.X, [&](int32_t first, int32_t end) {
        with_sample_type(source.format(), [&]<typename T>(const T*) {
            blend_rows_of<T>(source, p, first, end, tile);
        });
    });
}

}  // namespace tilomat
