#include "images/still_image.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "foundation/errors.h"
#include "foundation/ffmpeg.h"
#include "images/bit_field_bmp.h"
#include "images/cut_short.h"
#include "images/gif_frames.h"
#include "images/jpeg_decoder.h"
#include "images/over_white.h"
#include "images/picture_decoding.h"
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
    if (is_gif_file(b, size)) return AV_CODEC_ID_GIF;
    const AVCodecID pnm = pnm_codec(b, size);
    if (pnm != AV_CODEC_ID_NONE) return pnm;
    return is_tga(b, size) ? AV_CODEC_ID_TARGA : AV_CODEC_ID_NONE;
}

// The whole file is one packet; the decoder gives the picture, or for a GIF its first frame.
// PNG chunks carry checksums, which FFmpeg's decoder skips unless told: a damaged file is refused
// rather than shown with whatever the damage made of it.
void decode(Decoding& d, AVCodecID id, const uint8_t* bytes, int32_t size, int64_t most_pixels) {
    d.open(id, most_pixels, AV_EF_CRCCHECK);
    int received = d.decode(bytes, size);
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

namespace {

// Whether a picture may hold samples deeper than 24-bit colour: a PNG file's own header and
// chunks tell as it is decoded; a TIFF, WebP or TGA file's header tells (see PictureHead), or
// when it cannot be read so the decoder decides. Other kinds are shown in 24 bits only.
bool may_have_samples(AVCodecID id, const std::optional<PictureHead>& head) {
    if (id == AV_CODEC_ID_PNG) return true;
    if (id != AV_CODEC_ID_TIFF && id != AV_CODEC_ID_WEBP && id != AV_CODEC_ID_TARGA) return false;
    return !head || head->own_pixel_bytes > 0;
}

}  // namespace

StillPicture read_still_picture(MemoryObject& data, DeepSamples deep, int64_t most_pixels,
                                Size at_least) {
    StillPicture picture;
    picture.shown.reset(new StillImage);
    picture.shown->read_picture(data, most_pixels, at_least, deep, picture.samples);
    if (picture.samples && deep == DeepSamples::Instead) picture.shown.reset();
    return picture;
}

StillImage::StillImage(MemoryObject& data, int64_t most_pixels, Size at_least) {
    std::optional<DeepPicture> dropped;
    read_picture(data, most_pixels, at_least, DeepSamples::Dropped, dropped);
}

void StillImage::read_picture(MemoryObject& data, int64_t most_pixels, Size at_least,
                              DeepSamples deep, std::optional<DeepPicture>& samples) {
    const int32_t size = data.size();
    most_pixels = std::min(most_pixels, kMostPixels);
    Decoding d;
    bool may_keep = false;
    {
        const uint8_t* bytes = data.lock();
        try {
            const AVCodecID id = codec_of(bytes, size);
            if (id == AV_CODEC_ID_NONE) bad_picture();
            const auto head = read_picture_head(bytes, static_cast<size_t>(size));
            if (head) {
                require_pixels_within(int64_t{head->size.width} * head->size.height, most_pixels);
            }
            if (is_cut_short(id, bytes, size)) bad_picture();
            may_keep = deep != DeepSamples::Dropped && may_have_samples(id, head);
            if (may_keep && id == AV_CODEC_ID_PNG) {
                samples = decode_png_samples(bytes, size, most_pixels);
            }
            if (samples) {
                stored_format_ = samples->format();
            } else if (id == AV_CODEC_ID_MJPEG) {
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
    if (samples) {
        if (deep == DeepSamples::Beside) show(*samples);
        return;
    }
    if (d.frame == nullptr) return;
    const SampleFormat kept = sample_format(static_cast<AVPixelFormat>(d.frame->format), d.frame);
    if (kept.scaled != AV_PIX_FMT_NONE) {
        stored_format_ = kept.deep;
        // Shown from the same frame, whose converter gives exactly the bytes it always has.
        if (may_keep) samples = upright_samples(d.frame, kept, deep == DeepSamples::Beside);
    }
    if (!samples || deep == DeepSamples::Beside) show_upright(d.frame, *this);
}

void StillImage::show(const DeepPicture& samples) {
    with_sample_type(samples.format(), [&](const auto* type) {
        using Channel = std::remove_const_t<std::remove_pointer_t<decltype(type)>>;
        const DeepFormat format = samples.format();
        const Size size = samples.size();
        shape_upright(*this, Orientation{}, size.width, size.height);
        int32_t row_step = 0;
        uint8_t* const top = lock_pixels(nullptr, row_step);
        // Each row widened to RGBA, opaque where the file has no alpha, for flatten_row: the
        // very arithmetic decode_png lays libpng's own RGBA rows over white with.
        std::vector<Channel> rgba(4 * static_cast<size_t>(size.width));
        const int32_t channels = format.channels;
        for (int32_t v = 0; v < size.height; ++v) {
            const auto* in = reinterpret_cast<const Channel*>(samples.row(v));
            for (int32_t x = 0; x < size.width; ++x, in += channels) {
                Channel* out = rgba.data() + 4 * static_cast<size_t>(x);
                for (int c = 0; c < 3; ++c)
                    out[c] = in[format.grey() ? 0 : c];
                out[3] =
                    format.has_alpha() ? in[channels - 1] : std::numeric_limits<Channel>::max();
            }
            flatten_row(rgba.data(), size.width, top + static_cast<ptrdiff_t>(v) * row_step);
        }
        clear_row_padding(*this, top, row_step);
        unlock_pixels({0, 0, -1, -1});
    });
}

}  // namespace tilomat
