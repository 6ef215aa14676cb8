#include "tile/deep_cut.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "raster/row_bands.h"
#include "tile/band_split.h"

namespace tilomat {

namespace {

constexpr uint32_t kFull = 65535;

template <typename T>
const T* first_row(const DeepPicture& picture) {
    return reinterpret_cast<const T*>(picture.stored_row(0));
}

template <typename T>
T* first_row(DeepPicture& picture) {
    return reinterpret_cast<T*>(picture.stored_row(0));
}

// The step from one stored row to the next, in samples.
template <typename T>
ptrdiff_t step(const DeepPicture& picture) {
    return picture.stored_step() / static_cast<ptrdiff_t>(sizeof(T));
}

// A sample at 16 bits.
template <typename T>
uint32_t widened(T v) {
    return sizeof(T) == 1 ? v * 257u : v;
}

// round(x / 65535) for x up to 65535^2, by shifts instead of a division.
uint32_t rounded_share(uint32_t x) {
    const uint32_t t = x + 32768;
    return (t + (t >> 16)) >> 16;
}

template <typename T, int C>
CutPaths cut_as_is(const DeepPicture& source, const TileParameters& p, const CutPaths* paths,
                   DeepPicture& tile) {
    const CutBlendOf<T, C> cut(first_row<T>(source), step<T>(source), p, paths);
    in_row_bands(p.H - p.Y, p.W - p.X, [&](int32_t first, int32_t end) {
        cut.rows(first, end, first_row<T>(tile) + first * step<T>(tile), step<T>(tile));
    });
    return cut.paths();
}

// The source's colour weighed by its alpha, all at 16 bits, where the cut reads it: the bands
// and as far around them as their tones reach. The rest is never read, and not made, so that a
// large picture's middle costs no time and no memory.
template <typename T, int C>
DeepPicture premultiplied(const DeepPicture& source, const TileParameters& p) {
    DeepPicture weighed({C, 16}, source.size());
    const int32_t width = source.size().width;
    const int32_t ow = p.W - p.X, oh = p.H - p.Y;
    const int32_t left = std::min(width, p.X + kToneReach), right = std::max(left, ow - kToneReach);
    const auto weigh = [&](int32_t r, int32_t from, int32_t to) {
        const T* in = first_row<T>(source) + r * step<T>(source) + C * from;
        uint16_t* out = first_row<uint16_t>(weighed) + r * step<uint16_t>(weighed) + C * from;
        for (int32_t x = from; x < to; ++x, in += C, out += C) {
            const uint32_t alpha = widened(in[C - 1]);
            for (int32_t c = 0; c < C - 1; ++c)
                out[c] = static_cast<uint16_t>(rounded_share(widened(in[c]) * alpha));
            out[C - 1] = static_cast<uint16_t>(alpha);
        }
    };
    in_row_bands(p.H, width, [&](int32_t first, int32_t end) {
        for (int32_t r = first; r < end; ++r) {
            if (r < p.Y + kToneReach || r >= oh - kToneReach) {
                weigh(r, 0, width);
            } else {
                weigh(r, 0, left);
                weigh(r, right, width);
            }
        }
    });
    return weighed;
}

// count pixels cut weighed by alpha at 16 bits, straight again at T's depth. The colour is
// divided by the alpha before that is clamped, so that an alpha beyond its range does not shift
// the colour.
template <typename T, int C>
void straighten(const float* weighed, int32_t count, T* out) {
    constexpr float kMost = std::numeric_limits<T>::max();
    constexpr float kScale = kMost / kFull;
    for (int32_t x = 0; x < count; ++x, weighed += C, out += C) {
        const float alpha = weighed[C - 1];
        for (int32_t c = 0; c < C - 1; ++c) {
            const float share = alpha <= 0 ? 0.0f : std::clamp(weighed[c] / alpha, 0.0f, 1.0f);
            out[c] = static_cast<T>(share * kMost + 0.5f);
        }
        out[C - 1] = static_cast<T>(std::clamp(alpha * kScale, 0.0f, kMost) + 0.5f);
    }
}

template <typename T, int C>
CutPaths cut_with_alpha(const DeepPicture& source, const TileParameters& p, const CutPaths* paths,
                        DeepPicture& tile) {
    const DeepPicture weighed = premultiplied<T, C>(source, p);
    const CutBlendOf<uint16_t, C, float> cut(first_row<uint16_t>(weighed), step<uint16_t>(weighed),
                                             p, paths);
    // Only the bands are straightened: the rest is the source's own samples, not their weighed
    // ones divided again, which would lose the colour of faint pixels.
    const int32_t ow = p.W - p.X;
    const size_t length = C * static_cast<size_t>(ow);
    in_row_bands(p.H - p.Y, ow, [&](int32_t first, int32_t end) {
        std::vector<float> row(length);
        for (int32_t r = first; r < end; ++r) {
            cut.bands(r, r + 1, row.data(), 0);
            const int32_t blended = r < cut.foot_rows() ? ow : cut.side_columns();
            T* out = first_row<T>(tile) + r * step<T>(tile);
            straighten<T, C>(row.data(), blended, out);
            const T* own = first_row<T>(source) + r * step<T>(source);
            std::copy(own + C * blended, own + length, out + C * blended);
        }
    });
    return cut.paths();
}

}  // namespace

CutPaths cut_deep_tile(const DeepPicture& source, const TileParameters& p, const CutPaths* paths,
                       DeepPicture& tile) {
    return with_sample_type(source.format(), [&]<typename T>(const T*) {
        switch (source.format().channels) {
            case 1:
                return cut_as_is<T, 1>(source, p, paths, tile);
            case 2:
                return cut_with_alpha<T, 2>(source, p, paths, tile);
            case 3:
                return cut_as_is<T, 3>(source, p, paths, tile);
            default:
                return cut_with_alpha<T, 4>(source, p, paths, tile);
        }
    });
}

}  // namespace tilomat
