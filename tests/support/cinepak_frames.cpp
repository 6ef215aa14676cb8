// Cinepak fixtures are encoded here, through the platform's encoder, instead of being committed.

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <stdexcept>

#include "support/avi_bytes.h"

namespace tilomat::testing {

namespace {

AVCodecContext* open_encoder(int32_t width, int32_t height) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_CINEPAK);
    if (codec == nullptr) throw std::runtime_error("no Cinepak encoder");
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_RGB24;
    encoder->time_base = {1, 15};
    encoder->keyint_min = encoder->gop_size = 1 << 20;
    if (avcodec_open2(encoder, codec, nullptr) < 0) throw std::runtime_error("encoder refused");
    return encoder;
}

}  // namespace

// Each key frame starts a new encoder, whose first frame is always a key frame. The encoder also
// makes key frames of its own where they come out smaller; those are flagged as ordinary frames,
// which they can stand for, so the stream has key frames exactly where the test wants them.
std::vector<AviFrame> cinepak_frames(int32_t width, int32_t height, int32_t count,
                                     int32_t key_interval,
                                     uint32_t (*pixel)(int32_t frame, int32_t x, int32_t y)) {
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_RGB24;
    picture->width = width;
    picture->height = height;
    av_frame_get_buffer(picture, 0);
    AVPacket* packet = av_packet_alloc();
    AVCodecContext* encoder = nullptr;
    std::vector<AviFrame> frames;
    for (int32_t f = 0; f < count; ++f) {
        const bool key = key_interval > 0 ? f % key_interval == 0 : f == 0;
        if (key) {
            avcodec_free_context(&encoder);
            encoder = open_encoder(width, height);
        }
        av_frame_make_writable(picture);
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = picture->data[0] + y * picture->linesize[0];
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t v = pixel(f, x, y);
                row[3 * x] = static_cast<uint8_t>(v >> 16);
                row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(v);
            }
        }
        picture->pts = f;
        if (avcodec_send_frame(encoder, picture) < 0 ||
            avcodec_receive_packet(encoder, packet) < 0) {
            throw std::runtime_error("the encoder held a frame back");
        }
        if (key && (packet->flags & AV_PKT_FLAG_KEY) == 0) {
            throw std::runtime_error("a new encoder began without a key frame");
        }
        frames.push_back({std::string(reinterpret_cast<const char*>(packet->data),
                                      static_cast<size_t>(packet->size)),
                          key});
        av_packet_unref(packet);
    }
    avcodec_free_context(&encoder);
    av_packet_free(&packet);
    av_frame_free(&picture);
    return frames;
}

}  // namespace tilomat::testing
