#pragma once

#include <vector>

#include "images/gif_frames.h"
#include "images/image.h"
#include "images/picture_decoding.h"
#include "raster/memory_surface.h"
#include "streams/memory_object.h"

namespace tilomat {

// An animated GIF, its frames decoded one at a time as they are asked for, never all at once:
// the decoder composes each frame on the one before, as the frames' disposal says, so going
// forward decodes one frame and going back starts again from the first. A frame is shown in 24
// bits, transparency over white, exactly as StillImage shows the first. The frame rate's period
// is the longest that divides every frame's delay, and a frame stays for its delay's number of
// periods; a delay under 2 hundredths of a second is taken as 10, as other viewers take it. A
// frame that fails to decode leaves the picture shown before it.
class AnimatedPicture : public Image {
  public:
    // The data stay the caller's and must outlive the picture. Data that are no GIF, or whose
    // first frame does not decode, raise "Неверный формат", tag "IMG"; so does a screen of more
    // than StillImage::kMostPixels.
    explicit AnimatedPicture(MemoryObject& data);
    AnimatedPicture(const AnimatedPicture&) = delete;
    AnimatedPicture& operator=(const AnimatedPicture&) = delete;
    ~AnimatedPicture() override;

    bool valid() const override { return rows_.valid(); }
    int32_t size() const override { return rows_.size(); }
    uint8_t* lock() override;
    void unlock() override { rows_.unlock(); }

    int32_t frame_count() const override { return static_cast<int32_t>(frames_.size()); }
    int32_t frame_rate() const override { return rate_; }
    int32_t frame_periods(int32_t frame) const override;
    // A number outside the frames raises "SETNUM: слишком большое значение num", tag "IMG".
    void SETNUM(int32_t num) override;
    int32_t current_frame() const override { return current_; }

    Size get_size() const override { return rows_.get_size(); }
    PixelFormat get_format() const override { return rows_.get_format(); }

    // The file asks for its frames to repeat.
    bool loops() const { return loops_; }

  private:
    // Decodes onwards to the current frame and shows it; false when it gave no picture, and the
    // rows then keep what they showed.
    bool show_current();
    // Whether the frame decoded; its picture goes to the rows when it is the current frame.
    bool decode_frame(int32_t number);

    MemoryObject& data_;
    std::vector<GifFrame> frames_;
    std::vector<int32_t> periods_;
    Decoding decoder_;
    MemorySurface rows_;
    int32_t rate_ = kDefaultFrameRate;
    int32_t current_ = 0;
    int32_t shown_ = -1;    // the frame in rows_
    int32_t decoded_ = -1;  // the last frame the decoder took
    bool loops_ = false;
};

}  // namespace tilomat
