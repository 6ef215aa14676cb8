// Frames per second decoding a 640 x 480 Cinepak AVI through the decompressing image, beside the
// platform's own decode of the same file to raw frames of the same pixel format (demuxed in
// order, decoded, converted by its scaler): the floor that our reading by frame number, key-frame
// walk and bottom-up rows add to.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

#include "cinepak_clip.h"
#include "images/avi_image.h"
#include "raster/decoded_image.h"

namespace tilomat {
namespace {

constexpr int32_t kWidth = bench::kClipWidth, kHeight = bench::kClipHeight, kFrames = 30;

// The file is made once per run, in the temporary folder.
const std::string& cinepak_file() {
    static const std::string path = bench::write_cinepak_clip("decode-bench", kFrames, 15);
    return path;
}

void decode_through_image(benchmark::State& state, PixelFormat format) {
    AviImage avi(cinepak_file());
    DecodedImage image(avi, format);
    int32_t frame = 0;
    for (auto _ : state) {
        image.SETNUM(frame);
        benchmark::DoNotOptimize(image.lock());
        frame = (frame + 1) % kFrames;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DecodedImageRgb24(benchmark::State& state) {
    decode_through_image(state, PixelFormat::Rgb24);
}
BENCHMARK(BM_DecodedImageRgb24)->Unit(benchmark::kMillisecond);

void BM_DecodedImageRgb565(benchmark::State& state) {
    decode_through_image(state, PixelFormat::Rgb565);
}
BENCHMARK(BM_DecodedImageRgb565)->Unit(benchmark::kMillisecond);

// The same frames in the same order, decoded and converted by the platform alone. The packets are
// demuxed once beforehand and played in a loop, starting over with a flush at the end.
void platform_decode(benchmark::State& state, AVPixelFormat raw_format) {
    AVFormatContext* input = nullptr;
    avformat_open_input(&input, cinepak_file().c_str(), nullptr, nullptr);
    const AVStream* stream = input->streams[0];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    std::vector<AVPacket*> packets;
    for (AVPacket* p = av_packet_alloc(); av_read_frame(input, p) >= 0; p = av_packet_alloc()) {
        packets.push_back(p);
    }
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    uint8_t* raw[4] = {};
    int raw_lines[4] = {};
    av_image_alloc(raw, raw_lines, kWidth, kHeight, raw_format, 4);
    size_t next = 0;
    for (auto _ : state) {
        if (next == packets.size()) {
            next = 0;
            avcodec_flush_buffers(decoder);
        }
        if (avcodec_send_packet(decoder, packets[next++]) < 0 ||
            avcodec_receive_frame(decoder, frame) < 0) {
            state.SkipWithError("the platform failed to decode a frame");
            break;
        }
        scaler = sws_getCachedContext(scaler, frame->width, frame->height,
                                      static_cast<AVPixelFormat>(frame->format), kWidth, kHeight,
                                      raw_format, SWS_POINT, nullptr, nullptr, nullptr);
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, raw, raw_lines);
        benchmark::DoNotOptimize(raw[0]);
        av_frame_unref(frame);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    av_freep(&raw[0]);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    for (AVPacket* p : packets)
        av_packet_free(&p);
    avcodec_free_context(&decoder);
    avformat_close_input(&input);
}

void BM_PlatformDecodeRgb24(benchmark::State& state) {
    platform_decode(state, AV_PIX_FMT_BGR24);
}
BENCHMARK(BM_PlatformDecodeRgb24)->Unit(benchmark::kMillisecond);

void BM_PlatformDecodeRgb565(benchmark::State& state) {
    platform_decode(state, AV_PIX_FMT_RGB565LE);
}
BENCHMARK(BM_PlatformDecodeRgb565)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tilomat

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(tilomat::cinepak_file().c_str());
    return 0;
}
