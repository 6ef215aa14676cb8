#include "images/png_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/deferred_error.h"
#include "foundation/deflate_library.h"
#include "foundation/errors.h"
#include "raster/memory_surface.h"

namespace tilomat {

namespace {

[[noreturn]] void cannot_write() {
    throw_error(Text::ru("Не удалось записать данные"), "MEM");
}

// libdeflate's fastest level: with the row filters, a photograph's tile comes out a few percent
// smaller than from zlib's fastest level, and the deflate is no longer a large part of a batch.
constexpr int kLevel = 1;

// How many filtered rows pass between two reports of the progress.
constexpr int32_t kRowsToTell = 64;

// What a thread needs to write PNG files, kept from one file to the next: a batch writes one tile
// after another on each thread, and fresh buffers would cost a page fault per 4 KB each time.
// Buffers of unusually large pictures are let go after use rather than kept for the thread's life.
constexpr size_t kKeptBytes = size_t{32} << 20;

struct PngScratch {
    libdeflate_compressor* compressor = nullptr;
    std::vector<uint8_t> filtered;  // the filter byte and filtered bytes of every row
    std::vector<uint8_t> rows[2];   // the current and the previous row as red, green, blue
    std::vector<uint8_t> trial;     // a row under one filter, while the filters are compared
    std::vector<uint8_t> file;      // the file: headers, compressed rows, trailer

    PngScratch() = default;
    PngScratch(const PngScratch&) = delete;
    PngScratch& operator=(const PngScratch&) = delete;
    ~PngScratch() {
        if (compressor != nullptr) ld::libdeflate_free_compressor(compressor);
    }

    void trim() {
        for (std::vector<uint8_t>* v : {&filtered, &file}) {
            if (v->capacity() > kKeptBytes) std::vector<uint8_t>().swap(*v);
        }
    }
};

void store_be32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Row filters of PNG over 3-byte pixels: 0 none, 1 left, 2 up, 3 average, 4 Paeth. One loop per
// filter, free of branches, so that the compiler can vectorise the simple ones.
void filter_row(int type, const uint8_t* row, const uint8_t* up, size_t n, uint8_t* out) {
    const size_t first = std::min<size_t>(3, n);
    switch (type) {
        case 1:
            std::memcpy(out, row, first);
            for (size_t i = 3; i < n; ++i)
                out[i] = static_cast<uint8_t>(row[i] - row[i - 3]);
            return;
        case 2:
            for (size_t i = 0; i < n; ++i)
                out[i] = static_cast<uint8_t>(row[i] - up[i]);
            return;
        case 3:
            for (size_t i = 0; i < first; ++i)
                out[i] = static_cast<uint8_t>(row[i] - up[i] / 2);
            for (size_t i = 3; i < n; ++i)
                out[i] = static_cast<uint8_t>(row[i] - (row[i - 3] + up[i]) / 2);
            return;
        case 4:
            for (size_t i = 0; i < first; ++i)
                out[i] = static_cast<uint8_t>(row[i] - up[i]);  // Paeth of (0, b, 0) is b
            for (size_t i = 3; i < n; ++i)
                out[i] = static_cast<uint8_t>(row[i] - paeth(row[i - 3], up[i], up[i - 3]));
            return;
        default:
            std::memcpy(out, row, n);
    }
}

// The usual choice of filter: the one whose bytes, read as signed, have the smallest sum of
// magnitudes, which deflate tends to compress best.
uint64_t cost(const uint8_t* bytes, size_t n) {
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(bytes[i])));
    return sum;
}

// Sizes the buffers for a picture, so that nothing is allocated while its pixels are locked.
void prepare(PngScratch& s, int32_t width, int32_t height) {
    const size_t n = 3 * static_cast<size_t>(width);
    s.filtered.resize((n + 1) * static_cast<size_t>(height));
    for (std::vector<uint8_t>& row : s.rows)
        row.assign(n, 0);  // the row above the first is zero
    s.trial.resize(n);
}

// The picture's rows, bottom-up blue-green-red, as filtered top-down red-green-blue rows.
void filter_rows(PngScratch& s, const uint8_t* top, int32_t row_step, int32_t width, int32_t height,
                 const PngRowsDone& rows_done) {
    const size_t n = 3 * static_cast<size_t>(width);
    for (int32_t y = 0; y < height; ++y) {
        std::vector<uint8_t>& row = s.rows[y % 2];
        const uint8_t* up = s.rows[(y + 1) % 2].data();
        const uint8_t* from = top + static_cast<ptrdiff_t>(y) * row_step;
        for (size_t i = 0; i < n; i += 3) {
            row[i] = from[i + 2];
            row[i + 1] = from[i + 1];
            row[i + 2] = from[i];
        }
        uint8_t* out = s.filtered.data() + (n + 1) * static_cast<size_t>(y);
        uint64_t best = UINT64_MAX;
        for (int type = 0; type <= 4; ++type) {
            filter_row(type, row.data(), up, n, s.trial.data());
            const uint64_t c = cost(s.trial.data(), n);
            if (c < best) {
                best = c;
                out[0] = static_cast<uint8_t>(type);
                std::memcpy(out + 1, s.trial.data(), n);
            }
        }
        if (rows_done && (y + 1) % kRowsToTell == 0) rows_done(y + 1);
    }
}

// The file is put together in place, at a cursor: a buffer that only grows is never cleared.
struct FileCursor {
    uint8_t* file;
    size_t at = 0;

    void put(const void* bytes, size_t length) {
        std::memcpy(file + at, bytes, length);
        at += length;
    }
    void put_be32(uint32_t v) {
        store_be32(file + at, v);
        at += 4;
    }
    // A chunk's length and type; its data follow.
    size_t begin_chunk(const char* type, size_t length) {
        put_be32(static_cast<uint32_t>(length));
        put(type, 4);
        return at - 4;
    }
    // The chunk's checksum, over its type and data.
    void close_chunk(size_t type_at) {
        put_be32(ld::libdeflate_crc32(0, file + type_at, at - type_at));
    }
};

// Signature, header (8 bits per channel, colour type 2: red, green, blue; no interlace), the
// rows in one data chunk, end. Returns the file's length.
size_t make_file(PngScratch& s, int32_t width, int32_t height) {
    const size_t bound = ld::libdeflate_zlib_compress_bound(s.compressor, s.filtered.size());
    if (bound > UINT32_MAX / 2) throw_system_code(ENOMEM);
    const size_t most = 8 + (12 + 13) + (12 + bound) + 12;
    if (s.file.size() < most) s.file.resize(most);
    FileCursor f{s.file.data()};
    f.put("\x89PNG\r\n\x1A\n", 8);
    size_t type_at = f.begin_chunk("IHDR", 13);
    f.put_be32(static_cast<uint32_t>(width));
    f.put_be32(static_cast<uint32_t>(height));
    const uint8_t rest[5] = {8, 2, 0, 0, 0};
    f.put(rest, sizeof rest);
    f.close_chunk(type_at);
    const size_t length_at = f.at;
    type_at = f.begin_chunk("IDAT", 0);
    const size_t packed = ld::libdeflate_zlib_compress(s.compressor, s.filtered.data(),
                                                       s.filtered.size(), f.file + f.at, bound);
    if (packed == 0) cannot_write();
    store_be32(f.file + length_at, static_cast<uint32_t>(packed));
    f.at += packed;
    f.close_chunk(type_at);
    f.close_chunk(f.begin_chunk("IEND", 0));
    return f.at;
}

}  // namespace

void write_png(MemoryObject& target, Surface& picture, const PngRowsDone& rows_done) {
    const Size size = picture.get_size();
    if (picture.get_format() != PixelFormat::Rgb24) {
        MemorySurface converted(PixelFormat::Rgb24, size.width, size.height);
        converted.blit(0, 0, picture, 0, 0, -1, -1, false);
        write_png(target, converted, rows_done);
        return;
    }
    thread_local PngScratch s;
    // Large buffers go however the writing ends: stopped, failed or done.
    struct Trim {
        PngScratch& s;
        ~Trim() { s.trim(); }
    } trim{s};
    int32_t length = 0;
    try {
        if (s.compressor == nullptr) s.compressor = ld::libdeflate_alloc_compressor(kLevel);
        if (s.compressor == nullptr) throw std::bad_alloc();
        prepare(s, size.width, size.height);
        int32_t row_step = 0;
        const uint8_t* const top = picture.lock_pixels(nullptr, row_step);
        DeferredError filtering;
        filtering.run([&] { filter_rows(s, top, row_step, size.width, size.height, rows_done); });
        picture.unlock_pixels({0, 0, size.width, size.height});
        filtering.rethrow();
        length = static_cast<int32_t>(make_file(s, size.width, size.height));
    } catch (const std::bad_alloc&) {
        throw_system_code(ENOMEM);
    }
    DeferredError error;
    error.run([&] {
        target.resize(length);
        target.write(s.file.data(), 0, length);
    });
    error.rethrow();
}

}  // namespace tilomat
