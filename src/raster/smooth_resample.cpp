// The smoothing resample: area averaging where an axis shrinks, linear interpolation where it
// grows, in integer fixed point and through 24-bit colour whatever the surfaces' format.
//
// Both axes follow one rule, so each is planned once per call as a list of taps (source index,
// weight) per destination index, weights in units where 2^22 is a whole pixel. A destination
// pixel is then (sum of weight * source) >> 22 horizontally, and the same again vertically over
// the horizontally resampled rows, which is exactly the per-pixel walk with accumulators that the
// rule describes, with each source row expanded and resampled once.

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

#include "foundation/errors.h"
#include "raster/locked_pixels.h"
#include "raster/resample_taps.h"
#include "raster/row_bands.h"
#include "raster/surface.h"

namespace tilomat {

namespace {

void store_row(PixelFormat format, const uint32_t* acc, int32_t dw, uint8_t* out) {
    if (format == PixelFormat::Rgb24) {
        for (int32_t i = 0; i < 3 * dw; ++i)
            out[i] = static_cast<uint8_t>(acc[i] >> 22);
        return;
    }
    for (int32_t j = 0; j < dw; ++j, acc += 3, out += 2) {
        const uint32_t b = acc[0], g = acc[1], r = acc[2];
        const uint32_t word = format == PixelFormat::Rgb565
                                  ? ((g >> 19) & 0x7E0) + ((r >> 14) & 0xF800) + (b >> 25)
                                  : ((g >> 20) & 0x3E0) + ((r >> 15) & 0x7C00) + (b >> 25);
        out[0] = static_cast<uint8_t>(word);
        out[1] = static_cast<uint8_t>(word >> 8);
    }
}

// The plans of one call, shared read-only by every band of destination rows.
struct ResampleJob {
    PixelFormat format;
    int32_t sw, dw;
    RowTaps columns;
    AxisTaps rows;
};

// The working memory of one band of destination rows.
struct BandBuffers {
    std::vector<uint8_t> expanded;        // one source row in 24 bits (16-bit sources)
    std::vector<uint8_t> resampled[2];    // two horizontally resampled source rows
    int32_t resampled_row[2] = {-1, -1};  // which source row each one holds
    std::vector<uint32_t> accumulator;    // one destination row, per channel
};

// The plans and every band's buffers, taken before any pixel is locked.
ResampleJob make_job(PixelFormat format, int32_t dw, int32_t dh, int32_t sw, int32_t sh,
                     std::vector<BandBuffers>& bands) {
    try {
        ResampleJob job{format, sw, dw, pad_taps(plan_axis(dw, sw), dw, 3), plan_axis(dh, sh)};
        for (BandBuffers& band : bands) {
            if (format != PixelFormat::Rgb24) band.expanded.resize(3 * static_cast<size_t>(sw));
            for (auto& row : band.resampled)
                row.resize(3 * static_cast<size_t>(dw));
            band.accumulator.resize(3 * static_cast<size_t>(dw));
        }
        return job;
    } catch (const std::bad_alloc&) {
        throw_system_code(ENOMEM);
    }
}

// The horizontally resampled form of source row r, computed once while the band uses it.
const uint8_t* resampled_source_row(const ResampleJob& job, BandBuffers& band, const uint8_t* src,
                                    int32_t src_step, int32_t r) {
    for (int slot = 0; slot < 2; ++slot) {
        if (band.resampled_row[slot] == r) return band.resampled[slot].data();
    }
    // Rows are asked for in ascending order, so the slot with the lower row is done with.
    const int slot = band.resampled_row[0] < band.resampled_row[1] ? 0 : 1;
    const uint8_t* row = src + static_cast<ptrdiff_t>(r) * src_step;
    if (job.format != PixelFormat::Rgb24) {
        convert_rows(PixelFormat::Rgb24, band.expanded.data(), 0, job.format, row, 0, job.sw, 1);
        row = band.expanded.data();
    }
    resample_row<uint8_t, 3>(row, job.columns, job.dw, band.resampled[slot].data());
    band.resampled_row[slot] = r;
    return band.resampled[slot].data();
}

// One destination row: the weighted sum of its resampled source rows. The first row's products
// start the sums and, in 24 bits, the last row's are added on the way out, so that a row of two
// source rows (the usual case when growing) takes two passes. The passes are plain 32-bit
// multiply-adds, which the wider vector units of newer processors do eight at a time; the
// function is built for them as well and picked when the program starts.
__attribute__((target_clones("avx2", "default"))) void resample_destination_row(
    const ResampleJob& job, BandBuffers& band, const uint8_t* s, int32_t s_step, int32_t j,
    uint8_t* out) {
    const AxisTaps& rows = job.rows;
    const int32_t first = rows.first[static_cast<size_t>(j)];
    const int32_t end = rows.first[static_cast<size_t>(j) + 1];
    const size_t values = 3 * static_cast<size_t>(job.dw);
    uint32_t* acc = band.accumulator.data();
    const bool store_with_last = job.format == PixelFormat::Rgb24;
    for (int32_t k = first; k < end; ++k) {
        const uint8_t* h =
            resampled_source_row(job, band, s, s_step, rows.source[static_cast<size_t>(k)]);
        const uint32_t w = rows.weight[static_cast<size_t>(k)];
        if (k == end - 1 && store_with_last) {
            if (k == first) {
                for (size_t i = 0; i < values; ++i)
                    out[i] = static_cast<uint8_t>(w * h[i] >> 22);
            } else {
                for (size_t i = 0; i < values; ++i) {
                    out[i] = static_cast<uint8_t>((acc[i] + w * h[i]) >> 22);
                }
            }
            return;
        }
        if (k == first) {
            for (size_t i = 0; i < values; ++i)
                acc[i] = w * h[i];
        } else {
            for (size_t i = 0; i < values; ++i)
                acc[i] += w * h[i];
        }
    }
    store_row(job.format, acc, job.dw, out);
}

}  // namespace

void Surface::raw_stretch_smooth(int32_t dx, int32_t dy, int32_t dw, int32_t dh, Surface& src,
                                 int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
    const PixelFormat format = get_format();
    if (format != src.get_format()) {
        throw_error(Text::ru("COPY: приёмник и получатель имеют разный тип"), "SURF");
    }
    if (!is_valid_format(format))
        throw_error(Text::ru("COPY: неподдерживаемый тип изображения"), "SURF");
    const int32_t count = band_count(dw, dh);
    std::vector<BandBuffers> bands(static_cast<size_t>(count));
    const ResampleJob job = make_job(format, dw, dh, sw, sh, bands);
    with_locked_pixels(*this, {dx, dy, dw, dh}, src, {sx, sy, sw, sh},
                       [&](uint8_t* d, int32_t d_step, const uint8_t* s, int32_t s_step) {
                           run_bands(count, [&](int32_t b) {
                               const int32_t from = band_start(dh, b, count);
                               const int32_t to = band_start(dh, b + 1, count);
                               for (int32_t j = from; j < to; ++j) {
                                   resample_destination_row(job, bands[static_cast<size_t>(b)], s,
                                                            s_step, j,
                                                            d + static_cast<ptrdiff_t>(j) * d_step);
                               }
                           });
                       });
}

}  // namespace tilomat
