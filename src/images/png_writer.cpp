#include "images/png_writer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "foundation/deferred_error.h"
#include "foundation/deflate_library.h"
#include "foundation/errors.h"
#include "foundation/zlib_library.h"
#include "images/png_filters.h"
#include "raster/memory_surface.h"
#include "raster/row_bands.h"
#include "streams/large_pages.h"

namespace tilomat {

namespace {

[[noreturn]] void cannot_write() {
    throw_error(Text::ru("Не удалось записать данные"), "MEM");
}

// The fastest level of either compressor: the filters have done much of the work.
constexpr int kLevel = 1;
// The zlib header of such a stream: deflate with a 32 KiB window, fastest level.
constexpr uint8_t kZlibHeader[2] = {0x78, 0x01};

// The rows are compressed in parts of about this many filtered bytes, each on a thread of its
// own, and each part is one IDAT chunk. Where a part ends depends only on the picture's size, so
// that a tile's file is the same whatever the number of threads that wrote it.
constexpr size_t kPartBytes = size_t{4} << 20;
// Rows of filtered bytes gathered before they go to the compressor.
constexpr size_t kBlockBytes = size_t{256} << 10;
// A chunk's length field holds at most this.
constexpr size_t kMostChunk = 0x7FFFFFFF - sizeof kZlibHeader - 4;

// What a thread needs to filter and compress a part, kept from one part and one file to the next:
// a batch writes one tile after another on each thread, and fresh compressors and buffers would
// cost their page faults every time. Buffers of unusually large parts are let go after use.
constexpr size_t kKeptBytes = size_t{8} << 20;

struct PartScratch {
    z_stream z{};
    bool ready = false;
    libdeflate_compressor* whole = nullptr;
    std::vector<uint8_t> rows[2];  // the current and the previous row as PNG stores them
    std::vector<uint8_t> trial;    // a row under one filter, while the filters are compared
    std::vector<uint8_t> block;    // filtered rows waiting for the compressor

    PartScratch() = default;
    PartScratch(const PartScratch&) = delete;
    PartScratch& operator=(const PartScratch&) = delete;
    ~PartScratch() {
        if (ready) zl::deflateEnd(&z);
        if (whole != nullptr) ld::libdeflate_free_compressor(whole);
    }

    void prepare(size_t row_bytes, size_t block_bytes) {
        for (std::vector<uint8_t>& row : rows)
            row.resize(row_bytes);
        trial.resize(row_bytes);
        block.resize(block_bytes);
    }

    void trim() {
        for (std::vector<uint8_t>* v : {&rows[0], &rows[1], &trial, &block}) {
            if (v->capacity() > kKeptBytes) std::vector<uint8_t>().swap(*v);
        }
    }

    // A raw deflate stream, begun afresh: each part stands alone, so that the parts can be made
    // in any order.
    void start_part() {
        if (ready) {
            zl::deflateReset(&z);
            return;
        }
        if (zl::deflateInit2_(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                              static_cast<int>(sizeof z)) != Z_OK) {
            throw std::bad_alloc();
        }
        ready = true;
    }

    void start_whole() {
        if (whole == nullptr) whole = ld::libdeflate_alloc_compressor(kLevel);
        if (whole == nullptr) throw std::bad_alloc();
    }
};

// One part of the picture's rows, compressed: deflate data that ends on a byte boundary (with
// the end of the stream in the last part), the Adler-32 of its filtered rows, and the CRC of its
// IDAT chunk as far as the data go.
struct Part {
    int32_t first = 0, end = 0;
    std::unique_ptr<uint8_t[]> bytes;
    size_t length = 0;
    uint32_t adler = 1;
    uint32_t crc = 0;
};

// The picture's rows, to be read top-down: 24-bit ones (bottom-up blue-green-red in memory), or
// samples of another format (channels of 8 or 16 bits in the machine's order), which PNG stores
// as they are, 16-bit ones big-endian.
struct PictureRows {
    const uint8_t* top;
    ptrdiff_t row_step;
    int32_t width, height;
    DeepFormat format;  // {3, 8} for 24-bit rows
    bool bgr = true;

    size_t pixel_bytes() const { return static_cast<size_t>(format.pixel_bytes()); }
    size_t row_bytes() const { return pixel_bytes() * static_cast<size_t>(width); }
    // Row y as PNG stores it.
    void to_png(int32_t y, uint8_t* out) const {
        const uint8_t* from = top + static_cast<ptrdiff_t>(y) * row_step;
        const size_t n = row_bytes();
        if (bgr) {
            for (size_t i = 0; i < n; i += 3) {
                out[i] = from[i + 2];
                out[i + 1] = from[i + 1];
                out[i + 2] = from[i];
            }
        } else if (format.bits == 16) {
            for (size_t i = 0; i < n; i += 2) {
                out[i] = from[i + 1];
                out[i + 1] = from[i];
            }
        } else {
            std::memcpy(out, from, n);
        }
    }
    // PNG's colour type: grey 0, colour 2, grey and alpha 4, colour and alpha 6.
    uint8_t colour_type() const {
        static constexpr uint8_t kTypes[4] = {0, 4, 2, 6};
        return kTypes[format.channels - 1];
    }
};

void store_be32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Filters the part's rows into the scratch's block, handing each full block and then the last
// to sink(gathered, last_block).
template <typename Sink>
void filter_part(const PictureRows& picture, const Part& part, PartScratch& s, Sink&& sink) {
    const size_t n = picture.row_bytes();
    // The row above the part's first row, or zeros above the picture's.
    uint8_t* up = s.rows[(part.first + 1) % 2].data();
    if (part.first == 0) {
        std::fill_n(up, n, uint8_t{0});
    } else {
        picture.to_png(part.first - 1, up);
    }
    size_t gathered = 0;
    for (int32_t y = part.first; y < part.end; ++y) {
        uint8_t* row = s.rows[y % 2].data();
        picture.to_png(y, row);
        if (gathered + n + 1 > s.block.size()) {
            sink(gathered, false);
            gathered = 0;
        }
        filter_row_best(row, s.rows[(y + 1) % 2].data(), n, s.trial.data(),
                        s.block.data() + gathered, picture.pixel_bytes());
        gathered += n + 1;
    }
    sink(gathered, true);
}

// A part that is the whole picture is one whole stream, which libdeflate makes faster than zlib
// and a few percent smaller. Parts that join into one stream go through zlib, whose deflate can
// end a part on a byte boundary without ending the stream, so that the next part's blocks follow
// on.
void compress_part(const PictureRows& picture, Part& part, bool first, bool last) {
    thread_local PartScratch s;
    const size_t n = picture.row_bytes();
    const size_t input = (n + 1) * static_cast<size_t>(part.end - part.first);
    const bool whole = first && last;
    s.prepare(n, whole ? input : std::max(kBlockBytes, n + 1));
    size_t room = 0;
    if (whole) {
        s.start_whole();
        room = ld::libdeflate_deflate_compress_bound(s.whole, input);
    } else {
        s.start_part();
        room = zl::deflateBound(&s.z, input) + 16;  // and the empty block that ends a part
    }
    if (room > kMostChunk) throw std::bad_alloc();
    part.bytes = std::make_unique_for_overwrite<uint8_t[]>(room);
    advise_large_pages(part.bytes.get(), room);
    s.z.next_out = part.bytes.get();
    s.z.avail_out = static_cast<uInt>(room);
    filter_part(picture, part, s, [&](size_t gathered, bool last_block) {
        part.adler = ld::libdeflate_adler32(part.adler, s.block.data(), gathered);
        if (whole) {
            part.length = ld::libdeflate_deflate_compress(s.whole, s.block.data(), gathered,
                                                          part.bytes.get(), room);
            if (part.length == 0) cannot_write();
            return;
        }
        const int flush = !last_block ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        s.z.next_in = s.block.data();
        s.z.avail_in = static_cast<uInt>(gathered);
        const int result = zl::deflate(&s.z, flush);
        if (s.z.avail_in != 0 || (flush == Z_FINISH ? result != Z_STREAM_END : result != Z_OK)) {
            cannot_write();  // the output has room for the whole part
        }
        part.length = room - s.z.avail_out;
    });
    s.trim();
    part.crc = ld::libdeflate_crc32(0, "IDAT", 4);
    if (first) part.crc = ld::libdeflate_crc32(part.crc, kZlibHeader, sizeof kZlibHeader);
    part.crc = ld::libdeflate_crc32(part.crc, part.bytes.get(), part.length);
}

// Writes the file as its parts are done: signature, header (the picture's depth and colour type;
// no interlace), one IDAT chunk a part, the first led by the zlib header and the
// last followed by the rows' Adler-32, then the end. Each part goes to the file as soon as the
// parts before it have, and is let go, so that only parts done ahead of an earlier one wait.
class FileWriter {
  public:
    FileWriter(MemoryObject& target, const PictureRows& picture, std::vector<Part>& parts)
        : target_(target), row_bytes_(picture.row_bytes()), parts_(parts), done_(parts.size()) {
        uint8_t head[8 + 25] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0,
                                0,    13,  'I', 'H', 'D',  'R',  0,    0,    0, 0,
                                0,    0,   0,   0,   8,    2,    0,    0,    0};
        head[24] = static_cast<uint8_t>(picture.format.bits);
        head[25] = picture.colour_type();
        store_be32(head + 16, static_cast<uint32_t>(picture.width));
        store_be32(head + 20, static_cast<uint32_t>(picture.height));
        store_be32(head + 29, ld::libdeflate_crc32(0, head + 12, 17));
        target_.resize(0);
        put(head, sizeof head);
    }

    void done(size_t p) {
        const std::lock_guard lock(mutex_);
        done_[p] = true;
        for (; next_ < parts_.size() && done_[next_]; ++next_)
            write_part(next_);
    }

    void finish() { put("\0\0\0\0IEND\xAE\x42\x60\x82", 12); }

  private:
    void put(const void* bytes, size_t count) {
        if (count > static_cast<size_t>(INT32_MAX - at_)) throw_system_code(ENOMEM);
        target_.write(bytes, at_, static_cast<int32_t>(count));
        at_ += static_cast<int32_t>(count);
    }

    void write_part(size_t p) {
        Part& part = parts_[p];
        const bool first = p == 0, last = p + 1 == parts_.size();
        const auto rows = static_cast<size_t>(part.end - part.first);
        adler_ = first ? part.adler
                       : static_cast<uint32_t>(zl::adler32_combine(
                             adler_, part.adler, static_cast<z_off_t>(rows * (row_bytes_ + 1))));
        uint8_t lead[8 + sizeof kZlibHeader] = {
            0, 0, 0, 0, 'I', 'D', 'A', 'T', kZlibHeader[0], kZlibHeader[1]};
        store_be32(lead, static_cast<uint32_t>(part.length + (first ? sizeof kZlibHeader : 0) +
                                               (last ? 4 : 0)));
        put(lead, first ? sizeof lead : 8);
        put(part.bytes.get(), part.length);
        part.bytes.reset();
        uint8_t tail[8];
        store_be32(tail, adler_);
        if (last) part.crc = ld::libdeflate_crc32(part.crc, tail, 4);
        store_be32(tail + 4, part.crc);
        put(last ? tail : tail + 4, last ? 8 : 4);
    }

    std::mutex mutex_;
    MemoryObject& target_;
    const size_t row_bytes_;
    std::vector<Part>& parts_;
    std::vector<bool> done_;
    size_t next_ = 0;
    int32_t at_ = 0;
    uint32_t adler_ = 1;
};

// The parts of the picture's rows, compressed side by side by as many threads as an operation
// over the picture may use, and written to the target in order. With rows_done the parts go in
// groups, and it is told between them on the calling thread, which may be a window's: at least
// eight times for a picture of eight parts or more, after each part for a smaller one.
void write_parts(MemoryObject& target, const PictureRows& picture, const PngRowsDone& rows_done) {
    const size_t n = picture.row_bytes();
    const auto rows_per_part =
        static_cast<int32_t>(std::clamp<size_t>(kPartBytes / (n + 1), 1, INT32_MAX));
    std::vector<Part> parts(
        static_cast<size_t>((picture.height + rows_per_part - 1) / rows_per_part));
    for (size_t p = 0; p < parts.size(); ++p) {
        parts[p].first = static_cast<int32_t>(p) * rows_per_part;
        parts[p].end = std::min(picture.height, parts[p].first + rows_per_part);
    }
    FileWriter file(target, picture, parts);
    const auto count = static_cast<int32_t>(parts.size());
    const int32_t threads = band_count(picture.width, picture.height);
    const int32_t group = rows_done ? std::clamp(count / 8, 1, threads) : count;
    for (int32_t start = 0; start < count; start += group) {
        const int32_t end = std::min(count, start + group);
        std::atomic<int32_t> next{start};
        run_bands(std::min(threads, end - start), [&](int32_t) {
            for (int32_t p = next++; p < end; p = next++) {
                try {
                    compress_part(picture, parts[static_cast<size_t>(p)], p == 0, p == count - 1);
                    file.done(static_cast<size_t>(p));
                } catch (...) {
                    next = end;  // the others stop after their current part
                    throw;
                }
            }
        });
        if (rows_done) rows_done(parts[static_cast<size_t>(end - 1)].end);
    }
    file.finish();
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
    int32_t row_step = 0;
    const uint8_t* const top = picture.lock_pixels(nullptr, row_step);
    DeferredError error;
    error.run([&] {
        try {
            write_parts(target, {top, row_step, size.width, size.height, {3, 8}}, rows_done);
        } catch (const std::bad_alloc&) {
            throw_system_code(ENOMEM);
        }
    });
    picture.unlock_pixels({0, 0, size.width, size.height});
    error.rethrow();
}

void write_png(MemoryObject& target, const DeepPicture& picture, const PngRowsDone& rows_done) {
    const Size size = picture.size();
    try {
        write_parts(target,
                    {picture.row(0), static_cast<ptrdiff_t>(picture.row_bytes()), size.width,
                     size.height, picture.format(), false},
                    rows_done);
    } catch (const std::bad_alloc&) {
        throw_system_code(ENOMEM);
    }
}

}  // namespace tilomat
