#pragma once

#include "foundation/ffmpeg.h"
#include "raster/deep_picture.h"
#include "raster/memory_surface.h"

namespace tilomat {

// An FFmpeg decoder with its packet and frame, freed on every way out.
struct Decoding {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    Decoding() = default;
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;
    // Frees only what was taken, so that nothing here loads the libraries.
    ~Decoding();

    // Opens the decoder of id on one thread, with the error checks given. The pixel limit makes
    // it refuse a larger picture before it takes its buffers. A codec this FFmpeg lacks or
    // refuses raises "Неверный формат", tag "IMG".
    void open(AVCodecID id, int64_t most_pixels, int err_recognition = 0);
    // Sends the bytes as one packet, in a padded copy as decoders may read a little past its
    // end, and receives a frame; FFmpeg's result. Lack of memory raises the system error.
    int decode(const uint8_t* bytes, int32_t size);
};

// Fills the target with a picture an FFmpeg decoder gave, upright by its EXIF orientation, in 24
// bits the way other viewers show it: grey and palettes as colour, deep channels rounded to 8
// bits, transparency over white. The target keeps its block when it already has the size; the
// frame is let go. A frame the scaler cannot take raises "Неверный формат", tag "IMG".
void show_upright(AVFrame* frame, MemorySurface& target);

// The format a picture with deep channels or transparency keeps, FFmpeg's and ours; none for an
// 8-bit opaque picture, which show_upright shows exactly.
struct SampleFormat {
    AVPixelFormat scaled = AV_PIX_FMT_NONE;
    DeepFormat deep;
};

// The format an FFmpeg decoder's pixel format keeps; the frame, when it is given, tells whether
// a palette is transparent. An unknown format raises "Неверный формат", tag "IMG".
SampleFormat sample_format(AVPixelFormat decoded, const AVFrame* frame = nullptr);

// The picture an FFmpeg decoder gave at its own depth and channels, upright by its EXIF
// orientation; the frame is let go unless it is still to be shown.
DeepPicture upright_samples(AVFrame* frame, const SampleFormat& format, bool still_shown = false);

}  // namespace tilomat
