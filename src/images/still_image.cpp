#include "images/still_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/errors.h"
#include "foundation/ffmpeg.h"
#include "images/bit_field_bmp.h"
#include "images/cut_short.h"
#include "images/jpeg_decoder.h"
#include "images/over_white.h"
#include "images/picture_head.h"
#include "images/png_decoder.h"
#include "images/upright_rows.h"
#include "raster/pixel_format.h"
#include "streams/little_endian.h"

namespace tilomat {

namespace {

[[noreturn]] void bad_picture() {
    throw_error(Text::ru("Неверный формат"), "IMG");
}

bool begins_with(const uint8_t* bytes, int32_t size, const char* magic, int32_t length) {
    return size >= length && std::memcmp(bytes, magic, static_cast<size_t>(length)) == 0;
}

// TGA has no signature, so its 18-byte header must make sense as a whole: a known image type
// with a colour map exactly when the type needs one, a pixel depth TGA knows and a size.
bool is_tga(const uint8_t* b, int32_t size) {
    if (size < 18) return false;
    const uint8_t map_type = b[1], image_type = b[2], depth = b[16];
    const bool mapped = image_type == 1 || image_type == 9;
    const bool known =
        mapped || image_type == 2 || image_type == 3 || image_type == 10 || image_type == 11;
    const bool known_depth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    return known && map_type == (mapped ? 1 : 0) && known_depth && load_le16(b + 12) != 0 &&
           load_le16(b + 14) != 0 && (b[17] & 0xC0) == 0;
}

// "P1" to "P7" and a blank: the plain and raw bitmaps, grey maps and pixmaps, and PAM.
AVCodecID pnm_codec(const uint8_t* b, int32_t size) {
    if (size < 3 || b[0] != 'P' || std::strchr(" \t\r\n", b[2]) == nullptr || b[2] == '\0') {
        return AV_CODEC_ID_NONE;
    }
    switch (b[1]) {
        case '1':
        case '4':
            return AV_CODEC_ID_PBM;
        case '2':
        case '5':
            return AV_CODEC_ID_PGM;
        case '3':
        case '6':
            return AV_CODEC_ID_PPM;
        case '7':
            return AV_CODEC_ID_PAM;
        default:
            return AV_CODEC_ID_NONE;
    }
}

AVCodecID codec_of(const uint8_t* b, int32_t size) {
    if (is_bmp_file(b, size)) return AV_CODEC_ID_BMP;
    if (begins_with(b, size, "\x89PNG\r\n\x1A\n", 8)) return AV_CODEC_ID_PNG;
    if (begins_with(b, size, "\xFF\xD8\xFF", 3)) return AV_CODEC_ID_MJPEG;
    if (begins_with(b, size, "RIFF", 4) && size >= 12 && std::memcmp(b + 8, "WEBP", 4) == 0) {
        return AV_CODEC_ID_WEBP;
    }
    if (begins_with(b, size, "II*\0", 4) || begins_with(b, size, "MM\0*", 4)) {
        return AV_CODEC_ID_TIFF;
    }
    if (begins_with(b, size, "GIF87a", 6) || begins_with(b, size, "GIF89a", 6)) {
        return AV_CODEC_ID_GIF;
    }
    const AVCodecID pnm = pnm_codec(b, size);
    if (pnm != AV_CODEC_ID_NONE) return pnm;
    return is_tga(b, size) ? AV_CODEC_ID_TARGA : AV_CODEC_ID_NONE;
}

// PNG chunks carry checksums, which FFmpeg's decoder skips unless told: a damaged file is refused
// rather than shown with whatever the damage made of it.
void check_checksums(AVCodecContext* context) {
    context->err_recognition |= AV_EF_CRCCHECK;
}

// The FFmpeg objects of one decode, freed on every way out.
struct Decoding {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;

    Decoding() = default;
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;
    // Frees only what was taken, so that nothing here loads the libraries.
    ~Decoding() {
        if (scaler != nullptr) ff::sws_freeContext(scaler);
        if (frame != nullptr) ff::av_frame_free(&frame);
        if (packet != nullptr) ff::av_packet_free(&packet);
        if (context != nullptr) ff::avcodec_free_context(&context);
    }
};

// The whole file is one packet; the decoder gives the picture, or for a GIF its first frame.
// The pixel limit makes the decoder refuse a larger picture before it takes its buffers.
void decode(Decoding& d, AVCodecID id, const uint8_t* bytes, int32_t size, int64_t most_pixels) {
    const AVCodec* codec = ff::avcodec_find_decoder(id);
    if (codec == nullptr) bad_picture();
    d.context = ff::avcodec_alloc_context3(codec);
    d.packet = ff::av_packet_alloc();
    d.frame = ff::av_frame_alloc();
    if (!d.context || !d.packet || !d.frame) throw_system_code(ENOMEM);
    d.context->max_pixels = most_pixels;
    d.context->thread_count = 1;  // one picture: nothing for frame threads to share
    check_checksums(d.context);
    if (ff::avcodec_open2(d.context, codec, nullptr) < 0) bad_picture();
    // Decoders may read a little past the end of a packet, so the bytes go into a padded copy.
    if (ff::av_new_packet(d.packet, size) < 0) throw_system_code(ENOMEM);
    std::memcpy(d.packet->data, bytes, static_cast<size_t>(size));
    int received = ff::avcodec_send_packet(d.context, d.packet);
    if (received >= 0) received = ff::avcodec_receive_frame(d.context, d.frame);
    if (received == AVERROR(EAGAIN)) {  // a decoder that gives its picture at the end
        ff::avcodec_send_packet(d.context, nullptr);
        received = ff::avcodec_receive_frame(d.context, d.frame);
    }
    if (received == AVERROR(ENOMEM)) throw_system_code(ENOMEM);
    if (received < 0 || d.frame->width < 1 || d.frame->height < 1 ||
        int64_t{d.frame->width} * d.frame->height > most_pixels) {
        bad_picture();
    }
}

// The EXIF orientation (1 to 8) that a decoder leaves in the frame's metadata.
Orientation orientation_of(const AVFrame* frame) {
    const AVDictionaryEntry* entry = ff::av_dict_get(frame->metadata, "Orientation", nullptr, 0);
    if (entry == nullptr) return {};
    char* end = nullptr;
    const long value = std::strtol(entry->value, &end, 10);  // the decoder pads it with blanks
    return *end == '\0' ? Orientation::of_exif(value) : Orientation{};
}

// The format a picture with deep channels or transparency keeps, FFmpeg's and ours; none for an
// 8-bit opaque picture, which show_upright shows exactly.
struct SampleFormat {
    AVPixelFormat scaled = AV_PIX_FMT_NONE;
    DeepFormat deep;
};

// Whether a decoded picture's pixels may be transparent: a palette only when one of its entries
// is (FFmpeg marks every palette format as having alpha).
bool may_be_transparent(const AVFrame* frame, const AVPixFmtDescriptor* desc) {
    if ((desc->flags & AV_PIX_FMT_FLAG_ALPHA) == 0) return false;
    if ((desc->flags & AV_PIX_FMT_FLAG_PAL) == 0 || frame == nullptr) return true;
    const auto* palette = reinterpret_cast<const uint32_t*>(frame->data[1]);
    for (int i = 0; i < 256; ++i) {
        if (palette[i] >> 24 != 0xFF) return true;
    }
    return false;
}

// The frame's format, when it is given, tells whether a palette is transparent.
SampleFormat sample_format(AVPixelFormat decoded, const AVFrame* frame = nullptr) {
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

ScaledRows scale(Decoding& d, AVPixelFormat to) {
    const AVFrame* f = d.frame;
    const auto from = static_cast<AVPixelFormat>(f->format);
    // Same size, so the flags only choose how colour planes are widened: fast where the rows
    // are final (a 4:4:4 JPEG converts in half the time of the other ways), exact where they
    // will be rounded again.
    const int flags = to == AV_PIX_FMT_BGR24 ? SWS_FAST_BILINEAR
                                             : SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;
    d.scaler = ff::sws_getContext(f->width, f->height, from, f->width, f->height, to, flags,
                                  nullptr, nullptr, nullptr);
    if (d.scaler == nullptr) bad_picture();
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
    if (ff::sws_scale(d.scaler, f->data, f->linesize, 0, f->height, planes, steps) != f->height) {
        bad_picture();
    }
    return rows;
}

// Fills the target with the decoded picture, upright, in 24 bits.
void show_upright(Decoding& d, MemorySurface& target) {
    const int32_t width = d.frame->width, height = d.frame->height;
    const Orientation turn = orientation_of(d.frame);
    shape_upright(target, turn, width, height);
    const AVPixelFormat to = intermediate_format(static_cast<AVPixelFormat>(d.frame->format));
    ScaledRows rows = scale(d, to);
    ff::av_frame_unref(d.frame);  // the decoded picture is no longer needed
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

// The decoded picture at its own depth and channels, upright.
DeepPicture upright_samples(Decoding& d, const SampleFormat& format) {
    const int32_t width = d.frame->width, height = d.frame->height;
    const Orientation turn = orientation_of(d.frame);
    const ScaledRows rows = scale(d, format.scaled);
    ff::av_frame_unref(d.frame);
    DeepPicture picture(format.deep, turn.swap ? Size{height, width} : Size{width, height});
    Placement placement(turn, width, height, picture.row(0),
                        static_cast<ptrdiff_t>(picture.row_bytes()), format.deep.pixel_bytes());
    for (int32_t v = 0; v < height; ++v)
        placement.place(rows.bytes.get() + static_cast<ptrdiff_t>(v) * rows.step, v);
    return picture;
}

}  // namespace

// "BM" and the length of one of the info headers that BMP files have had: OS/2's 12 and 16 to
// 64, Windows' 40, 52, 56, 108 and 124.
bool is_bmp_file(const uint8_t* bytes, int32_t size) {
    if (size < 18 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    const uint32_t info_size = load_le32(bytes + 14);
    return info_size == 12 || (info_size >= 16 && info_size <= 64) || info_size == 108 ||
           info_size == 124;
}

bool is_still_picture(const uint8_t* bytes, int32_t size) {
    return codec_of(bytes, size) != AV_CODEC_ID_NONE;
}

// A TIFF file's first directory: whether it tells samples of more than 8 bits, extra samples
// (alpha) or a palette (which may hold alpha). A directory that cannot be read so tells them all,
// and the decoder decides.
bool tiff_may_be_deep(const uint8_t* b, int32_t size) {
    const auto length = static_cast<uint32_t>(size);
    const bool big = b[0] == 'M';
    const auto u16 = [&](uint32_t at) {
        return big ? static_cast<uint16_t>(b[at] << 8 | b[at + 1]) : load_le16(b + at);
    };
    const auto u32 = [&](uint32_t at) {
        return big ? uint32_t{u16(at)} << 16 | u16(at + 2) : load_le32(b + at);
    };
    if (length < 8) return true;
    const uint32_t directory = u32(4);
    if (directory > length - 2) return true;
    const uint32_t entries = u16(directory);
    if (entries > (length - directory - 2) / 12) return true;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t at = directory + 2 + 12 * i;
        const uint16_t tag = u16(at), type = u16(at + 2);
        const uint32_t count = u32(at + 4);
        if (tag == 338 || (tag == 262 && u16(at + 8) == 3)) return true;  // extra samples, palette
        if (tag != 258) continue;
        if (type != 3) return true;
        // Bits per sample: SHORTs in the entry itself when two fit, else where it points.
        const uint32_t values = count <= 2 ? at + 8 : u32(at + 8);
        if (count == 0 || values > length || count > (length - values) / 2) return true;
        for (uint32_t k = 0; k < count; ++k) {
            if (u16(values + 2 * k) > 8) return true;
        }
    }
    return false;
}

// Whether a TIFF, WebP or TGA file's header leaves deep samples or alpha possible: a TIFF file's
// directory tells them, a WebP file's extended or lossless header flags alpha, a TGA file has
// 32-bit pixels or palette entries. Others are opaque 8-bit pictures without decoding them.
bool header_allows_samples(AVCodecID id, const uint8_t* b, int32_t size) {
    if (id == AV_CODEC_ID_TIFF) return tiff_may_be_deep(b, size);
    if (id == AV_CODEC_ID_TARGA) {
        const bool mapped = b[2] == 1 || b[2] == 9;
        return mapped ? b[7] == 32 : b[16] == 32;
    }
    if (id != AV_CODEC_ID_WEBP) return true;
    if (size < 25) return true;  // the decoder tells what is wrong with it
    if (std::memcmp(b + 12, "VP8X", 4) == 0) return (b[20] & 0x10) != 0;
    if (std::memcmp(b + 12, "VP8L", 4) == 0) return (load_le32(b + 21) & (1u << 28)) != 0;
    return std::memcmp(b + 12, "VP8 ", 4) != 0;
}

std::optional<DeepPicture> read_still_samples(MemoryObject& data, int64_t most_pixels) {
    const int32_t size = data.size();
    most_pixels = std::min(most_pixels, StillImage::kMostPixels);
    Decoding d;
    const uint8_t* bytes = data.lock();
    try {
        const AVCodecID id = codec_of(bytes, size);
        const bool deep_kind = id == AV_CODEC_ID_PNG || id == AV_CODEC_ID_TIFF ||
                               id == AV_CODEC_ID_WEBP || id == AV_CODEC_ID_TARGA;
        if (!deep_kind || !header_allows_samples(id, bytes, size) ||
            is_cut_short(id, bytes, size)) {
            data.unlock();
            return std::nullopt;
        }
        if (const auto head = read_picture_head(bytes, static_cast<size_t>(size))) {
            require_pixels_within(int64_t{head->size.width} * head->size.height, most_pixels);
        }
        if (id == AV_CODEC_ID_PNG) {
            auto picture = decode_png_samples(bytes, size, most_pixels);
            data.unlock();
            return picture;
        }
        decode(d, id, bytes, size, most_pixels);
    } catch (...) {
        data.unlock();
        throw;
    }
    data.unlock();
    const SampleFormat format = sample_format(static_cast<AVPixelFormat>(d.frame->format), d.frame);
    if (format.scaled == AV_PIX_FMT_NONE) return std::nullopt;
    return upright_samples(d, format);
}

StillImage::StillImage(MemoryObject& data, int64_t most_pixels, Size at_least) {
    const int32_t size = data.size();
    most_pixels = std::min(most_pixels, kMostPixels);
    Decoding d;
    {
        const uint8_t* bytes = data.lock();
        try {
            const AVCodecID id = codec_of(bytes, size);
            if (id == AV_CODEC_ID_NONE) bad_picture();
            if (const auto head = read_picture_head(bytes, static_cast<size_t>(size))) {
                require_pixels_within(int64_t{head->size.width} * head->size.height, most_pixels);
            }
            if (is_cut_short(id, bytes, size)) bad_picture();
            if (id == AV_CODEC_ID_MJPEG) {
                decode_jpeg(bytes, size, most_pixels, *this, at_least);
            } else if (id == AV_CODEC_ID_BMP && is_bit_field_bmp32(bytes, size)) {
                decode_bit_field_bmp32(bytes, size, most_pixels, *this);
            } else if (id == AV_CODEC_ID_PNG) {
                stored_format_ = decode_png(bytes, size, most_pixels, *this);
            } else {
                decode(d, id, bytes, size, most_pixels);
            }
        } catch (...) {
            data.unlock();
            throw;
        }
        data.unlock();
    }
    if (d.frame == nullptr) return;
    const SampleFormat kept = sample_format(static_cast<AVPixelFormat>(d.frame->format), d.frame);
    if (kept.scaled != AV_PIX_FMT_NONE) stored_format_ = kept.deep;
    show_upright(d, *this);
}

}  // namespace tilomat
