#include "foundation/ffmpeg.h"

#include <dlfcn.h>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswscale/version.h>
}

#include "foundation/errors.h"

namespace tilomat {

namespace {

#define TILOMAT_SONAME(name, major) "lib" #name ".so." AV_STRINGIFY(major)

[[noreturn]] void cannot_load(const char* library) {
    throw_error_with_name(Text::ru("Не удалось загрузить библиотеку:\n\n%s"), library, "FFMPEG");
}

// A library stays loaded for the rest of the process: its functions are used until exit.
void* open_library(const char* library) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) cannot_load(library);
    return handle;
}

template <typename Pointer>
void look_up(void* handle, const char* library, const char* name, Pointer& pointer) {
    void* address = dlsym(handle, name);
    if (address == nullptr) cannot_load(library);
    pointer = reinterpret_cast<Pointer>(address);
}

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
    handles.avutil = open_library(names.avutil);
    handles.swscale = open_library(names.swscale);
    handles.avcodec = open_library(names.avcodec);
    handles.avformat = open_library(names.avformat);
    FfmpegFunctions functions;
#define TILOMAT_FFMPEG_LOOK_UP(library, name) \
    look_up(handles.library, names.library, #name, functions.name);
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
