#include "images/picture_decoding.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/errors.h"
#include "images/over_white.h"
#include "images/upright_rows.h"

namespace tilomat {

namespace {

[[noreturn]] void bad_picture() {
    throw_error(Text::ru("Неверный формат"), "IMG");
}

// The EXIF orientation (1 to 8) that a decoder leaves in the frame's metadata.
Orientation orientation_of(const AVFrame* frame) {
    const AVDictionaryEntry* entry = ff::av_dict_get(frame->metadata, "Orientation", nullptr, 0);
    if (entry == nullptr) return {};
    char* end = nullptr;
    const long value = std::strtol(entry->value, &end, 10);  // the decoder pads it with blanks
    return *end == '\0' ? Orientation::of_exif(value) : Orientation{};
}

// Whether a decoded picture's pixels may be transparent: a palette only when one of its entries
// is (FFmpeg marks every palette format as having alpha), and packed 8-bit colour with alpha only
// when one of its pixels is (FFmpeg's GIF decoder gives every picture so, opaque or not).
bool may_be_transparent(const AVFrame* frame, const AVPixFmtDescriptor* desc) {
    if ((desc->flags & AV_PIX_FMT_FLAG_ALPHA) == 0) return false;
    if (frame == nullptr) return true;
    if ((desc->flags & AV_PIX_FMT_FLAG_PAL) != 0) {
        const auto* palette = reinterpret_cast<const uint32_t*>(frame->data[1]);
        for (int i = 0; i < 256; ++i) {
            if (palette[i] >> 24 != 0xFF) return true;
        }
        return false;
    }
    const AVComponentDescriptor& alpha = desc->comp[3];
    const bool packed_bytes = desc->nb_components == 4 &&
                              (desc->flags & AV_PIX_FMT_FLAG_PLANAR) == 0 && alpha.depth == 8 &&
                              alpha.step == 4;
    if (!packed_bytes) return true;
    for (int y = 0; y < frame->height; ++y) {
        const uint8_t* a =
            frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0] + alpha.offset;
        for (int x = 0; x < frame->width; ++x) {
            if (a[4 * x] != 0xFF) return true;
        }
    }
    return false;
}

// The rows the scaler makes from the decoder's: 24-bit colour straight away for plain 8-bit
// pictures; with transparency or more than 8 bits, RGBA of 8 or 16 bits per channel, which the
// scaler gives exactly, and which flatten_row then lays over white and rounds.
AVPixelFormat intermediate_format(AVPixelFormat decoded) {
    const SampleFormat kept = sample_format(decoded);
    if (kept.scaled == AV_PIX_FMT_NONE) return AV_PIX_FMT_BGR24;
    return kept.deep.bits == 16 ? AV_PIX_FMT_RGBA64 : AV_PIX_FMT_RGBA;
}

// The scaler's rows for the whole picture, top row first, in the intermediate format.
struct ScaledRows {
    std::unique_ptr<uint8_t[]> bytes;  // not cleared: the scaler writes every row
    int32_t step = 0;
};

ScaledRows scale(const AVFrame* f, AVPixelFormat to) {
    const auto from = static_cast<AVPixelFormat>(f->format);
    // Same size, so the flags only choose how colour planes are widened: fast where the rows
    // are final (a 4:4:4 JPEG converts in half the time of the other ways), exact where they
    // will be rounded again.
    const int flags = to == AV_PIX_FMT_BGR24 ? SWS_FAST_BILINEAR
                                             : SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;
    SwsContext* const scaler = ff::sws_getContext(f->width, f->height, from, f->width, f->height,
                                                  to, flags, nullptr, nullptr, nullptr);
    if (scaler == nullptr) bad_picture();
    const std::unique_ptr<SwsContext, void (*)(SwsContext*)> owned(scaler, ff::sws_freeContext);
    ScaledRows rows;
    const int bytes_per_pixel = ff::av_get_padded_bits_per_pixel(ff::av_pix_fmt_desc_get(to)) / 8;
    // The scaler's vector code works in blocks of pixels and may store a little past the end
    // of a row, and of the last row: rows get room for whole blocks, and one row more follows.
    rows.step = (bytes_per_pixel * ((f->width + 15) & ~15) + 63) & ~63;
    try {
        rows.bytes = std::make_unique_for_overwrite<uint8_t[]>(
            static_cast<size_t>(rows.step) * (static_cast<size_t>(f->height) + 1));
    } catch (const std::bad_alloc&) {
        throw_system_code(ENOMEM);
    }
    uint8_t* const planes[4] = {rows.bytes.get(), nullptr, nullptr, nullptr};
    const int steps[4] = {rows.step, 0, 0, 0};
    if (ff::sws_scale(scaler, f->data, f->linesize, 0, f->height, planes, steps) != f->height) {
        bad_picture();
    }
    return rows;
}

}  // namespace

SampleFormat sample_format(AVPixelFormat decoded, const AVFrame* frame) {
    const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(decoded);
    if (desc == nullptr) bad_picture();
    bool deep = false;
    for (int c = 0; c < desc->nb_components; ++c)
        deep = deep || desc->comp[c].depth > 8;
    const bool alpha = may_be_transparent(frame, desc);
    const bool grey = desc->nb_components <= 2 && (desc->flags & AV_PIX_FMT_FLAG_PAL) == 0;
    if (!deep && !alpha) return {};
    if (grey)
        return {deep ? (alpha ? AV_PIX_FMT_YA16 : AV_PIX_FMT_GRAY16) : AV_PIX_FMT_YA8,
                {alpha ? 2 : 1, deep ? 16 : 8}};
    return {deep ? (alpha ? AV_PIX_FMT_RGBA64 : AV_PIX_FMT_RGB48) : AV_PIX_FMT_RGBA,
            {alpha ? 4 : 3, deep ? 16 : 8}};
}

Decoding::~Decoding() {
    if (frame != nullptr) ff::av_frame_free(&frame);
    if (packet != nullptr) ff::av_packet_free(&packet);
    if (context != nullptr) ff::avcodec_free_context(&context);
}

void Decoding::open(AVCodecID id, int64_t most_pixels, int err_recognition) {
    const AVCodec* codec = ff::avcodec_find_decoder(id);
    if (codec == nullptr) bad_picture();
    context = ff::avcodec_alloc_context3(codec);
    packet = ff::av_packet_alloc();
    frame = ff::av_frame_alloc();
    if (!context || !packet || !frame) throw_system_code(ENOMEM);
    context->max_pixels = most_pixels;
    context->thread_count = 1;  // one picture, or frames that each build on the one before
    context->err_recognition |= err_recognition;
    if (ff::avcodec_open2(context, codec, nullptr) < 0) bad_picture();
}

int Decoding::decode(const uint8_t* bytes, int32_t size) {
    if (ff::av_new_packet(packet, size) < 0) throw_system_code(ENOMEM);
    std::memcpy(packet->data, bytes, static_cast<size_t>(size));
    int result = ff::avcodec_send_packet(context, packet);
    ff::av_packet_unref(packet);
    if (result >= 0) result = ff::avcodec_receive_frame(context, frame);
    if (result == AVERROR(ENOMEM)) throw_system_code(ENOMEM);
    return result;
}

void show_upright(AVFrame* frame, MemorySurface& target) {
    const int32_t width = frame->width, height = frame->height;
    const Orientation turn = orientation_of(frame);
    shape_upright(target, turn, width, height);
    const AVPixelFormat to = intermediate_format(static_cast<AVPixelFormat>(frame->format));
    ScaledRows rows = scale(frame, to);
    ff::av_frame_unref(frame);  // the decoded picture is no longer needed
    int32_t row_step = 0;
    uint8_t* const top = target.lock_pixels(nullptr, row_step);
    Placement placement(turn, width, height, top, row_step);
    std::vector<uint8_t> bgr(3 * static_cast<size_t>(width));
    for (int32_t v = 0; v < height; ++v) {
        const uint8_t* row = rows.bytes.get() + static_cast<ptrdiff_t>(v) * rows.step;
        if (to == AV_PIX_FMT_RGBA64) {
            flatten_row(reinterpret_cast<const uint16_t*>(row), width, bgr.data());
            row = bgr.data();
        } else if (to == AV_PIX_FMT_RGBA) {
            flatten_row(row, width, bgr.data());
            row = bgr.data();
        }
        placement.place(row, v);
    }
    clear_row_padding(target, top, row_step);
    target.unlock_pixels({0, 0, -1, -1});
}

DeepPicture upright_samples(AVFrame* frame, const SampleFormat& format, bool still_shown) {
    const int32_t width = frame->width, height = frame->height;
    const Orientation turn = orientation_of(frame);
    const ScaledRows rows = scale(frame, format.scaled);
    if (!still_shown) ff::av_frame_unref(frame);
    DeepPicture picture(format.deep, turn.swap ? Size{height, width} : Size{width, height});
    Placement placement(turn, width, height, picture.row(0),
                        static_cast<ptrdiff_t>(picture.row_bytes()), format.deep.pixel_bytes());
    for (int32_t v = 0; v < height; ++v)
        placement.place(rows.bytes.get() + static_cast<ptrdiff_t>(v) * rows.step, v);
    return picture;
}

}  // namespace tilomat
