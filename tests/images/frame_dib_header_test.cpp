/*
 * Checks the DIB header that frame_dib_header fills for a surface, using a stub that reports a
 * chosen compression: raw and system codec frames are described, the class's own coding is
 * refused.
 */
#include "images/frame_dib_header.h"

#include <gtest/gtest.h>

#include "raster/memory_surface.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

// A memory surface that claims its frames are stored another way.
class StoredAs : public MemorySurface {
  public:
    // The surface underneath is real, 5 by 4 pixels in 5-6-5, so only the reported storage
    // differs.
    StoredAs(uint8_t compression) : MemorySurface(PixelFormat::Rgb565, 5, 4), kind_(compression) {}
    uint8_t compression() const override { return kind_; }
    uint32_t codec() const override { return 0x64697663; }

  private:
    uint8_t kind_;
};

TEST(FrameDibHeader, DescribesRawAndCodecFramesAndRefusesOthers) {
    DibHeader h{};
    frame_dib_header(StoredAs(Image::kRaw), h);
    EXPECT_EQ(h.biWidth, 5);
    EXPECT_EQ(h.biHeight, 4);
    EXPECT_EQ(h.biCompression, 3u);  // 5-6-5 bit fields
    EXPECT_EQ(h.green_mask, 0x07E0u);

    StoredAs codec(Image::kSystemCodec);
    frame_dib_header(codec, h);
    EXPECT_EQ(h.biCompression, 0x64697663u);
    // The image size is taken from the surface's current data size.
    EXPECT_EQ(h.biSizeImage, static_cast<uint32_t>(codec.size()));
    EXPECT_EQ(h.biBitCount, 16);

    EXPECT_EQ(testing::thrown_by([&] { frame_dib_header(StoredAs(Image::kOwnCoding), h); }),
              testing::error("Неверный формат", "IMG"));
}

}  // namespace
}  // namespace tilomat
