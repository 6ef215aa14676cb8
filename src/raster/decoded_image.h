#pragma once

#include <memory>

#include "images/image.h"
#include "raster/frame_decompressor.h"
#include "streams/global_memory.h"

namespace tilomat {

// Shows another image's frames as plain rows in a chosen format, whatever the source stores:
// codec frames, palette frames, masks (shown as a key colour). Decoding waits until pixels or a
// mask are asked for, and the last decoded frame and mask are kept, so playing frames in order
// decodes one frame a step. The source is not owned.
class DecodedImage : public Image {
  public:
    DecodedImage() = default;
    DecodedImage(Image& source, PixelFormat format) { set_source(source, format); }
    DecodedImage(const DecodedImage&) = delete;
    DecodedImage& operator=(const DecodedImage&) = delete;
    ~DecodedImage() override { clear_source(); }

    void set_source(Image& source, PixelFormat format);
    void clear_source();
    bool has_source() const { return source_ != nullptr; }

    bool valid() const override { return selected_frame_ != -1; }
    int32_t size() const override { return frame_bytes_; }
    uint8_t* lock() override;
    uint8_t* pin() override { return lock(); }
    void unlock() override;

    int32_t frame_count() const override { return frame_count_; }
    uint8_t mask_coding() const override { return mask_coding_ != 0 ? 1 : 0; }
    uint8_t transparency() const override { return transparency_ != 0 ? kKeyColor : kOpaque; }
    int32_t frame_rate() const override;
    int32_t frame_periods(int32_t frame) const override;
    void SETNUM(int32_t num) override { selected_frame_ = num; }
    int32_t current_frame() const override { return selected_frame_; }
    uint8_t* LOCK_MS() override;
    void unlock_mask() override;

    Size get_size() const override { return {width_, height_}; }
    PixelFormat get_format() const override { return output_format_; }
    uint32_t get_key_color() override;

  private:
    const Image& require_source() const;
    void require_selection() const;
    void decode_one_frame();
    void decode_up_to_selected();
    void apply_mask();

    GlobalMemory pixels_;
    GlobalMemory mask_;
    Image* source_ = nullptr;
    std::unique_ptr<FrameDecompressor> decompressor_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t decoded_frame_ = -1;
    int32_t selected_frame_ = -1;
    int32_t frame_bytes_ = 0;
    int32_t mask_frame_ = -1;
    int32_t frame_count_ = 0;
    PixelFormat output_format_ = PixelFormat::Rgb24;
    uint8_t compression_ = 0;
    uint8_t mask_coding_ = 0;
    uint8_t transparency_ = 0;
};

}  // namespace tilomat
