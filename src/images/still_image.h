#pragma once

#include <cstdint>
#include <optional>

#include "raster/deep_picture.h"
#include "raster/memory_surface.h"
#include "streams/memory_object.h"

namespace tilomat {

// A picture file of the common kinds (PNG, JPEG, WebP, TIFF, GIF, TGA, the PNM family and BMP),
// recognised by its content and decoded whole into 24-bit rows in memory (JPEG through
// libjpeg-turbo, PNG through libpng, the others through the FFmpeg libraries), the way other
// viewers show it: grey and palette pictures become colour, 16-bit channels are rounded to 8,
// transparency is laid over white and the EXIF orientation is applied. The data is read only while
// the image is constructed. A GIF gives its first frame.
class StillImage : public MemorySurface {
  public:
    // Pictures with more pixels than this are refused before anything is decoded. It allows a
    // 100-megapixel photo while keeping the decoder's own buffers within reach.
    static constexpr int64_t kMostPixels = int64_t{1} << 27;

    // Decodes the data. A picture that cannot be read, or that is damaged or cut short, raises
    // "Неверный формат", tag "IMG"; nothing is made up for a missing part. One whose header
    // claims more pixels than most_pixels is refused as too large (require_pixels_within). A
    // JPEG picture may be decoded smaller, down to no less than at_least (see decode_jpeg).
    explicit StillImage(MemoryObject& data, int64_t most_pixels = kMostPixels, Size at_least = {});

    // The channels and depth the file stores (before they were made 24-bit colour): 16-bit
    // samples or alpha are worth telling.
    DeepFormat stored_format() const { return stored_format_; }

  private:
    DeepFormat stored_format_;
};

// A PNG, TIFF, WebP or TGA picture with 16-bit channels or transparency, decoded whole at its own
// depth and channels (grey stays grey, a palette becomes colour, alpha stays straight), upright;
// nothing for an 8-bit opaque picture, a picture cut short or another kind, which StillImage
// shows as it always has. Errors as for StillImage.
std::optional<DeepPicture> read_still_samples(MemoryObject& data,
                                              int64_t most_pixels = StillImage::kMostPixels);

// Whether the bytes begin the way one of the files StillImage reads begins; the first
// kStillPictureHeadSize bytes of a file decide.
constexpr int32_t kStillPictureHeadSize = 18;
bool is_still_picture(const uint8_t* bytes, int32_t size);

// Whether the bytes begin as a BMP file does, with an info header of a known length.
bool is_bmp_file(const uint8_t* bytes, int32_t size);

}  // namespace tilomat
