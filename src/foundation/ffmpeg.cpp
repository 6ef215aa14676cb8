#include "foundation/ffmpeg.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswscale/version.h>
}

#include "foundation/shared_library.h"

namespace tilomat {

namespace {

#define TILOMAT_SONAME(name, major) "lib" #name ".so." AV_STRINGIFY(major)

const char* const kTag = "FFMPEG";

}  // namespace

const FfmpegLibraryNames kFfmpegLibraries = {
    TILOMAT_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR),
    TILOMAT_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR),
    TILOMAT_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
    TILOMAT_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR),
};

FfmpegFunctions load_ffmpeg(const FfmpegLibraryNames& names) {
    struct {
        void* avutil;
        void* swscale;
        void* avcodec;
        void* avformat;
    } handles{};
    handles.avutil = open_library(names.avutil, kTag);
    handles.swscale = open_library(names.swscale, kTag);
    handles.avcodec = open_library(names.avcodec, kTag);
    handles.avformat = open_library(names.avformat, kTag);
    FfmpegFunctions functions;
#define TILOMAT_FFMPEG_LOOK_UP(library, name) \
    look_up(handles.library, names.library, #name, kTag, functions.name);
    TILOMAT_FFMPEG_FUNCTIONS(TILOMAT_FFMPEG_LOOK_UP)
#undef TILOMAT_FFMPEG_LOOK_UP
    // FFmpeg's own log stays quiet: failures are reported as our own errors.
    functions.av_log_set_level(AV_LOG_QUIET);
    return functions;
}

const FfmpegFunctions& ffmpeg() {
    // A failed load leaves the static unset, so that the next call tries again.
    static const FfmpegFunctions functions = load_ffmpeg(kFfmpegLibraries);
    return functions;
}

}  // namespace tilomat
