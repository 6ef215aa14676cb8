#pragma once

#include <cstdint>

#include "images/image.h"
#include "images/image_record.h"
#include "streams/metafile_reader.h"

namespace tilomat {

// A picture in a metafile container: one "IMAGE" chunk with its record, followed by the chunks of
// the frames, each frame ending with its "V" chunk ("VC" key colour, "VM" mask and "VI" key-frame
// flag before it). Frames are handed out in place, never copied. The container is not owned and
// stays locked by the image's reader while the image is attached.
class MetafileImage : public Image {
  public:
    MetafileImage() = default;
    explicit MetafileImage(MemoryObject& source) { attach(source); }
    MetafileImage(const MetafileImage&) = delete;
    MetafileImage& operator=(const MetafileImage&) = delete;
    ~MetafileImage() override = default;

    // Finds and checks the record; a failure leaves the image detached and the source unlocked.
    void attach(MemoryObject& source);
    void detach();

    bool valid() const override { return source_ != nullptr && current_ >= 0; }
    int32_t size() const override { return frame_size_; }
    uint8_t* lock() override;

    int32_t frame_count() const override { return record().frame_count; }
    uint8_t compression() const override { return record().compression; }
    uint32_t codec() const override { return record().codec; }
    uint8_t mask_coding() const override { return record().mask_coding; }
    uint8_t transparency() const override { return record().transparency; }
    int32_t frame_rate() const override { return record().frame_rate; }
    void SETNUM(int32_t num) override;
    int32_t current_frame() const override { return current_; }
    bool is_key_frame() const override { return key_frame_; }
    uint8_t* LOCK_MS() override;

    Size get_size() const override { return {record().width, record().height}; }
    PixelFormat get_format() const override { return record().format; }
    uint32_t get_key_color() override { return key_color_; }

    int32_t mask_size() const override { return mask_size_; }

  private:
    void require_source() const;
    const ImageRecord& record() const;
    ImageRecord find_record();
    // Takes one chunk of the frame being selected; true once it was the frame's "V" chunk.
    bool take_frame_chunk();

    MemoryObject* source_ = nullptr;
    MetafileReader reader_;
    ImageRecord record_{};
    int32_t current_ = -1;
    bool key_frame_ = true;
    uint8_t* frame_data_ = nullptr;
    uint8_t* mask_data_ = nullptr;
    int32_t frame_size_ = 0;
    int32_t mask_size_ = 0;
    uint32_t key_color_ = 0;
};

}  // namespace tilomat
