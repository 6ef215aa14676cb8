#pragma once

// zlib, loaded like the FFmpeg libraries (foundation/ffmpeg.h) when a PNG file is first written:
// its deflate can end a stream's part on a byte boundary without ending the stream, so that parts
// compressed side by side join into one stream. Code calls it as zl::name(...), with every name
// listed in TILOMAT_ZLIB_FUNCTIONS; a missing library throws
// "Не удалось загрузить библиотеку:\n\n<soname>" with tag "ZLIB", and the next call tries again.

#include <zlib.h>

#include "foundation/shared_library.h"

#define TILOMAT_ZLIB_FUNCTIONS(X) \
    X(adler32_combine)            \
    X(deflate)                    \
    X(deflateBound)               \
    X(deflateEnd)                 \
    X(deflateInit2_)              \
    X(deflateReset)

namespace tilomat {

struct ZlibFunctions {
#define TILOMAT_ZLIB_POINTER(name) decltype(&::name) name = nullptr;
    TILOMAT_ZLIB_FUNCTIONS(TILOMAT_ZLIB_POINTER)
#undef TILOMAT_ZLIB_POINTER
};

// The soname of the library; its interface has kept that soname since 1.0.
extern const char* const kZlibLibrary;

// Loads the library (it stays loaded) and looks every function up, or throws the load error.
ZlibFunctions load_zlib(const char* library);

// The functions of kZlibLibrary, loaded on the first call.
const ZlibFunctions& zlib_library();

namespace zl {
#define TILOMAT_ZLIB_FORWARD(name) \
    inline constexpr auto name =   \
        &LibraryCall<&zlib_library, &ZlibFunctions::name, decltype(&::name)>::call;
TILOMAT_ZLIB_FUNCTIONS(TILOMAT_ZLIB_FORWARD)
#undef TILOMAT_ZLIB_FORWARD
}  // namespace zl

}  // namespace tilomat
