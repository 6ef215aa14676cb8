#include "raster/deep_resample.h"

#include <cerrno>
#include <new>
#include <vector>

#include "foundation/errors.h"
#include "raster/resample_taps.h"
#include "raster/row_bands.h"

namespace tilomat {

namespace {

// A sample times a weight of 2^22 fits 32 bits for 8-bit samples only, and not when it is
// weighed by alpha as well.
template <typename T, int C>
using Acc = std::conditional_t<sizeof(T) == 1 && !kHasAlpha<C>, uint32_t, uint64_t>;

// The horizontally resampled form of source row r, kept in one of two slots while the band's
// destination rows use it: rows are asked for in ascending order, so the slot with the lower row
// is done with.
template <typename T, int C>
struct ResampledRows {
    std::vector<T> rows[2];
    int32_t held[2] = {-1, -1};

    const T* row(const DeepPicture& source, const RowTaps& columns, int32_t width, int32_t r) {
        for (int slot = 0; slot < 2; ++slot) {
            if (held[slot] == r) return rows[slot].data();
        }
        const int slot = held[0] < held[1] ? 0 : 1;
        rows[slot].resize(static_cast<size_t>(C) * static_cast<size_t>(width));
        resample_row<T, C, Acc<T, C>>(reinterpret_cast<const T*>(source.row(r)), columns, 0, width,
                                      rows[slot].data());
        held[slot] = r;
        return rows[slot].data();
    }
};

// The vertical pass of a picture with alpha: colour weighed by it, each pixel finished apart.
template <typename T, int C>
void resample_band_with_alpha(const DeepPicture& source, const RowTaps& columns,
                              const AxisTaps& rows, int32_t from, int32_t to, DeepPicture& out) {
    const int32_t width = out.size().width;
    const size_t values = static_cast<size_t>(C) * static_cast<size_t>(width);
    ResampledRows<T, C> resampled;
    std::vector<uint64_t> plain(values), weighed(values);
    for (int32_t j = from; j < to; ++j) {
        std::fill(plain.begin(), plain.end(), uint64_t{0});
        std::fill(weighed.begin(), weighed.end(), uint64_t{0});
        for (int32_t k = rows.first[static_cast<size_t>(j)];
             k < rows.first[static_cast<size_t>(j) + 1]; ++k) {
            const T* h = resampled.row(source, columns, width, rows.source[static_cast<size_t>(k)]);
            const uint64_t w = rows.weight[static_cast<size_t>(k)];
            for (size_t i = 0; i < values; i += C) {
                const uint64_t wa = w * h[i + C - 1];
                for (int c = 0; c < C; ++c)
                    plain[i + static_cast<size_t>(c)] += w * h[i + static_cast<size_t>(c)];
                for (int c = 0; c < C - 1; ++c)
                    weighed[i + static_cast<size_t>(c)] += wa * h[i + static_cast<size_t>(c)];
            }
        }
        auto* line = reinterpret_cast<T*>(out.row(j));
        for (size_t i = 0; i < values; i += C)
            finish_pixel<T, C, uint64_t>(&plain[i], &weighed[i], line + i);
    }
}

template <typename T, int C>
void resample_band(const DeepPicture& source, const RowTaps& columns, const AxisTaps& rows,
                   int32_t from, int32_t to, DeepPicture& out) {
    const int32_t width = out.size().width;
    const size_t values = static_cast<size_t>(C) * static_cast<size_t>(width);
    ResampledRows<T, C> resampled;
    std::vector<Acc<T, C>> sum(values);
    for (int32_t j = from; j < to; ++j) {
        const int32_t first = rows.first[static_cast<size_t>(j)];
        const int32_t end = rows.first[static_cast<size_t>(j) + 1];
        auto* line = reinterpret_cast<T*>(out.row(j));
        // The first row's products start the sums and the last row's are added on the way out,
        // so that a row of two source rows (the usual case when growing) takes two passes.
        for (int32_t k = first; k < end; ++k) {
            const T* h = resampled.row(source, columns, width, rows.source[static_cast<size_t>(k)]);
            const uint32_t w = rows.weight[static_cast<size_t>(k)];
            if (k == end - 1) {
                for (size_t i = 0; i < values; ++i) {
                    const Acc<T, C> before = k == first ? 0 : sum[i];
                    line[i] = static_cast<T>((before + Acc<T, C>{w} * h[i]) >> 22);
                }
            } else if (k == first) {
                for (size_t i = 0; i < values; ++i)
                    sum[i] = Acc<T, C>{w} * h[i];
            } else {
                for (size_t i = 0; i < values; ++i)
                    sum[i] += Acc<T, C>{w} * h[i];
            }
        }
    }
}

template <typename T>
void resample_band_of(const DeepPicture& source, const RowTaps& columns, const AxisTaps& rows,
                      int32_t from, int32_t to, DeepPicture& out) {
    switch (source.format().channels) {
        case 1:
            return resample_band<T, 1>(source, columns, rows, from, to, out);
        case 2:
            return resample_band_with_alpha<T, 2>(source, columns, rows, from, to, out);
        case 3:
            return resample_band<T, 3>(source, columns, rows, from, to, out);
        default:
            return resample_band_with_alpha<T, 4>(source, columns, rows, from, to, out);
    }
}

}  // namespace

void resample_deep(const DeepPicture& source, DeepPicture& out) {
    const Size to = out.size();
    RowTaps columns;
    AxisTaps rows;
    try {
        columns =
            pad_taps(plan_axis(to.width, source.size().width), to.width, source.format().channels);
        rows = plan_axis(to.height, source.size().height);
    } catch (const std::bad_alloc&) {
        throw_system_code(ENOMEM);
    }
    in_row_bands(to.height, to.width, [&](int32_t from, int32_t end) {
        with_sample_type(source.format(), [&]<typename T>(const T*) {
            resample_band_of<T>(source, columns, rows, from, end, out);
        });
    });
}

DeepPicture resample_deep(const DeepPicture& source, Size to) {
    DeepPicture out(source.format(), to);
    resample_deep(source, out);
    return out;
}

}  // namespace tilomat
