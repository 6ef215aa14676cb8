#pragma once

#include "images/image.h"
#include "streams/global_memory.h"

namespace tilomat {

// A raster that owns its pixels: one heap block of bottom-up rows. It is an Image with one frame,
// so it can be drawn and saved like any picture, and a Surface that block copies reach.
class MemorySurface : public Image {
  public:
    MemorySurface() = default;
    MemorySurface(PixelFormat format, int32_t width, int32_t height);

    // Drops the old pixels, then takes image_size(format, width, height) bytes, not cleared.
    void reshape(PixelFormat format, int32_t width, int32_t height);
    // Frees the pixels but keeps the stored format and size.
    void free() { buffer_.free(); }

    bool valid() const override { return buffer_.valid(); }
    int32_t size() const override { return buffer_.size(); }
    uint8_t* lock() override { return buffer_.lock(); }
    // The block never moves while shaped; the count only shows that every lock was matched.
    void unlock() override { buffer_.unlock(); }

    int32_t lock_count() const { return buffer_.lock_count(); }

    Size get_size() const override { return {width_, height_}; }
    PixelFormat get_format() const override { return format_; }

  private:
    GlobalMemory buffer_;
    PixelFormat format_ = PixelFormat::Rgb24;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

}  // namespace tilomat
