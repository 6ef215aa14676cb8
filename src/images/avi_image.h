#pragma once

#include <memory>
#include <string>
#include <vector>

#include "images/image.h"
#include "streams/global_memory.h"

namespace tilomat {

// The first video stream of an AVI file. Frames are read one at a time, by number, into a buffer
// of the image's own; compressed frames are left for a decompressing image to decode.
class AviImage : public Image {
  public:
    explicit AviImage(const std::string& file_name);
    AviImage(const AviImage&) = delete;
    AviImage& operator=(const AviImage&) = delete;
    ~AviImage() override;

    void open(const std::string& file_name);
    void close();

    bool valid() const override { return current_frame_ >= 0; }
    int32_t size() const override;
    uint8_t* lock() override;

    int32_t frame_count() const override { return frame_count_; }
    uint8_t compression() const override { return compressed_ ? kSystemCodec : kRaw; }
    uint32_t codec() const override { return codec_; }
    int32_t frame_rate() const override { return frame_rate_; }
    void SETNUM(int32_t num) override;
    int32_t current_frame() const override { return current_frame_; }
    bool is_key_frame() const override;

    Size get_size() const override { return {width_, height_}; }
    PixelFormat get_format() const override { return format_; }

  private:
    struct Demuxer;
    // Where a recorded frame's bytes lie in the file. Frame numbers without a record were
    // dropped when the file was made.
    struct StoredFrame {
        int32_t number = 0;
        int64_t position = 0;
        int32_t size = 0;
        bool key = false;
    };

    void require_stream() const;
    // The last recorded frame numbered at most `frame`, or null.
    const StoredFrame* recorded_up_to(int32_t frame) const;
    const StoredFrame* recorded(int32_t frame) const;
    void read_frame(const StoredFrame& frame, uint8_t* into);

    std::unique_ptr<Demuxer> demuxer_;
    std::vector<StoredFrame> frames_;  // ordered by number
    int32_t frame_count_ = 0;
    uint32_t codec_ = 0;
    int32_t current_frame_ = -1;
    int32_t buffered_frame_ = -1;
    int32_t frame_rate_ = kDefaultFrameRate;
    bool compressed_ = false;
    bool top_down_ = false;
    PixelFormat format_ = PixelFormat::Rgb24;
    int32_t width_ = 0;
    int32_t height_ = 0;
    GlobalMemory buffer_;
};

}  // namespace tilomat
