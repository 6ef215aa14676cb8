#pragma once

#include <cstdint>

#include "container/container_writer.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace tilomat::tools {

// Cinepak frames through the platform's encoder. The encoder takes only sizes that are multiples
// of 4, so a picture of another size is coded padded up to one, its last column and row
// repeated; a decoder told the true size crops the padding away. The first frame is a key frame;
// later ones are whatever the encoder finds smaller.
class CinepakEncoder {
  public:
    CinepakEncoder(int32_t width, int32_t height);
    CinepakEncoder(const CinepakEncoder&) = delete;
    CinepakEncoder& operator=(const CinepakEncoder&) = delete;
    ~CinepakEncoder();

    // One picture of width x height pixels, top row first, bytes red, green, blue, rows
    // row_step bytes apart. key tells whether the encoder made a key frame of it.
    Bytes encode(const uint8_t* rows, int32_t row_step, bool& key);

  private:
    void open();
    void release();

    int32_t width_;
    int32_t height_;
    int64_t count_ = 0;
    AVCodecContext* context_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVPacket* packet_ = nullptr;
};

}  // namespace tilomat::tools
