#include "images/png_writer.h"

#include "foundation/errors.h"
#include "foundation/ffmpeg.h"
#include "raster/memory_surface.h"

namespace tilomat {

namespace {

[[noreturn]] void cannot_write() {
    throw_error(Text::ru("Не удалось записать данные"), "MEM");
}

// The FFmpeg objects of one encode, freed on every way out.
struct Encoding {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    Encoding() = default;
    Encoding(const Encoding&) = delete;
    Encoding& operator=(const Encoding&) = delete;
    // Frees only what was taken, so that nothing here loads the libraries.
    ~Encoding() {
        if (packet != nullptr) ff::av_packet_free(&packet);
        if (frame != nullptr) ff::av_frame_free(&frame);
        if (context != nullptr) ff::avcodec_free_context(&context);
    }
};

void open_encoder(Encoding& e, int32_t width, int32_t height) {
    const AVCodec* codec = ff::avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (codec == nullptr) cannot_write();
    e.context = ff::avcodec_alloc_context3(codec);
    e.frame = ff::av_frame_alloc();
    e.packet = ff::av_packet_alloc();
    if (!e.context || !e.frame || !e.packet) throw_system_code(ENOMEM);
    e.context->width = width;
    e.context->height = height;
    e.context->pix_fmt = AV_PIX_FMT_RGB24;
    e.context->time_base = {1, 1};
    e.context->thread_count = 1;
    // Row filters chosen row by row shrink photographs and smooth tiles by a third or more; with
    // them the fastest deflate level loses only a few percent of size against the default level
    // and is four times faster.
    ff::av_opt_set(e.context->priv_data, "pred", "mixed", 0);
    e.context->compression_level = 1;
    if (ff::avcodec_open2(e.context, codec, nullptr) < 0) cannot_write();
    e.frame->format = AV_PIX_FMT_RGB24;
    e.frame->width = width;
    e.frame->height = height;
    if (ff::av_frame_get_buffer(e.frame, 0) < 0) throw_system_code(ENOMEM);
}

// The picture's rows, bottom-up blue-green-red, into the frame's top-down red-green-blue. A plain
// loop rather than the scaler, whose vector code reads past the end of the rows it is given.
void fill_frame(Encoding& e, Surface& picture) {
    const Size size = picture.get_size();
    int32_t row_step = 0;
    const uint8_t* const top = picture.lock_pixels(nullptr, row_step);
    for (int32_t y = 0; y < size.height; ++y) {
        const uint8_t* from = top + static_cast<ptrdiff_t>(y) * row_step;
        uint8_t* to = e.frame->data[0] + static_cast<ptrdiff_t>(y) * e.frame->linesize[0];
        for (int32_t x = 0; x < size.width; ++x, from += 3, to += 3) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
        }
    }
    picture.unlock_pixels({0, 0, size.width, size.height});
}

void encode(Encoding& e, Surface& picture) {
    const Size size = picture.get_size();
    open_encoder(e, size.width, size.height);
    fill_frame(e, picture);
    if (ff::avcodec_send_frame(e.context, e.frame) < 0) cannot_write();
    ff::avcodec_send_frame(e.context, nullptr);
    if (ff::avcodec_receive_packet(e.context, e.packet) < 0) cannot_write();
}

}  // namespace

void write_png(MemoryObject& target, Surface& picture) {
    if (picture.get_format() != PixelFormat::Rgb24) {
        const Size size = picture.get_size();
        MemorySurface converted(PixelFormat::Rgb24, size.width, size.height);
        converted.blit(0, 0, picture, 0, 0, -1, -1, false);
        write_png(target, converted);
        return;
    }
    Encoding e;
    encode(e, picture);
    target.resize(e.packet->size);
    target.write(e.packet->data, 0, e.packet->size);
}

}  // namespace tilomat
