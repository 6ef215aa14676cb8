#include "images/png_writer.h"

#include "foundation/errors.h"
#include "foundation/ffmpeg.h"
#include "raster/memory_surface.h"

namespace tilomat {

namespace {

[[noreturn]] void cannot_write() {
    throw_error("Не удалось записать данные", "MEM");
}

// The FFmpeg objects of one encode, freed on every way out.
struct Encoding {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;

    Encoding() = default;
    Encoding(const Encoding&) = delete;
    Encoding& operator=(const Encoding&) = delete;
    // Frees only what was taken, so that nothing here loads the libraries.
    ~Encoding() {
        if (scaler != nullptr) ff::sws_freeContext(scaler);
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
    // Paeth prediction shrinks photographs and smooth tiles by a third or more at little cost.
    ff::av_opt_set(e.context->priv_data, "pred", "paeth", 0);
    if (ff::avcodec_open2(e.context, codec, nullptr) < 0) cannot_write();
    e.frame->format = AV_PIX_FMT_RGB24;
    e.frame->width = width;
    e.frame->height = height;
    if (ff::av_frame_get_buffer(e.frame, 0) < 0) throw_system_code(ENOMEM);
}

// The picture's rows, bottom-up blue-green-red, into the frame's top-down red-green-blue.
void fill_frame(Encoding& e, Surface& picture) {
    const Size size = picture.get_size();
    e.scaler =
        ff::sws_getContext(size.width, size.height, AV_PIX_FMT_BGR24, size.width, size.height,
                           AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    if (e.scaler == nullptr) cannot_write();
    int32_t row_step = 0;
    const uint8_t* const rows[4] = {picture.lock_pixels(nullptr, row_step), nullptr, nullptr,
                                    nullptr};
    const int steps[4] = {row_step, 0, 0, 0};
    const int done =
        ff::sws_scale(e.scaler, rows, steps, 0, size.height, e.frame->data, e.frame->linesize);
    picture.unlock_pixels({0, 0, size.width, size.height});
    if (done != size.height) cannot_write();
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
