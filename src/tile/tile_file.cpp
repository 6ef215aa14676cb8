#include "tile/tile_file.h"

#include <algorithm>
#include <vector>

#include "foundation/deferred_error.h"
#include "foundation/errors.h"
#include "images/bmp_image.h"
#include "images/png_writer.h"
#include "raster/memory_surface.h"
#include "raster/row_bands.h"
#include "streams/file_memory.h"
#include "streams/large_pages.h"
#include "streams/replace_file.h"
#include "streams/source_name.h"
#include "tile/tile_surfaces.h"

namespace tilomat {

namespace {

// Rows are made about this many bytes at a time per band: a buffer that stays in the cache.
constexpr int32_t kChunkBytes = 256 * 1024;
// Each band of a slice is made in this many pieces.
constexpr int32_t kPiecesPerBand = 4;
// With a progress to tell, it is told after about this many bytes of rows.
constexpr int32_t kToldBytes = 4 * 1024 * 1024;

// Makes the rows of a picture of the given size from the top row down, a slice at a time, each
// slice in pieces side by side, so that rows a blend makes last (the cut's bottom band) are asked
// for last: rows first to end - 1 go to at(first), a 24-bit row's bytes apart, each row's
// padding cleared after it (make writes pixel bytes only), then done(first, end) is called on
// this thread. A few pieces a thread, each taken by the next thread free: rows may cost more
// than others (the cut's bottom band's, in the last slice), and a thread may be held up.
template <typename At, typename Done>
void make_from_the_top(Size size, const MakeRows& make, At at, Done done) {
    const int32_t row = stride(PixelFormat::Rgb24, size.width), pixels = 3 * size.width;
    const int32_t slice = tile_slice_rows(size), count = band_count(size.width, size.height);
    const int32_t chunk = (slice + count - 1) / count;
    for (int32_t end = size.height; end > 0; end -= slice) {
        const int32_t first = std::max(0, end - slice), rows = end - first;
        const int32_t bands = std::min(count, (rows + chunk - 1) / chunk);
        const int32_t pieces = std::min(rows, kPiecesPerBand * bands);
        uint8_t* const rows_at = at(first);
        std::vector<DeferredError> errors(static_cast<size_t>(pieces));
        run_pieces(pieces, bands, [&](int32_t i) {
            const int32_t from = band_start(rows, i, pieces), to = band_start(rows, i + 1, pieces);
            errors[static_cast<size_t>(i)].run([&] {
                uint8_t* const out = rows_at + static_cast<ptrdiff_t>(from) * row;
                make(first + from, first + to, out, row);
                for (int32_t r = 0; r < to - from; ++r)
                    std::fill(out + r * row + pixels, out + (r + 1) * row, uint8_t{0});
            });
        });
        for (const DeferredError& error : errors)
            error.rethrow();
        done(first, end);
    }
}

// A BMP file of the picture make draws: the headers, then the rows, each slice made into one
// buffer and written from there by this thread alone: writers of one file wait on each other in
// the kernel, and each more of them made the whole write slower. Written rather than mapped: the
// kernel writes such pages back in about half the time.
void write_bmp(FileMemory& file, Size size, const MakeRows& make, const SaveProgress& progress) {
    const std::vector<uint8_t> headers = bmp_headers(PixelFormat::Rgb24, size.width, size.height);
    const auto offset = static_cast<int32_t>(headers.size());
    const int32_t row = stride(PixelFormat::Rgb24, size.width);
    // The whole length first: the rows are written from the file's end.
    file.resize(offset + image_size(PixelFormat::Rgb24, size.width, size.height));
    file.write(headers.data(), 0, offset);
    // Left as it comes, so that each band's part of it is first touched by its own thread.
    const WorkingBuffer<uint8_t> buffer = working_buffer<uint8_t>(
        static_cast<size_t>(tile_slice_rows(size)) * static_cast<size_t>(row));
    const int32_t told_every = std::max(1, kToldBytes / row);
    int32_t untold = 0;
    make_from_the_top(
        size, make, [&](int32_t) { return buffer.get(); },
        [&](int32_t first, int32_t end) {
            file.write(buffer.get(), offset + first * row, (end - first) * row);
            untold += end - first;
            if (progress && (untold >= told_every || first == 0)) {
                untold = 0;
                progress(static_cast<double>(size.height - first) / size.height);
            }
        });
}

// A PNG file's rows are filtered and compressed together, part by part.
PngRowsDone png_progress(const SaveProgress& progress, int32_t height) {
    if (!progress) return {};
    return [&progress, height](int32_t rows) { progress(static_cast<double>(rows) / height); };
}

}  // namespace

int32_t tile_slice_rows(Size size) {
    const int32_t chunk = std::max(1, kChunkBytes / stride(PixelFormat::Rgb24, size.width));
    return std::min(size.height, band_count(size.width, size.height) * chunk);
}

void write_tile_file(const std::string& file_name, Image& picture, const SaveProgress& progress) {
    if (has_extension(file_name, ".png")) {
        replace_file(file_name, [&](FileMemory& file) {
            write_png(file, picture, png_progress(progress, picture.get_size().height));
        });
        return;
    }
    const Size size = picture.get_size();
    const PixelFormat format = picture.get_format();
    const int32_t row = stride(format, size.width);
    const uint8_t* rows = picture.lock();
    DeferredError error;
    error.run([&] {
        if (picture.size() < image_size(format, size.width, size.height)) {
            throw_error(Text::ru("Неверный формат"), "IMG");
        }
        write_tile_bands(
            file_name, size,
            [&](int32_t first, int32_t end, uint8_t* out, int32_t step) {
                convert_rows(PixelFormat::Rgb24, out, step, format,
                             rows + static_cast<ptrdiff_t>(first) * row, row, size.width,
                             end - first);
            },
            progress);
    });
    error.run([&] { picture.unlock(); });
    error.rethrow();
}

void write_tile_bands(const std::string& file_name, Size size, const MakeRows& make,
                      const SaveProgress& progress) {
    pending_tile_bands(file_name, size, make, progress).put_in_place();
}

PendingFile pending_tile_bands(const std::string& file_name, Size size, const MakeRows& make,
                               const SaveProgress& progress) {
    return PendingFile(file_name, [&](FileMemory& file) {
        if (has_extension(file_name, ".png")) {
            MemorySurface picture;
            reshape_for_tile(picture, size);
            uint8_t* const rows = picture.lock();
            const int32_t row = stride(PixelFormat::Rgb24, size.width);
            make_from_the_top(
                size, make,
                [&](int32_t first) { return rows + static_cast<ptrdiff_t>(first) * row; },
                [](int32_t, int32_t) {});
            picture.unlock();
            write_png(file, picture, png_progress(progress, size.height));
            return;
        }
        write_bmp(file, size, make, progress);
    });
}

}  // namespace tilomat
