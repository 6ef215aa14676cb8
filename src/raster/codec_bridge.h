#pragma once

#include <cstdint>
#include <memory>

#include "raster/pixel_format.h"

namespace tilomat {

// The link to the video decoders of the platform: finds a decoder for a four-character code,
// tells whether it can deliver a pixel format, and decodes single stored frames into whole raw
// rasters (bottom-up rows padded to 4 bytes). Frames that are not key frames update the picture
// the decoder keeps, so they must come in order from the last key frame.
class CodecBridge {
  public:
    CodecBridge();
    CodecBridge(const CodecBridge&) = delete;
    CodecBridge& operator=(const CodecBridge&) = delete;
    ~CodecBridge();

    void locate(PixelFormat source_format, uint32_t codec_code);
    bool query(PixelFormat output_format) const;
    void begin_decompress(PixelFormat output_format, int32_t width, int32_t height);
    // An empty frame (a dropped one) leaves the output as it was.
    void decompress(PixelFormat output_format, uint8_t* output, int32_t width, int32_t height,
                    const uint8_t* data, int32_t size, bool is_key_frame);
    void close_codec();

  private:
    struct Decoder;
    void require_open() const;

    std::unique_ptr<Decoder> decoder_;
    uint32_t codec_code_ = 0;
    PixelFormat source_format_ = PixelFormat::Rgb24;
};

}  // namespace tilomat
