/*
 * Serves images from memory, so that a test can choose each frame's bytes, key flag and mask and
 * the properties reported with them. SETNUM selects a frame, and the calls about frame data then
 * work on that one. The public fields can be changed between calls, and the lock counters show how
 * often the code under test fetched a frame.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "images/image.h"

namespace tilomat::testing {

// An image whose frames, masks and properties a test sets directly, and which counts how often
// its frames are locked (one lock a decoded frame).
class StoredFrames : public Image {
  public:
    struct Frame {
        std::string bytes;
        bool key = true;
        std::string mask = {};
    };

    StoredFrames(PixelFormat format, int32_t width, int32_t height, uint8_t compression,
                 std::vector<Frame> frames)
        : format_(format),
          width_(width),
          height_(height),
          compression_(compression),
          frames_(std::move(frames)) {}

    uint8_t transparency_kind = kOpaque;
    uint8_t mask_kind = 0;
    uint32_t codec_code = 0;
    uint32_t key_color = 0;
    int32_t locks = 0;
    int32_t unlocks = 0;

    // False until SETNUM has chosen a frame. Calls that read frame data need a number from 0 to
    // frame_count() - 1.
    bool valid() const override { return current_ >= 0; }
    int32_t size() const override { return static_cast<int32_t>(frame().bytes.size()); }
    // Returns the stored bytes themselves, not a copy, so writing through the pointer changes the
    // frame.
    uint8_t* lock() override {
        ++locks;
        return reinterpret_cast<uint8_t*>(frames_[static_cast<size_t>(current_)].bytes.data());
    }
    void unlock() override { ++unlocks; }
    int32_t frame_count() const override { return static_cast<int32_t>(frames_.size()); }
    uint8_t compression() const override { return compression_; }
    uint32_t codec() const override { return codec_code; }
    uint8_t mask_coding() const override { return mask_kind; }
    uint8_t transparency() const override { return transparency_kind; }
    void SETNUM(int32_t num) override { current_ = num; }
    int32_t current_frame() const override { return current_; }
    bool is_key_frame() const override { return frame().key; }
    // Mask access is not counted in locks.
    uint8_t* LOCK_MS() override {
        return reinterpret_cast<uint8_t*>(frames_[static_cast<size_t>(current_)].mask.data());
    }
    // Only the first mask_length bytes of a frame's mask belong to it; -1: the whole string.
    int32_t mask_length = -1;
    // With mask_length 6 and a 10-byte mask this reports 6, while LOCK_MS still points at all 10
    // bytes. The one length holds for every frame.
    int32_t mask_size() const override {
        return mask_length >= 0 ? mask_length : static_cast<int32_t>(frame().mask.size());
    }
    Size get_size() const override { return {width_, height_}; }
    PixelFormat get_format() const override { return format_; }
    uint32_t get_key_color() override { return key_color; }

    // Resizing the vector or a frame's bytes can invalidate pointers handed out by lock().
    std::vector<Frame>& frames() { return frames_; }

  private:
    const Frame& frame() const { return frames_[static_cast<size_t>(current_)]; }

    PixelFormat format_;
    int32_t width_, height_;
    uint8_t compression_;
    std::vector<Frame> frames_;
    int32_t current_ = -1;
};

}  // namespace tilomat::testing
