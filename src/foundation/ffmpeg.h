#pragma once

// The FFmpeg libraries, loaded when a source first needs them rather than when the program
// starts: with their dependencies they are over a hundred shared libraries, whose loading would
// otherwise be most of the start-up of every run, also of runs that never touch a codec.
//
// Code calls FFmpeg as ff::name(...), with every name listed in TILOMAT_FFMPEG_FUNCTIONS under
// its library. The first call loads the four libraries; when one is missing it throws
// "Не удалось загрузить библиотеку:\n\n<soname>" with tag "FFMPEG", and the next call tries
// again. Types, constants and macros come from FFmpeg's headers as usual.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "foundation/shared_library.h"

#define TILOMAT_FFMPEG_FUNCTIONS(X)               \
    X(avutil, av_dict_get)                        \
    X(avutil, av_frame_alloc)                     \
    X(avutil, av_frame_free)                      \
    X(avutil, av_frame_get_buffer)                \
    X(avutil, av_frame_unref)                     \
    X(avutil, av_free)                            \
    X(avutil, av_freep)                           \
    X(avutil, av_get_padded_bits_per_pixel)       \
    X(avutil, av_log_set_level)                   \
    X(avutil, av_malloc)                          \
    X(avutil, av_opt_set)                         \
    X(avutil, av_pix_fmt_desc_get)                \
    X(avcodec, av_new_packet)                     \
    X(avcodec, av_packet_alloc)                   \
    X(avcodec, av_packet_free)                    \
    X(avcodec, av_packet_unref)                   \
    X(avcodec, avcodec_alloc_context3)            \
    X(avcodec, avcodec_find_decoder)              \
    X(avcodec, avcodec_find_encoder)              \
    X(avcodec, avcodec_flush_buffers)             \
    X(avcodec, avcodec_free_context)              \
    X(avcodec, avcodec_open2)                     \
    X(avcodec, avcodec_receive_frame)             \
    X(avcodec, avcodec_receive_packet)            \
    X(avcodec, avcodec_send_frame)                \
    X(avcodec, avcodec_send_packet)               \
    X(avformat, av_codec_get_id)                  \
    X(avformat, av_find_input_format)             \
    X(avformat, av_read_frame)                    \
    X(avformat, avformat_alloc_context)           \
    X(avformat, avformat_close_input)             \
    X(avformat, avformat_get_riff_video_tags)     \
    X(avformat, avformat_index_get_entries_count) \
    X(avformat, avformat_index_get_entry)         \
    X(avformat, avformat_open_input)              \
    X(avformat, avio_alloc_context)               \
    X(avformat, avio_context_free)                \
    X(avformat, avio_read)                        \
    X(avformat, avio_seek)                        \
    X(swscale, sws_freeContext)                   \
    X(swscale, sws_getCachedContext)              \
    X(swscale, sws_getContext)                    \
    X(swscale, sws_scale)

namespace tilomat {

// The address of every function of the list.
struct FfmpegFunctions {
#define TILOMAT_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
    TILOMAT_FFMPEG_FUNCTIONS(TILOMAT_FFMPEG_POINTER)
#undef TILOMAT_FFMPEG_POINTER
};

// The file names of the four libraries; by default the sonames of the versions the program was
// built against.
struct FfmpegLibraryNames {
    const char* avutil;
    const char* swscale;
    const char* avcodec;
    const char* avformat;
};
extern const FfmpegLibraryNames kFfmpegLibraries;

// Loads the named libraries (they stay loaded) and looks every function up. Throws the load
// error for the first library that cannot be loaded or lacks a function.
FfmpegFunctions load_ffmpeg(const FfmpegLibraryNames& names);

// The functions of kFfmpegLibraries, loaded on the first call.
const FfmpegFunctions& ffmpeg();

// ff::name(arguments) calls FFmpeg's name through the loaded table. FFmpeg's allocation
// attributes (malloc, alloc_size) do not survive as template arguments; the
// calls need none of them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"
namespace ff {
#define TILOMAT_FFMPEG_FORWARD(library, name) \
    inline constexpr auto name =              \
        &LibraryCall<&ffmpeg, &FfmpegFunctions::name, decltype(&::name)>::call;
TILOMAT_FFMPEG_FUNCTIONS(TILOMAT_FFMPEG_FORWARD)
#undef TILOMAT_FFMPEG_FORWARD
}  // namespace ff
#pragma GCC diagnostic pop

}  // namespace tilomat
