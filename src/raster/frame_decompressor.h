#pragma once

#include <cstdint>
#include <memory>

#include "raster/codec_bridge.h"
#include "raster/pixel_format.h"

namespace tilomat {

// Turns the stored frames of one image into pixel rows of a chosen format, whichever way they
// are stored: raw rows, a platform codec, or the palette coding. Prepared once per image.
class FrameDecompressor {
  public:
    FrameDecompressor() = default;
    FrameDecompressor(const FrameDecompressor&) = delete;
    FrameDecompressor& operator=(const FrameDecompressor&) = delete;
    ~FrameDecompressor() { discard(); }

    void prepare(PixelFormat source_format, uint8_t kind, uint32_t codec_code);
    bool accepts(PixelFormat output_format) const;
    void start_decoding(PixelFormat output_format, int32_t width, int32_t height);
    void decode_frame(PixelFormat output_format, uint8_t* output, int32_t width, int32_t height,
                      const uint8_t* data, int32_t size, bool is_key_frame);
    void discard();

  private:
    void require_ready() const;

    bool ready_ = false;
    uint8_t kind_ = 0;
    PixelFormat source_format_ = PixelFormat::Rgb24;
    std::unique_ptr<CodecBridge> codec_;
};

}  // namespace tilomat
