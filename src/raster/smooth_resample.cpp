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

// The plans of one call, shared read-only by every piece of the destination.
struct ResampleJob {
    PixelFormat format;
    int32_t sw, dw;
    RowTaps columns;
    AxisTaps rows;
};

// How the destination is shared out among the threads: in bands of rows, each cut into strips of
// columns where there are too few rows to go round (a destination a few rows high and very wide).
// The work grows with the longer of the source and the destination on each axis, so a small
// destination from a large source is shared out too.
struct Pieces {
    int32_t rows = 1, columns = 1;

    Pieces(int32_t dw, int32_t dh, int32_t sw, int32_t sh) {
        constexpr int32_t kLinesPerPiece = 32;  // fewer rows or columns are not worth a thread
        if (int64_t{std::max(dw, sw)} * std::max(dh, sh) < (1 << 16)) return;
        const int32_t most = most_band_threads();
        rows = std::clamp(dh / kLinesPerPiece, 1, most);
        columns = std::clamp(dw / kLinesPerPiece, 1, most / rows);
    }
    int32_t count() const { return rows * columns; }
};

// The working memory of one piece: a strip of destination columns in a band of rows.
struct PieceBuffers {
    int32_t first = 0, end = 0;           // the strip's destination columns
    int32_t reach = 0, reach_end = 0;     // and the source columns their taps reach
    std::vector<uint8_t> expanded;        // one source row in 24 bits (16-bit sources)
    std::vector<uint8_t> resampled[2];    // two source rows resampled to the strip's columns
    int32_t resampled_row[2] = {-1, -1};  // which source row each one holds
    std::vector<uint32_t> accumulator;    // the strip of one destination row, per channel
};

// The plans and every piece's buffers, taken before any pixel is locked.
ResampleJob make_job(PixelFormat format, int32_t dw, int32_t dh, int32_t sw, int32_t sh,
                     const Pieces& pieces, std::vector<PieceBuffers>& buffers) {
    try {
        ResampleJob job{format, sw, dw, pad_taps(plan_axis(dw, sw), dw, 3), plan_axis(dh, sh)};
        buffers.resize(static_cast<size_t>(pieces.count()));
        for (size_t b = 0; b < buffers.size(); ++b) {
            PieceBuffers& piece = buffers[b];
            const auto strip = static_cast<int32_t>(b) % pieces.columns;
            piece.first = band_start(dw, strip, pieces.columns);
            piece.end = band_start(dw, strip + 1, pieces.columns);
            // A strip's taps rise with the column: its first and last reach the farthest.
            const RowTaps& taps = job.columns;
            if (piece.first < piece.end) {
                const auto count = static_cast<size_t>(taps.count);
                piece.reach = taps.source[static_cast<size_t>(piece.first) * count] / 3;
                piece.reach_end = taps.source[static_cast<size_t>(piece.end) * count - 1] / 3 + 1;
            }
            const size_t values = 3 * static_cast<size_t>(piece.end - piece.first);
            if (format != PixelFormat::Rgb24) piece.expanded.resize(3 * static_cast<size_t>(sw));
            for (auto& row : piece.resampled)
                row.resize(values);
            piece.accumulator.resize(values);
        }
        return job;
    } catch (const std::bad_alloc&) {
        throw_system_code(ENOMEM);
    }
}

// The horizontally resampled form of source row r, computed once while the piece uses it.
const uint8_t* resampled_source_row(const ResampleJob& job, PieceBuffers& piece, const uint8_t* src,
                                    int32_t src_step, int32_t r) {
    for (int slot = 0; slot < 2; ++slot) {
        if (piece.resampled_row[slot] == r) return piece.resampled[slot].data();
    }
    // Rows are asked for in ascending order, so the slot with the lower row is done with.
    const int slot = piece.resampled_row[0] < piece.resampled_row[1] ? 0 : 1;
    const uint8_t* row = src + static_cast<ptrdiff_t>(r) * src_step;
    if (job.format != PixelFormat::Rgb24) {
        // Only the source pixels the strip reaches, in their places.
        const auto from = static_cast<ptrdiff_t>(piece.reach);
        convert_rows(PixelFormat::Rgb24, piece.expanded.data() + 3 * from, 0, job.format,
                     row + bytes_per_pixel(job.format) * from, 0, piece.reach_end - piece.reach, 1);
        row = piece.expanded.data();
    }
    resample_row<uint8_t, 3>(row, job.columns, piece.first, piece.end,
                             piece.resampled[slot].data());
    piece.resampled_row[slot] = r;
    return piece.resampled[slot].data();
}

// The piece's strip of one destination row: the weighted sum of its resampled source rows. The
// first row's products start the sums and, in 24 bits, the last row's are added on the way out,
// so that a row of two source rows (the usual case when growing) takes two passes. The passes
// are plain 32-bit multiply-adds, which the wider vector units of newer processors do eight at a
// time; the function is built for them as well and picked when the program starts.
__attribute__((target_clones("avx2", "default"))) void resample_destination_row(
    const ResampleJob& job, PieceBuffers& piece, const uint8_t* s, int32_t s_step, int32_t j,
    uint8_t* out) {
    const AxisTaps& rows = job.rows;
    const int32_t first = rows.first[static_cast<size_t>(j)];
    const int32_t end = rows.first[static_cast<size_t>(j) + 1];
    const size_t values = piece.accumulator.size();
    uint32_t* acc = piece.accumulator.data();
    const bool store_with_last = job.format == PixelFormat::Rgb24;
    for (int32_t k = first; k < end; ++k) {
        const uint8_t* h =
            resampled_source_row(job, piece, s, s_step, rows.source[static_cast<size_t>(k)]);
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
    store_row(job.format, acc, piece.end - piece.first, out);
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
    const Pieces pieces(dw, dh, sw, sh);
    std::vector<PieceBuffers> buffers;
    const ResampleJob job = make_job(format, dw, dh, sw, sh, pieces, buffers);
    const int32_t pixel = bytes_per_pixel(format);
    with_locked_pixels(*this, {dx, dy, dw, dh}, src, {sx, sy, sw, sh},
                       [&](uint8_t* d, int32_t d_step, const uint8_t* s, int32_t s_step) {
                           run_bands(pieces.count(), [&](int32_t b) {
                               PieceBuffers& piece = buffers[static_cast<size_t>(b)];
                               const int32_t band = b / pieces.columns;
                               const int32_t to = band_start(dh, band + 1, pieces.rows);
                               for (int32_t j = band_start(dh, band, pieces.rows); j < to; ++j) {
                                   uint8_t* row = d + static_cast<ptrdiff_t>(j) * d_step;
                                   resample_destination_row(job, piece, s, s_step, j,
                                                            row + piece.first * pixel);
                               }
                           });
                       });
}

}  // namespace tilomat
