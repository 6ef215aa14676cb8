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

// A BMP file of the picture make draws: the headers, then the rows, made band by band side by
// side, each band a few rows at a time into a buffer of its own and written from there. Written
// rather than mapped: the kernel writes such pages back in about half the time.
void write_bmp(FileMemory& file, Size size, const MakeRows& make) {
    const std::vector<uint8_t> headers = bmp_headers(PixelFormat::Rgb24, size.width, size.height);
    const auto offset = static_cast<int32_t>(headers.size());
    const int32_t row = stride(PixelFormat::Rgb24, size.width);
    // The whole length first, so that the bands never grow the file under each other.
    file.resize(offset + image_size(PixelFormat::Rgb24, size.width, size.height));
    file.write(headers.data(), 0, offset);
    const int32_t count = band_count(size.width, size.height);
    const int32_t chunk = std::max(1, kChunkBytes / row);
    // Zeroed buffers: make writes pixel bytes only, so the row padding stays zero.
    std::vector<std::vector<uint8_t>> buffers(static_cast<size_t>(count));
    for (auto& buffer : buffers)
        buffer.resize(static_cast<size_t>(chunk) * static_cast<size_t>(row));
    std::vector<DeferredError> errors(static_cast<size_t>(count));
    run_bands(count, [&](int32_t b) {
        uint8_t* buffer = buffers[static_cast<size_t>(b)].data();
        const int32_t end = band_start(size.height, b + 1, count);
        errors[static_cast<size_t>(b)].run([&] {
            for (int32_t first = band_start(size.height, b, count); first < end; first += chunk) {
                const int32_t last = std::min(end, first + chunk);
                make(first, last, buffer, row);
                file.write(buffer, offset + first * row, (last - first) * row);
            }
        });
    });
    for (const DeferredError& error : errors)
        error.rethrow();
}

}  // namespace

void write_tile_file(const std::string& file_name, Image& picture) {
    if (has_extension(file_name, ".png")) {
        replace_file(file_name, [&](FileMemory& file) { write_png(file, picture); });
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
        write_tile_bands(file_name, size,
                         [&](int32_t first, int32_t end, uint8_t* out, int32_t step) {
                             convert_rows(PixelFormat::Rgb24, out, step, format,
                                          rows + static_cast<ptrdiff_t>(first) * row, row,
                                          size.width, end - first);
                         });
    });
    error.run([&] { picture.unlock(); });
    error.rethrow();
}

void write_tile_bands(const std::string& file_name, Size size, const MakeRows& make) {
    replace_file(file_name, [&](FileMemory& file) {
        if (has_extension(file_name, ".png")) {
            MemorySurface picture;
            reshape_for_tile(picture, size);
            make(0, size.height, picture.lock(), stride(PixelFormat::Rgb24, size.width));
            picture.unlock();
            write_png(file, picture);
            return;
        }
        write_bmp(file, size, make);
    });
}

}  // namespace tilomat
