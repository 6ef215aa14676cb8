#include "raster/codec_bridge.h"

#include <cstring>
#include <vector>

#include "foundation/errors.h"
#include "foundation/ffmpeg.h"

namespace tilomat {

namespace {

const char* const kTag = "VCM";

AVPixelFormat av_format(PixelFormat format) {
    switch (format) {
        case PixelFormat::Rgb24:
            return AV_PIX_FMT_BGR24;  // bytes blue, green, red
        case PixelFormat::Rgb565:
            return AV_PIX_FMT_RGB565LE;
        case PixelFormat::Rgb555:
            return AV_PIX_FMT_RGB555LE;
    }
    return AV_PIX_FMT_NONE;
}

}  // namespace

// One opened decoder with the buffers it works in. The context exists from locate on; it is
// opened for a frame size by begin_decompress.
struct CodecBridge::Decoder {
    const AVCodec* codec = nullptr;
    AVCodecContext* context = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<uint8_t> rows;  // one converted picture, top row first
    bool opened = false;

    // Frees only what was taken, so that nothing here loads the libraries.
    ~Decoder() {
        if (scaler != nullptr) ff::sws_freeContext(scaler);
        if (packet != nullptr) ff::av_packet_free(&packet);
        if (frame != nullptr) ff::av_frame_free(&frame);
        if (context != nullptr) ff::avcodec_free_context(&context);
    }
};

CodecBridge::CodecBridge() = default;

CodecBridge::~CodecBridge() {
    close_codec();
}

void CodecBridge::locate(PixelFormat source_format, uint32_t codec_code) {
    close_codec();
    const AVCodecTag* const tables[] = {ff::avformat_get_riff_video_tags(), nullptr};
    const AVCodecID id = ff::av_codec_get_id(tables, codec_code);
    const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : ff::avcodec_find_decoder(id);
    if (codec == nullptr) throw_error(Text::ru("Не найден подходящий декомпрессор"), kTag);
    auto decoder = std::make_unique<Decoder>();
    decoder->codec = codec;
    decoder->context = ff::avcodec_alloc_context3(codec);
    decoder->frame = ff::av_frame_alloc();
    decoder->packet = ff::av_packet_alloc();
    if (!decoder->context || !decoder->frame || !decoder->packet) throw_system_code(ENOMEM);
    decoder_ = std::move(decoder);
    codec_code_ = codec_code;
    source_format_ = source_format;
}

void CodecBridge::require_open() const {
    if (!decoder_) throw_error(Text::ru("Использование без инициализации"), kTag);
}

bool CodecBridge::query(PixelFormat output_format) const {
    require_open();
    return av_format(output_format) != AV_PIX_FMT_NONE;
}

void CodecBridge::begin_decompress(PixelFormat output_format, int32_t width, int32_t height) {
    require_open();
    Decoder& d = *decoder_;
    if (d.opened) {
        // A new sequence starts from a fresh decoder.
        ff::avcodec_free_context(&d.context);
        d.context = ff::avcodec_alloc_context3(d.codec);
        d.opened = false;
        if (!d.context) throw_system_code(ENOMEM);
    }
    if (av_format(output_format) == AV_PIX_FMT_NONE || width <= 0 || height <= 0) {
        throw_error(Text::ru("Неверный формат"), "IMG");
    }
    d.context->width = width;
    d.context->height = height;
    d.context->codec_tag = codec_code_;
    d.context->bits_per_coded_sample = bytes_per_pixel(source_format_) * 8;
    // One frame in, that frame out: no frame threads holding pictures back.
    d.context->thread_count = 1;
    d.context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (ff::avcodec_open2(d.context, d.codec, nullptr) < 0)
        throw_error(Text::ru("Неверный формат"), "IMG");
    d.opened = true;
}

void CodecBridge::decompress(PixelFormat output_format, uint8_t* output, int32_t width,
                             int32_t height, const uint8_t* data, int32_t size, bool is_key_frame) {
    require_open();
    Decoder& d = *decoder_;
    const char* const failed = Text::ru("Не удалось преобразовать изображкние");
    if (!d.opened) throw_error(failed, kTag);
    if (size <= 0) return;
    // A key frame starts over, whatever was decoded before it.
    if (is_key_frame) ff::avcodec_flush_buffers(d.context);
    // Decoders may read a little past the end of a packet, so the bytes go into a padded copy.
    ff::av_packet_unref(d.packet);
    if (ff::av_new_packet(d.packet, size) < 0) throw_system_code(ENOMEM);
    std::memcpy(d.packet->data, data, static_cast<size_t>(size));
    if (is_key_frame) d.packet->flags |= AV_PKT_FLAG_KEY;
    if (ff::avcodec_send_packet(d.context, d.packet) < 0) throw_error(failed, kTag);
    const int received = ff::avcodec_receive_frame(d.context, d.frame);
    if (received == AVERROR(EAGAIN)) return;  // nothing new to show: the picture stays
    if (received < 0) throw_error(failed, kTag);

    d.scaler = ff::sws_getCachedContext(
        d.scaler, d.frame->width, d.frame->height, static_cast<AVPixelFormat>(d.frame->format),
        width, height, av_format(output_format), SWS_POINT, nullptr, nullptr, nullptr);
    if (d.scaler == nullptr) throw_error(failed, kTag);
    // Bottom-up rows: start at the last row and step backwards.
    const int row = stride(output_format, width);
    uint8_t* const planes[4] = {output + static_cast<ptrdiff_t>(row) * (height - 1), nullptr,
                                nullptr, nullptr};
    const int strides[4] = {-row, 0, 0, 0};
    const int done = ff::sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, d.frame->height,
                                   planes, strides);
    ff::av_frame_unref(d.frame);
    if (done != height) throw_error(failed, kTag);
}

void CodecBridge::close_codec() {
    decoder_.reset();
}

}  // namespace tilomat
