/*
 * Plays a GIF held in memory. The constructor finds the frames, derives their timing and decodes
 * the first; after that SETNUM only records a number, and lock does the decoding. Three numbers
 * steer this: current_ is the frame asked for, shown_ the one rows_ stands for, and decoded_ how
 * far the decoder has gone.
 */
#include "images/animated_picture.h"

#include <cstring>
#include <numeric>

#include "foundation/errors.h"
#include "foundation/ffmpeg.h"
#include "images/picture_decoding.h"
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

AnimatedPicture::AnimatedPicture(MemoryObject& data) : data_(data) {
    GifFrames found;
    {
        // Frames are kept as offsets, not pointers, so they stay usable after unlock; each decode
        // locks the data again.
        const uint8_t* bytes = data.lock();
        const int32_t size = data.size();
        if (is_gif_file(bytes, size)) found = gif_frames(bytes, size);
        data.unlock();
    }
    if (found.frames.empty()) bad_picture();
    frames_ = std::move(found.frames);
    loops_ = found.loops;

    // Starting from 0 works because gcd(0, x) is x. Delays 4, 6 and 0 become 4, 6 and 10, with
    // common 2 and periods 2, 3 and 5.
    int32_t common = 0;
    for (const GifFrame& f : frames_) {
        periods_.push_back(f.delay < kShortestDelay ? kDelayOfShortOnes : f.delay);
        common = std::gcd(common, periods_.back());
    }
    for (int32_t& periods : periods_)
        periods /= common;
    // Frames per second in 16.16 fixed point: common 2 gives 50 * 65536 = 3276800.
    rate_ = static_cast<int32_t>((int64_t{100} << 16) / common);

    decoder_.open(AV_CODEC_ID_GIF, StillImage::kMostPixels);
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
    // After frame 5, asking for 7 decodes 6 and 7, while asking for 3 flushes and decodes 0 to 3.
    if (decoded_ >= current_) {  // going back: the first frame starts the picture afresh
        ff::avcodec_flush_buffers(decoder_.context);
        decoded_ = -1;
    }
    bool shown = false;
    while (decoded_ < current_) {
        ++decoded_;
        // Only the last result counts: a frame that fails on the way does not stop the loop.
        shown = decode_frame(decoded_);
    }
    return shown;
}

bool AnimatedPicture::decode_frame(int32_t number) {
    const GifFrame& f = frames_[static_cast<size_t>(number)];
    Decoding& d = decoder_;
    const uint8_t* bytes = data_.lock();
    int result = 0;
    // The data must be unlocked on the throwing path too.
    try {
        result = d.decode(bytes + f.begin, f.end - f.begin);
    } catch (...) {
        data_.unlock();
        throw;
    }
    data_.unlock();
    if (result < 0) return false;
    // Every frame covers the logical screen the first one set.
    const bool fits = number == 0 || Size{d.frame->width, d.frame->height} == rows_.get_size();
    // Frames passed on the way are decoded only to advance the decoder, and never reach rows_.
    if (fits && number == current_) show_upright(d.frame, rows_);
    ff::av_frame_unref(d.frame);
    return fits;
}

}  // namespace tilomat
