#include "images/png_decoder.h"

#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/errors.h"
#include "foundation/png_library.h"
#include "images/over_white.h"
#include "images/upright_rows.h"

namespace tilomat {

namespace {

// libpng reports a fatal error by calling the error function, which must not return: it jumps
// back to the setjmp of the step that was running; read_bytes jumps there too when the file ends.
// Only libpng's own frames and read_bytes lie between the two, so no destructor is skipped.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::jmp_buf failed{};
    const uint8_t* bytes = nullptr;
    size_t size = 0, at = 0;
    bool out_of_memory = false;

    PngReader(const uint8_t* file, int32_t length)
        : bytes(file), size(static_cast<size_t>(length)) {}
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    ~PngReader() {
        if (png != nullptr) lp::png_destroy_read_struct(&png, &info, nullptr);
    }
};

[[noreturn]] void give_up(png_structp png, png_const_charp message) {
    auto* r = static_cast<PngReader*>(lp::png_get_error_ptr(png));
    // libpng says "Out of memory" or "Insufficient memory" where an allocation failed.
    r->out_of_memory = std::strstr(message, "memory") != nullptr;
    std::longjmp(r->failed, 1);
}

void stay_quiet(png_structp, png_const_charp) {}

void read_bytes(png_structp png, png_bytep out, size_t length) {
    auto* r = static_cast<PngReader*>(lp::png_get_io_ptr(png));
    if (length > r->size - r->at) std::longjmp(r->failed, 1);
    std::memcpy(out, r->bytes + r->at, length);
    r->at += length;
}

[[noreturn]] void refuse(const PngReader& r) {
    if (r.out_of_memory) throw_system_code(ENOMEM);
    throw_error(Text::ru("Неверный формат"), "IMG");
}

bool open(PngReader& r) {
    if (setjmp(r.failed) != 0) return false;
    r.png = lp::png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, give_up, stay_quiet);
    if (r.png != nullptr) r.info = lp::png_create_info_struct(r.png);
    if (r.info == nullptr) {
        r.out_of_memory = true;
        return false;
    }
    lp::png_set_read_fn(r.png, &r, read_bytes);
    // The caller's limit on pixels is the one that counts: a tile a million pixels wide and
    // one high is a fair picture, which libpng's own limit on each side would refuse.
    lp::png_set_user_limits(r.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // By default a damaged ancillary chunk is only skipped; a damaged file is refused whole,
    // whichever chunk the damage hit.
    lp::png_set_crc_action(r.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    lp::png_read_info(r.png, r.info);
    return true;
}

// How the rows come out of libpng: 3-byte blue-green-red, final as they are, or RGBA of 8 or
// 16 bits a channel, to be laid over white; an interlaced picture comes in 7 passes.
struct Layout {
    int32_t width = 0, height = 0;
    bool alpha = false, deep = false, grey = false;
    int passes = 1;

    bool flat() const { return !alpha && !deep; }
    size_t row_bytes() const { return (flat() ? 3 : deep ? 8 : 4) * static_cast<size_t>(width); }
};

Layout layout_of(const PngReader& r) {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0;
    lp::png_get_IHDR(r.png, r.info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    Layout l;
    // libpng takes no side above 2^31 - 1, so both fit.
    l.width = static_cast<int32_t>(width);
    l.height = static_cast<int32_t>(height);
    l.alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 ||
              lp::png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    l.deep = depth == 16;
    l.grey = (colour & PNG_COLOR_MASK_COLOR) == 0;
    return l;
}

// Palettes, grey and small depths become colour of 8 or 16 bits, transparent entries an alpha
// channel; pictures that are flattened get an opaque one when they have none.
bool set_up(PngReader& r, Layout& l) {
    if (setjmp(r.failed) != 0) return false;
    lp::png_set_expand(r.png);
    lp::png_set_gray_to_rgb(r.png);
    if (l.flat()) lp::png_set_bgr(r.png);
    if (!l.flat() && !l.alpha) lp::png_set_add_alpha(r.png, 0xFFFF, PNG_FILLER_AFTER);
    if (l.deep && std::endian::native == std::endian::little) lp::png_set_swap(r.png);
    l.passes = lp::png_set_interlace_handling(r.png);
    lp::png_read_update_info(r.png, r.info);
    return lp::png_get_rowbytes(r.png, r.info) == l.row_bytes();
}

bool read_row(PngReader& r, png_bytep row) {
    if (setjmp(r.failed) != 0) return false;
    lp::png_read_row(r.png, row, nullptr);
    return true;
}

// Keeps the file's channels and depth: palettes and grey of 1, 2 or 4 bits become 8-bit
// colour or grey, transparent entries an alpha channel; 16-bit samples come in the machine's order.
bool set_up_samples(PngReader& r, const Layout& l, DeepFormat& format, int& passes) {
    if (setjmp(r.failed) != 0) return false;
    lp::png_set_expand(r.png);
    if (l.deep && std::endian::native == std::endian::little) lp::png_set_swap(r.png);
    passes = lp::png_set_interlace_handling(r.png);
    lp::png_read_update_info(r.png, r.info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0;
    lp::png_get_IHDR(r.png, r.info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0;
    const bool grey = (colour & PNG_COLOR_MASK_COLOR) == 0;
    format = {(grey ? 1 : 3) + (alpha ? 1 : 0), depth};
    return depth == 8 || depth == 16;
}

bool read_image(PngReader& r, png_bytepp rows) {
    if (setjmp(r.failed) != 0) return false;
    lp::png_read_image(r.png, rows);
    return true;
}

// The chunks behind the picture, to the end: a file cut short or damaged there is refused too.
bool finish(PngReader& r) {
    if (setjmp(r.failed) != 0) return false;
    lp::png_read_end(r.png, nullptr);
    return true;
}

}  // namespace

std::optional<DeepPicture> decode_png_samples(const uint8_t* bytes, int32_t size,
                                              int64_t most_pixels) {
    PngReader r(bytes, size);
    if (!open(r)) refuse(r);
    const Layout l = layout_of(r);
    if (l.flat()) return std::nullopt;
    if (int64_t{l.width} * l.height > most_pixels) refuse(r);
    DeepFormat format;
    int passes = 1;
    if (!set_up_samples(r, l, format, passes)) refuse(r);
    DeepPicture picture(format, {l.width, l.height});
    if (lp::png_get_rowbytes(r.png, r.info) != picture.row_bytes()) refuse(r);
    bool read = true;
    if (passes > 1) {
        std::vector<png_bytep> rows(static_cast<size_t>(l.height));
        for (int32_t v = 0; v < l.height; ++v)
            rows[static_cast<size_t>(v)] = picture.row(v);
        read = read_image(r, rows.data());
    } else {
        for (int32_t v = 0; read && v < l.height; ++v)
            read = read_row(r, picture.row(v));
    }
    if (!read || !finish(r)) refuse(r);
    return picture;
}

DeepFormat decode_png(const uint8_t* bytes, int32_t size, int64_t most_pixels,
                      MemorySurface& target) {
    PngReader r(bytes, size);
    if (!open(r)) refuse(r);
    Layout l = layout_of(r);
    if (int64_t{l.width} * l.height > most_pixels) refuse(r);
    if (!set_up(r, l)) refuse(r);
    shape_upright(target, Orientation{}, l.width, l.height);
    // Rows to flatten come through a buffer of their own: one row, or every row for an
    // interlaced picture, whose passes each add to every row.
    const size_t staged_rows = l.flat() ? 0 : l.passes > 1 ? static_cast<size_t>(l.height) : 1;
    std::unique_ptr<uint8_t[]> staging;
    std::vector<png_bytep> rows(l.passes > 1 ? static_cast<size_t>(l.height) : 0);
    try {
        staging = std::make_unique_for_overwrite<uint8_t[]>(staged_rows * l.row_bytes());
    } catch (const std::bad_alloc&) {
        throw_system_code(ENOMEM);
    }
    int32_t row_step = 0;
    uint8_t* const top = target.lock_pixels(nullptr, row_step);
    const auto shown = [&](int32_t v) { return top + static_cast<ptrdiff_t>(v) * row_step; };
    const auto read_into = [&](int32_t v) {
        if (l.flat()) return shown(v);
        return staging.get() + (staged_rows > 1 ? static_cast<size_t>(v) : 0) * l.row_bytes();
    };
    const auto place = [&](int32_t v) {
        const uint8_t* row = read_into(v);
        if (l.deep) {
            flatten_row(reinterpret_cast<const uint16_t*>(row), l.width, shown(v));
        } else if (l.alpha) {
            flatten_row(row, l.width, shown(v));
        }
    };
    bool read = true;
    if (l.passes > 1) {
        for (int32_t v = 0; v < l.height; ++v)
            rows[static_cast<size_t>(v)] = read_into(v);
        read = read_image(r, rows.data());
        for (int32_t v = 0; read && v < l.height; ++v)
            place(v);
    } else {
        for (int32_t v = 0; read && v < l.height; ++v) {
            read = read_row(r, read_into(v));
            if (read) place(v);
        }
    }
    read = read && finish(r);
    clear_row_padding(target, top, row_step);
    target.unlock_pixels({0, 0, -1, -1});
    if (!read) refuse(r);
    return {(l.grey ? 1 : 3) + (l.alpha ? 1 : 0), l.deep ? 16 : 8};
}

}  // namespace tilomat
