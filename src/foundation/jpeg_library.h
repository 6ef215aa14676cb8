#pragma once

// libjpeg-turbo's libjpeg interface, loaded like the FFmpeg libraries (foundation/ffmpeg.h) when a
// JPEG source first needs it. Code calls it as lj::name(...), with every name listed in
// TILOMAT_JPEG_FUNCTIONS; a missing library throws "Не удалось загрузить библиотеку:\n\n<soname>"
// with tag "JPEG", and the next call tries again.

#include <cstdio>  // jpeglib.h needs FILE

extern "C" {
#include <jpeglib.h>
}

#include "foundation/shared_library.h"

#define TILOMAT_JPEG_FUNCTIONS(X) \
    X(jpeg_CreateDecompress)      \
    X(jpeg_destroy_decompress)    \
    X(jpeg_finish_decompress)     \
    X(jpeg_mem_src)               \
    X(jpeg_read_header)           \
    X(jpeg_read_scanlines)        \
    X(jpeg_save_markers)          \
    X(jpeg_start_decompress)      \
    X(jpeg_std_error)

namespace tilomat {

struct JpegFunctions {
#define TILOMAT_JPEG_POINTER(name) decltype(&::name) name = nullptr;
    TILOMAT_JPEG_FUNCTIONS(TILOMAT_JPEG_POINTER)
#undef TILOMAT_JPEG_POINTER
};

// The soname of the version the program was built against.
extern const char* const kJpegLibrary;

// Loads the library (it stays loaded) and looks every function up, or throws the load error.
JpegFunctions load_jpeg(const char* library);

// The functions of kJpegLibrary, loaded on the first call.
const JpegFunctions& jpeg_library();

namespace lj {
#define TILOMAT_JPEG_FORWARD(name) \
    inline constexpr auto name =   \
        &LibraryCall<&jpeg_library, &JpegFunctions::name, decltype(&::name)>::call;
TILOMAT_JPEG_FUNCTIONS(TILOMAT_JPEG_FORWARD)
#undef TILOMAT_JPEG_FORWARD
}  // namespace lj

}  // namespace tilomat
