/*
 * Routes each stored frame to row conversion, a codec or the palette decoder, by the kind that
 * prepare recorded. Querying, starting and decoding throw until prepare has succeeded, and again
 * after discard. codec_ is filled only for the system codec kind, so each use of it is preceded by
 * a check of the kind.
 */
#include "raster/frame_decompressor.h"

#include "foundation/errors.h"
#include "images/image.h"
#include "raster/frame_codings.h"
#include "raster/surface.h"

namespace tilomat {

namespace {
const char* const kTag = "DECMP";
}  // namespace

void FrameDecompressor::prepare(PixelFormat source_format, uint8_t kind, uint32_t codec_code) {
    // The old state goes first and ready_ is set last, so an unknown kind or an exception from
    // locate leaves the object unprepared.
    discard();
    switch (kind) {
        case Image::kRaw:
            // Only raw rows need the source format again, for their size and stride when a frame
            // is decoded.
            source_format_ = source_format;
            break;
        case Image::kSystemCodec: {
            auto codec = std::make_unique<CodecBridge>();
            codec->locate(source_format, codec_code);
            codec_ = std::move(codec);
            break;
        }
        case Image::kOwnCoding:
            break;
        default:
            throw_error(Text::ru("Неизвестный тип сжатия"), kTag);
    }
    kind_ = kind;
    ready_ = true;
}

void FrameDecompressor::require_ready() const {
    if (!ready_) throw_error(Text::ru("Использование без инициализации"), kTag);
}

bool FrameDecompressor::accepts(PixelFormat output_format) const {
    require_ready();
    // Kinds without a codec accept any format here, and the short circuit keeps the null codec_
    // from being used.
    return kind_ != Image::kSystemCodec || codec_->query(output_format);
}

void FrameDecompressor::start_decoding(PixelFormat output_format, int32_t width, int32_t height) {
    require_ready();
    if (kind_ == Image::kSystemCodec) codec_->begin_decompress(output_format, width, height);
}

void FrameDecompressor::decode_frame(PixelFormat output_format, uint8_t* output, int32_t width,
                                     int32_t height, const uint8_t* data, int32_t size,
                                     bool is_key_frame) {
    require_ready();
    switch (kind_) {
        case Image::kRaw:
            // Raw rows must hold the whole picture; a short frame would be read past its end.
            if (size < image_size(source_format_, width, height)) {
                // A 3 by 2 picture in Rgb24 has rows padded to 12 bytes, so anything under 24
                // bytes is refused.
                throw_error(Text::ru("Неверный формат"), "IMG");
            }
            convert_rows(output_format, output, stride(output_format, width), source_format_, data,
                         stride(source_format_, width), width, height);
            return;
        case Image::kSystemCodec:
            codec_->decompress(output_format, output, width, height, data, size, is_key_frame);
            return;
        default:
            unpack_indexed(output_format, output, width, stride(output_format, width), height, data,
                           size);
    }
}

void FrameDecompressor::discard() {
    codec_.reset();
    ready_ = false;
}

}  // namespace tilomat
