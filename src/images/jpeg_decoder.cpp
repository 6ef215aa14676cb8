#include "images/jpeg_decoder.h"

#include <cerrno>
#include <csetjmp>
#include <vector>

#include "foundation/errors.h"
#include "foundation/jpeg_library.h"
#include "images/picture_head.h"
#include "images/upright_rows.h"

extern "C" {
#include <jerror.h>
}

namespace tilomat {

namespace {

// A hostile progressive file can hold thousands of scans, each a pass over the whole picture;
// real ones have a dozen at most.
constexpr int kMostScans = 500;

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the setjmp of the step that was running. Only libjpeg's own frames lie between the two, so no
// destructor is skipped.
struct JpegReader {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf failed{};
    bool created = false;

    JpegReader() = default;
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
    ~JpegReader() {
        if (created) lj::jpeg_destroy_decompress(&info);
    }
};

[[noreturn]] void give_up(j_common_ptr info) {
    std::longjmp(static_cast<JpegReader*>(info->client_data)->failed, 1);
}

void stay_quiet(j_common_ptr) {}

// libjpeg warns, and goes on with made-up data, where the coded data ends too soon, holds a
// marker or bytes out of place, or a code no table has: such a file is damaged, and giving up
// at once spares decoding the rest of a picture that will be refused. Only the warnings about
// header fields that change no pixel let the picture through. Nothing is printed.
void refuse_damage(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    if (level < 0 && code != JWRN_JFIF_MAJOR && code != JWRN_ADOBE_XFORM) give_up(info);
}

void count_scans(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMostScans) give_up(info);
}

bool open(JpegReader& r, const uint8_t* bytes, int32_t size) {
    r.info.err = lj::jpeg_std_error(&r.errors);
    r.errors.error_exit = give_up;
    r.errors.emit_message = refuse_damage;
    r.errors.output_message = stay_quiet;
    r.progress.progress_monitor = count_scans;
    r.info.client_data = &r;
    if (setjmp(r.failed) != 0) return false;
    lj::jpeg_CreateDecompress(&r.info, JPEG_LIB_VERSION, sizeof r.info);
    r.created = true;
    r.info.progress = &r.progress;
    lj::jpeg_mem_src(&r.info, bytes, static_cast<unsigned long>(size));
    lj::jpeg_save_markers(&r.info, JPEG_APP0 + 1, 0xFFFF);
    return lj::jpeg_read_header(&r.info, TRUE) == JPEG_HEADER_OK;
}

bool start(JpegReader& r) {
    if (setjmp(r.failed) != 0) return false;
    return lj::jpeg_start_decompress(&r.info) == TRUE;
}

// Reads the scanlines, each into row(v), then hands it to done(row, v), and then the rest of the
// file up to its end marker, so that a file cut short after its last row is seen as well.
template <typename Row, typename Done>
bool read_rows(JpegReader& r, Row&& row, Done&& done) {
    if (setjmp(r.failed) != 0) return false;
    while (r.info.output_scanline < r.info.output_height) {
        const auto v = static_cast<int32_t>(r.info.output_scanline);
        JSAMPROW rows[1] = {row(v)};
        if (lj::jpeg_read_scanlines(&r.info, rows, 1) != 1) return false;
        done(rows[0], v);
    }
    return lj::jpeg_finish_decompress(&r.info) == TRUE;
}

long orientation_value(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
        const long value = exif_orientation(m->data, m->data_length);
        if (value != 0) return value;
    }
    return 0;
}

[[noreturn]] void refuse(const JpegReader& r) {
    if (r.errors.msg_code == JERR_OUT_OF_MEMORY) throw_system_code(ENOMEM);
    throw_error(Text::ru("Неверный формат"), "IMG");
}

// CMYK samples to blue, green, red in place, each channel the product of its ink and black.
void cmyk_to_bgr(uint8_t* row, int32_t width) {
    uint8_t* bgr = row;
    for (int32_t x = 0; x < width; ++x, row += 4, bgr += 3) {
        const double k = row[3];
        const uint8_t r = static_cast<uint8_t>(row[0] * k / 255.0 + 0.5);
        const uint8_t g = static_cast<uint8_t>(row[1] * k / 255.0 + 0.5);
        const uint8_t b = static_cast<uint8_t>(row[2] * k / 255.0 + 0.5);
        bgr[0] = b;
        bgr[1] = g;
        bgr[2] = r;
    }
}

// The largest of 8, 4 and 2 that divides the picture to no less than at_least, or 1. libjpeg
// rounds a scaled side up.
unsigned scale_down(int64_t width, int64_t height, Orientation turn, Size at_least) {
    if (turn.swap) std::swap(width, height);
    for (unsigned denominator : {8u, 4u, 2u}) {
        if ((width + denominator - 1) / denominator >= at_least.width &&
            (height + denominator - 1) / denominator >= at_least.height) {
            return denominator;
        }
    }
    return 1;
}

}  // namespace

void decode_jpeg(const uint8_t* bytes, int32_t size, int64_t most_pixels, MemorySurface& target,
                 Size at_least) {
    JpegReader r;
    if (!open(r, bytes, size)) refuse(r);
    require_pixels_within(int64_t{r.info.image_width} * r.info.image_height, most_pixels);
    const Orientation turn = Orientation::of_exif(orientation_value(r.info));
    if (at_least.width > 0 && at_least.height > 0) {
        r.info.scale_num = 1;
        r.info.scale_denom = scale_down(r.info.image_width, r.info.image_height, turn, at_least);
    }
    const auto scaled = [&](JDIMENSION side) {
        return static_cast<int32_t>((side + r.info.scale_denom - 1) / r.info.scale_denom);
    };
    const int32_t width = scaled(r.info.image_width), height = scaled(r.info.image_height);
    const bool cmyk = r.info.jpeg_color_space == JCS_CMYK || r.info.jpeg_color_space == JCS_YCCK;
    r.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    shape_upright(target, turn, width, height);
    if (!start(r) || static_cast<int32_t>(r.info.output_width) != width ||
        static_cast<int32_t>(r.info.output_height) != height) {
        refuse(r);
    }
    int32_t row_step = 0;
    uint8_t* const top = target.lock_pixels(nullptr, row_step);
    // An upright colour picture goes straight into the target's rows; the others go through one
    // row of their own.
    const bool direct = turn.upright() && !cmyk;
    std::vector<uint8_t> staging(direct ? 0 : (cmyk ? 4 : 3) * static_cast<size_t>(width));
    Placement placement(turn, width, height, top, row_step);
    const bool read = read_rows(
        r,
        [&](int32_t v) {
            return direct ? top + static_cast<ptrdiff_t>(v) * row_step : staging.data();
        },
        [&](uint8_t* row, int32_t v) {
            if (direct) return;
            if (cmyk) cmyk_to_bgr(row, width);
            placement.place(row, v);
        });
    // A refused picture's rows are left as they are: touching them all would only cost the time
    // of a picture that will never be shown.
    if (read) clear_row_padding(target, top, row_step);
    target.unlock_pixels({0, 0, -1, -1});
    if (!read) refuse(r);
}

}  // namespace tilomat
