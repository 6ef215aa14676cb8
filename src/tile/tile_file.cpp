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
#include "streams/replace_file.h"
#include "streams/source_name.h"
#include "tile/tile_surfaces.h"

namespace tilomat {

namespace {

// Rows are made and written about this many bytes at a time per band: a buffer that stays in
// the cache.
constexpr int32_t kChunkBytes = 256 * 1024;
// With a progress to tell, it is told after about this many bytes of rows.
constexpr int32_t kSliceBytes = 16 * 1024 * 1024;

// A BMP file of the picture make draws: the headers, then the rows, made band by band side by
// side, each band a few rows at a time into a buffer of its own and written from there. Written
// rather than mapped: the kernel writes such pages back in about half the time.
void write_bmp(FileMemory& file, Size size, const MakeRows& make, const SaveProgress& progress) {
    const std::vector<uint8_t> headers = bmp_headers(PixelFormat::Rgb24, size.width, size.height);
    const auto offset = static_cast<int32_t>(headers.size());
    const int32_t row = stride(PixelFormat::Rgb24, size.width);
    // The whole length first, so that the bands never grow the file under each other.
    file.resize(offset + image_size(PixelFormat::Rgb24, size.width, size.height));
    file.write(headers.data(), 0, offset);
    const int32_t chunk = std::max(1, kChunkBytes / row);
    // With a progress to tell, the rows go in slices, each made in bands, and the progress is
    // told on this thread between them; without, in one slice.
    const int32_t slice = progress ? std::max(1, kSliceBytes / row) : size.height;
    std::vector<std::vector<uint8_t>> buffers;
    for (int32_t top = 0; top < size.height; top += slice) {
        const int32_t rows = std::min(slice, size.height - top);
        const int32_t count = band_count(size.width, rows);
        // Zeroed buffers: make writes pixel bytes only, so the row padding stays zero.
        if (buffers.size() < static_cast<size_t>(count)) buffers.resize(static_cast<size_t>(count));
        for (auto& buffer : buffers)
            buffer.resize(static_cast<size_t>(chunk) * static_cast<size_t>(row));
        std::vector<DeferredError> errors(static_cast<size_t>(count));
        run_bands(count, [&](int32_t b) {
            uint8_t* buffer = buffers[static_cast<size_t>(b)].data();
            const int32_t end = top + band_start(rows, b + 1, count);
            errors[static_cast<size_t>(b)].run([&] {
                for (int32_t first = top + band_start(rows, b, count); first < end;
                     first += chunk) {
                    const int32_t last = std::min(end, first + chunk);
                    make(first, last, buffer, row);
                    file.write(buffer, offset + first * row, (last - first) * row);
                }
            });
        });
        for (const DeferredError& error : errors)
            error.rethrow();
        if (progress) progress(static_cast<double>(top + rows) / size.height);
    }
}

// A PNG file's rows are filtered and compressed together, part by part.
PngRowsDone png_progress(const SaveProgress& progress, int32_t height) {
    if (!progress) return {};
    return [&progress, height](int32_t rows) { progress(static_cast<double>(rows) / height); };
}

}  // namespace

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
            make(0, size.height, picture.lock(), stride(PixelFormat::Rgb24, size.width));
            picture.unlock();
            write_png(file, picture, png_progress(progress, size.height));
            return;
        }
        write_bmp(file, size, make, progress);
    });
}

}  // namespace tilomat
