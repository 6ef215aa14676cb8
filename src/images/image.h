#pragma once

#include <cstdint>

#include "raster/surface.h"
#include "streams/memory_object.h"

namespace tilomat {

// A picture with one or more frames. Its bytes (the MemoryObject side) are the current frame as
// stored: pixel rows when compression is 0, else the compressed frame. Its Surface side gives
// the pixels of uncompressed frames. The bodies here are those of a still picture.
class Image : public MemoryObject, public Surface {
  public:
    // How frames are stored.
    static constexpr uint8_t kRaw = 0;
    static constexpr uint8_t kSystemCodec = 1;
    static constexpr uint8_t kOwnCoding = 2;
    // How frames are transparent.
    static constexpr uint8_t kOpaque = 0;
    static constexpr uint8_t kKeyColor = 1;
    static constexpr uint8_t kMasked = 2;
    // Mask coding of frames whose masks are run-length coded.
    static constexpr uint8_t kCodedMask = 2;
    static constexpr int32_t kDefaultFrameRate = 0xF0000;  // 15 frames per second, 16.16

    // An image never changes its size.
    void resize(int32_t size) override;
    uint8_t* pin() override { return lock(); }
    void unlock() override {}

    virtual int32_t frame_count() const { return 1; }
    virtual uint8_t compression() const { return kRaw; }
    virtual uint32_t codec() const { return 0; }
    virtual uint8_t mask_coding() const { return 0; }
    virtual uint8_t transparency() const { return kOpaque; }
    virtual int32_t frame_rate() const { return kDefaultFrameRate; }
    // How many periods of the frame rate a frame stays on show.
    virtual int32_t frame_periods(int32_t /*frame*/) const { return 1; }
    virtual void SETNUM(int32_t) {}
    virtual int32_t current_frame() const { return 0; }
    virtual bool is_key_frame() const { return true; }
    // The current frame's mask: 1 bit per pixel, rows padded to 4 bytes, bottom-up.
    virtual uint8_t* LOCK_MS();
    virtual void unlock_mask() {}
    // Bytes of the mask LOCK_MS gives, where the image knows it (a coded mask is shorter than
    // the rows it decodes to); -1 when it does not.
    virtual int32_t mask_size() const { return -1; }

    bool has_key_color() const override { return transparency() == kKeyColor; }
    uint8_t* lock_pixels(const Point* at, int32_t& row_step) override;
    void unlock_pixels(const Rect&) override { unlock(); }

  protected:
    Image() = default;
};

}  // namespace tilomat
