#pragma once

#include <vector>

#include "images/image.h"

namespace tilomat {

// The bytes in front of the rows of a BMP file of that picture: the file header and the info
// header. The rows, image_size(format, width, height) bytes, follow them.
std::vector<uint8_t> bmp_headers(PixelFormat format, int32_t width, int32_t height);

// A BMP file held in a memory object, read in place (24 and 16 bits) or laid out for writing
// (headers filled, pixel rows left to the caller). While attached the image holds one lock on
// its memory object, which must outlive it.
class BmpImage : public Image {
  public:
    // The file header (14 bytes) and the info header with three masks.
    static constexpr int32_t kFileHeaderSize = 14;
    static constexpr int32_t kSmallestFile = kFileHeaderSize + 52;

    BmpImage() = default;
    explicit BmpImage(MemoryObject& source) { attach(source); }
    BmpImage(const BmpImage&) = delete;
    BmpImage& operator=(const BmpImage&) = delete;
    ~BmpImage() override { detach(); }

    void attach(MemoryObject& source);
    void create(MemoryObject& target, PixelFormat format, int32_t width, int32_t height);
    void detach();

    bool valid() const override { return source_ != nullptr; }
    int32_t size() const override { return pixel_bytes_; }
    uint8_t* lock() override;

    Size get_size() const override { return {width_, height_}; }
    PixelFormat get_format() const override { return format_; }

  private:
    MemoryObject* source_ = nullptr;
    uint8_t* pixels_ = nullptr;
    PixelFormat format_ = PixelFormat::Rgb24;
    int32_t pixel_bytes_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

}  // namespace tilomat
