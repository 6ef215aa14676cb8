#include "raster/deep_resample.h"

#include <cerrno>
#include <new>
#include <vector>

#include "foundation/errors.h"
#include "raster/resample_taps.h"
#include "raster/row_bands.h"

namespace tilomat {

namespace {

// A sample times a weight of 2^22 fits 32 bits for 8-bit samples only.
template <typename T>
using Acc = std::conditional_t<sizeof(T) == 1, uint32_t, uint64_t>;

template <typename T, int C>
void resample_band(const DeepPicture& source, const RowTaps& columns, const AxisTaps& rows,
                   int32_t from, int32_t to, DeepPicture& out) {
    const size_t values = static_cast<size_t>(C) * static_cast<size_t>(out.size().width);
    std::vector<T> resampled(values);
    std::vector<Acc<T>> sum(values);
    for (int32_t j = from; j < to; ++j) {
        std::fill(sum.begin(), sum.end(), Acc<T>{0});
        for (int32_t k = rows.first[static_cast<size_t>(j)];
             k < rows.first[static_cast<size_t>(j) + 1]; ++k) {
            const auto* row =
                reinterpret_cast<const T*>(source.row(rows.source[static_cast<size_t>(k)]));
            resample_row<T, C, Acc<T>>(row, columns, out.size().width, resampled.data());
            const Acc<T> w = rows.weight[static_cast<size_t>(k)];
            for (size_t i = 0; i < values; ++i)
                sum[i] += w * resampled[i];
        }
        auto* line = reinterpret_cast<T*>(out.row(j));
        for (size_t i = 0; i < values; ++i)
            line[i] = static_cast<T>(sum[i] >> 22);
    }
}

template <typename T>
void resample_band_of(const DeepPicture& source, const RowTaps& columns, const AxisTaps& rows,
                      int32_t from, int32_t to, DeepPicture& out) {
    switch (source.format().channels) {
        case 1:
            return resample_band<T, 1>(source, columns, rows, from, to, out);
        case 2:
            return resample_band<T, 2>(source, columns, rows, from, to, out);
        case 3:
            return resample_band<T, 3>(source, columns, rows, from, to, out);
        default:
            return resample_band<T, 4>(source, columns, rows, from, to, out);
    }
}

}  // namespace

DeepPicture resample_deep(const DeepPicture& source, Size to) {
    DeepPicture out(source.format(), to);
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
    return out;
}

}  // namespace tilomat
