#include "images/animated_picture.h"

#include <cstring>
#include <numeric>

#include "foundation/errors.h"
#include "foundation/ffmpeg.h"
#include "images/frame_rows.h"
#include "images/still_image.h"

namespace tilomat {

namespace {

[[noreturn]] void bad_picture() {
    throw_error(Text::ru("Неверный формат"), "IMG");
}

// Hundredths of a second; shorter delays are taken as this one, as other viewers take them.
constexpr int32_t kShortestDelay = 2;
constexpr int32_t kDelayOfShortOnes = 10;

}  // namespace

// The FFmpeg objects of the decoding, freed on every way out.
struct AnimatedPicture::Decoder {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    // Frees only what was taken, so that nothing here loads the libraries.
    ~Decoder() {
        if (frame != nullptr) ff::av_frame_free(&frame);
        if (packet != nullptr) ff::av_packet_free(&packet);
        if (context != nullptr) ff::avcodec_free_context(&context);
    }

    void open() {
        const AVCodec* codec = ff::avcodec_find_decoder(AV_CODEC_ID_GIF);
        if (codec == nullptr) bad_picture();
        context = ff::avcodec_alloc_context3(codec);
        packet = ff::av_packet_alloc();
        frame = ff::av_frame_alloc();
        if (!context || !packet || !frame) throw_system_code(ENOMEM);
        context->max_pixels = StillImage::kMostPixels;
        context->thread_count = 1;  // each frame builds on the one before
        if (ff::avcodec_open2(context, codec, nullptr) < 0) bad_picture();
    }
};

bool is_gif_file(const uint8_t* bytes, int32_t size) {
    return size >= 6 &&
           (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0);
}

AnimatedPicture::AnimatedPicture(MemoryObject& data) : data_(data) {
    GifFrames found;
    {
        const uint8_t* bytes = data.lock();
        const int32_t size = data.size();
        if (is_gif_file(bytes, size)) found = gif_frames(bytes, size);
        data.unlock();
    }
    if (found.frames.empty()) bad_picture();
    frames_ = std::move(found.frames);
    loops_ = found.loops;

    int32_t common = 0;
    for (const GifFrame& f : frames_) {
        periods_.push_back(f.delay < kShortestDelay ? kDelayOfShortOnes : f.delay);
        common = std::gcd(common, periods_.back());
    }
    for (int32_t& periods : periods_)
        periods /= common;
    rate_ = static_cast<int32_t>((int64_t{100} << 16) / common);

    decoder_ = std::make_unique<Decoder>();
    decoder_->open();
    if (!show_current()) bad_picture();
    shown_ = 0;
}

AnimatedPicture::~AnimatedPicture() = default;

int32_t AnimatedPicture::frame_periods(int32_t frame) const {
    return frame >= 0 && frame < frame_count() ? periods_[static_cast<size_t>(frame)] : 1;
}

void AnimatedPicture::SETNUM(int32_t num) {
    if (num < 0 || num >= frame_count())
        throw_error(Text::ru("SETNUM: слишком большое значение num"), "IMG");
    current_ = num;
}

uint8_t* AnimatedPicture::lock() {
    if (shown_ != current_) {
        show_current();
        // A frame that failed is not tried again until another was shown.
        shown_ = current_;
    }
    return rows_.lock();
}

bool AnimatedPicture::show_current() {
    if (decoded_ >= current_) {  // going back: the first frame starts the picture afresh
        ff::avcodec_flush_buffers(decoder_->context);
        decoded_ = -1;
    }
    bool shown = false;
    while (decoded_ < current_) {
        ++decoded_;
        shown = decode_frame(decoded_);
    }
    return shown;
}

bool AnimatedPicture::decode_frame(int32_t number) {
    const GifFrame& f = frames_[static_cast<size_t>(number)];
    Decoder& d = *decoder_;
    // Decoders may read a little past the end of a packet, so the bytes go into a padded copy.
    if (ff::av_new_packet(d.packet, f.end - f.begin) < 0) throw_system_code(ENOMEM);
    std::memcpy(d.packet->data, data_.lock() + f.begin, static_cast<size_t>(f.end - f.begin));
    data_.unlock();
    int result = ff::avcodec_send_packet(d.context, d.packet);
    ff::av_packet_unref(d.packet);
    if (result >= 0) result = ff::avcodec_receive_frame(d.context, d.frame);
    if (result == AVERROR(ENOMEM)) throw_system_code(ENOMEM);
    if (result < 0) return false;
    // Every frame covers the logical screen the first one set.
    const bool fits = number == 0 || Size{d.frame->width, d.frame->height} == rows_.get_size();
    if (fits && number == current_) show_upright(d.frame, rows_);
    ff::av_frame_unref(d.frame);
    return fits;
}

}  // namespace tilomat
