#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "raster/deep_picture.h"
#include "raster/memory_surface.h"
#include "streams/memory_object.h"

namespace tilomat {

// What a reader does with a picture whose own samples are deeper than 24-bit colour (16-bit
// channels or transparency): drops them and shows it in 24 bits as StillImage does, keeps them
// instead of the 24-bit picture (a tile made at the source's depth), or keeps them beside it (the
// dialog, which shows 24 bits and saves at the source's depth).
enum class DeepSamples { Dropped, Instead, Beside };

class StillImage;
struct StillPicture;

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
    friend StillPicture read_still_picture(MemoryObject&, DeepSamples, int64_t, Size);

    StillImage() = default;
    // Decodes the data once: into samples when they are kept and the picture has deep ones (see
    // read_still_picture), and into this picture's 24-bit rows unless the samples are kept
    // instead of them.
    void read_picture(MemoryObject& data, int64_t most_pixels, Size at_least, DeepSamples deep,
                      std::optional<DeepPicture>& samples);
    // The deep samples of a picture libpng decoded, laid over white and rounded exactly as
    // decode_png shows the file.
    void show(const DeepPicture& samples);

    DeepFormat stored_format_;
};

// A still picture decoded once for a reader that may keep its deep samples: a PNG, TIFF, WebP or
// TGA picture with 16-bit channels or transparency at its own depth and channels (grey stays
// grey, a palette becomes colour, alpha stays straight), upright; and the 24-bit picture as
// StillImage shows the file, none when the samples are kept instead of it. Any other picture
// has no samples and is shown. Errors as for StillImage.
struct StillPicture {
    std::optional<DeepPicture> samples;
    std::unique_ptr<StillImage> shown;
};
StillPicture read_still_picture(MemoryObject& data, DeepSamples deep,
                                int64_t most_pixels = StillImage::kMostPixels, Size at_least = {});

// Whether the bytes begin the way one of the files StillImage reads begins; the first
// kStillPictureHeadSize bytes of a file decide.
constexpr int32_t kStillPictureHeadSize = 18;
bool is_still_picture(const uint8_t* bytes, int32_t size);

// Whether the bytes begin as a BMP file does, with an info header of a known length.
bool is_bmp_file(const uint8_t* bytes, int32_t size);

}  // namespace tilomat
