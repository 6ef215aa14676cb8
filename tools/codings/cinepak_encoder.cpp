/*
 * Wraps libavcodec's Cinepak encoder so that one packed RGB picture goes in and one coded frame
 * comes out. Opening sets up a context, a reusable picture and a packet; each call fills the
 * picture, pads it, and sends it through. The context carries over between calls, so their order
 * matters.
 */
#include "codings/cinepak_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace tilomat::tools {

namespace {

int32_t padded(int32_t length) {
    // 110 becomes 112 and 82 becomes 84, while 80 stays 80.
    return (length + 3) / 4 * 4;
}

}  // namespace

CinepakEncoder::CinepakEncoder(int32_t width, int32_t height) : width_(width), height_(height) {
    // The destructor does not run when a constructor throws, so whatever was already allocated is
    // freed here.
    try {
        open();
    } catch (...) {
        release();
        throw;
    }
}

CinepakEncoder::~CinepakEncoder() {
    release();
}

void CinepakEncoder::open() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_CINEPAK);
    if (codec == nullptr) throw std::runtime_error("no Cinepak encoder");
    context_ = avcodec_alloc_context3(codec);
    picture_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!context_ || !picture_ || !packet_) throw std::bad_alloc();
    context_->width = padded(width_);
    context_->height = padded(height_);
    context_->pix_fmt = AV_PIX_FMT_RGB24;
    context_->time_base = {1, 15};
    // A key frame interval far longer than the clip keeps the encoder from being forced to insert
    // key frames.
    context_->keyint_min = context_->gop_size = 1 << 20;
    context_->global_quality = 1;
    if (avcodec_open2(context_, codec, nullptr) < 0) {
        throw std::runtime_error("the Cinepak encoder refused the size");
    }
    picture_->format = AV_PIX_FMT_RGB24;
    picture_->width = context_->width;
    picture_->height = context_->height;
    if (av_frame_get_buffer(picture_, 0) < 0) throw std::bad_alloc();
}

void CinepakEncoder::release() {
    // These calls accept null and reset the pointers, so a half-finished opening can be released
    // too.
    avcodec_free_context(&context_);
    av_packet_free(&packet_);
    av_frame_free(&picture_);
}

Bytes CinepakEncoder::encode(const uint8_t* rows, int32_t row_step, bool& key) {
    // The encoder may still hold a reference to the last picture's buffer, in which case this
    // gives the picture its own copy.
    if (av_frame_make_writable(picture_) < 0) throw std::bad_alloc();
    const size_t row_bytes = static_cast<size_t>(width_) * 3;
    for (int32_t y = 0; y < picture_->height; ++y) {
        uint8_t* out = picture_->data[0] + static_cast<ptrdiff_t>(y) * picture_->linesize[0];
        // Rows past the end repeat the last one: at height 82, rows 82 and 83 copy row 81.
        std::memcpy(out, rows + static_cast<ptrdiff_t>(std::min(y, height_ - 1)) * row_step,
                    row_bytes);
        for (int32_t x = width_; x < picture_->width; ++x) {
            std::memcpy(out + 3 * x, out + 3 * (width_ - 1), 3);
        }
    }
    picture_->pts = count_++;
    if (avcodec_send_frame(context_, picture_) < 0 ||
        avcodec_receive_packet(context_, packet_) < 0) {
        throw std::runtime_error("the Cinepak encoder held a frame back");
    }
    key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
    // Copied out first, because the unref gives up the packet's data.
    Bytes bytes(packet_->data, packet_->data + packet_->size);
    av_packet_unref(packet_);
    return bytes;
}

}  // namespace tilomat::tools
